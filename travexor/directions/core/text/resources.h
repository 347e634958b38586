#pragma once

/// The sentences of all languages, read from Strings.bin as they are needed.

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "travexor/directions/core/model/language_tag.h"
#include "travexor/directions/core/text/template_key.h"

namespace kovu::travexor::directions {

/// The tokens of one template. Valid until its resource set reads another file.
using string_ref = std::span<const uint8_t>;

/// Empty until a file is read. From then on any number of threads may use it at once.
///
/// Failures are `code_exception`s. Any use that meets a damaged section throws `invalid_resources`.
class directions_resources {
 public:
  directions_resources();
  ~directions_resources();

  /// Reads the header and the languages, and keeps the binary stream for the rest. Throws `resource_version` for
  /// another kind of file. After a failure the set is as it was.
  void ReadDirectionsResourceFile(std::unique_ptr<std::istream> stream);

  /// Sorted by their text.
  std::vector<LanguageTag> ListDirectionsLanguages() const;
  /// The language itself, an alias of it, or else its bare language; an empty tag when the file has none of them.
  LanguageTag FindBestLanguageMatch(LanguageTag requested) const;

  /// Language and key must match exactly. Throws `unexpected` before a file is read, `invalid_resources` for a language
  /// that it lacks and `missing_string` for such a key.
  string_ref LookupDirectionsString(LanguageTag language, const template_key& key) const;

 private:
  class File;
  std::unique_ptr<File> file_;
};

using template_arguments = std::map<placeholder, std::wstring>;

/// Throws `missing_string` for an argument that is not given, and `invalid_resources` for a damaged template.
std::wstring ExpandDirectionsTemplate(string_ref tokens, const template_arguments& arguments);
/// The template as text, with its arguments as "%8$s".
std::wstring RenderTemplateTokens(string_ref tokens);

}  // namespace kovu::travexor::directions
