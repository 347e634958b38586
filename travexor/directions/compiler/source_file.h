#pragma once

/// The form that all sources of the directions texts share: `[headings]`, each with its `name = text` lines.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kovu::travexor::directions::compiler {

struct SourceLine {
  /// Throws `std::runtime_error` with the place and the message.
  [[noreturn]] void Fail(std::wstring_view message) const;

  std::string place;  ///< "en.txt:12".
  std::wstring name;
  std::wstring text;
};

struct SourceSection {
  SourceLine heading;  ///< Its `name` is what stands in the brackets.
  std::vector<SourceLine> lines;
};

using SourceFile = std::vector<SourceSection>;

SourceFile ParseSource(std::string_view utf8, const std::string& file_name);
SourceFile ReadSource(const std::filesystem::path& path);

/// Split at spaces.
std::vector<std::wstring> Words(std::wstring_view text);

}  // namespace kovu::travexor::directions::compiler
