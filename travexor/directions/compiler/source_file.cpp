/*
 * Splits a UTF-8 text into headed sections of named lines, and gives each line its place so that
 * later stages can report mistakes against the source. Lines are trimmed, then sorted into
 * headings, new entries and continuations of the entry before. Escapes are kept in the text; only
 * a protected last space is treated here.
 */
#include "travexor/directions/compiler/source_file.h"

#include <algorithm>

#include "platform/framework/files.h"
#include "platform/framework/text.h"

namespace kovu::travexor::directions::compiler {
namespace {

/// Keeps a last space that a backslash protects.
std::wstring TrimText(std::wstring_view text) {
  std::wstring trimmed(Trim(text));
  // An odd number of backslashes at the end means that the last one escapes the space that was
  // trimmed: "to\" gets it back, while "to\\" ends in an escaped backslash and does not.
  const size_t backslashes = trimmed.size() - (trimmed.find_last_not_of(L'\\') + 1);
  return backslashes % 2 == 1 ? trimmed + L' ' : trimmed;
}

void AddLine(SourceLine line, bool indented, SourceSection& section) {
  if (indented) {
    if (section.lines.empty()) line.Fail(L"an indented line must continue another");
    // Continuations are joined with one space, whatever the indent, and errors keep the place of
    // the first line.
    section.lines.back().text += L' ' + line.text;
    return;
  }
  // Only the first equals sign divides; later ones belong to the text.
  const size_t equals = line.text.find(L'=');
  if (equals == std::wstring::npos) line.Fail(L"expected \"name = text\"");
  line.name = Trim(std::wstring_view(line.text).substr(0, equals));
  line.text = TrimText(line.text.substr(equals + 1));
  if (std::ranges::count(section.lines, line.name, &SourceLine::name) != 0) line.Fail(line.name + L" is given twice");
  section.lines.push_back(std::move(line));
}

}  // namespace

void SourceLine::Fail(std::wstring_view message) const { throw std::runtime_error(place + ": " + ToUtf8(message)); }

SourceFile ParseSource(std::string_view utf8, const std::string& file_name) {
  std::wstring all = FromUtf8(utf8);
  // Drops a byte order mark, which would hide a heading in the first line.
  if (all.starts_with(L'\uFEFF')) all.erase(0, 1);
  SourceFile file;
  int number = 0;
  for (const std::wstring& raw : Split(all, L'\n')) {
    // Counted before blank lines and comments are skipped, so places match the file.
    SourceLine line{file_name + ':' + std::to_string(++number), {}, TrimText(raw)};
    if (line.text.empty() || line.text[0] == L'#') continue;
    // Looks at the untrimmed line: an indented "[...]" is a continuation, not a heading.
    if (raw[0] == L'[' && line.text.back() == L']') {
      line.name = line.text.substr(1, line.text.size() - 2);
      file.push_back({std::move(line), {}});
    } else if (file.empty()) {
      line.Fail(L"expected a [heading]");
    } else {
      AddLine(std::move(line), raw[0] == L' ' || raw[0] == L'\t', file.back());
    }
  }
  if (file.empty()) throw std::runtime_error(file_name + ": the file is empty");
  return file;
}

SourceFile ReadSource(const std::filesystem::path& path) { return ParseSource(ReadFile(path), path.string()); }

std::vector<std::wstring> Words(std::wstring_view text) {
  std::vector<std::wstring> words = Split(text, L' ');
  std::erase(words, L"");
  return words;
}

}  // namespace kovu::travexor::directions::compiler
