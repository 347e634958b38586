/*
 * Converts language and country tags between text and two packed words, and ranks how well one
 * language serves another. Parsing fixes the letter case, so tags that went through it compare as
 * plain integers. Languages and countries share the same code and differ only in the case map for
 * the first part.
 */
#include "travexor/directions/core/model/language_tag.h"

#include <algorithm>
#include <utility>

#include "platform/com/utf8.h"

namespace kovu::travexor::directions {
namespace {

// Whole tags are compared with these, so he matches iw, but he with a region does not match iw
// with the same one. Entries need the letter case that parsing gives.
constexpr std::pair<LanguageTag, LanguageTag> kAliases[] = {
    {{PackCode("he")}, {PackCode("iw")}},
    {{PackCode("no")}, {PackCode("nb")}},
    {{PackCode("zh"), PackCode("CN")}, {PackCode("zh"), PackCode("HANS")}},
};

using CaseMap = char (*)(char);
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

uint32_t Pack(std::wstring_view text, CaseMap map) {
  std::string bytes = ToUtf8(text.substr(0, 4));
  std::ranges::transform(bytes, bytes.begin(), map);
  return PackCode(bytes);
}

std::wstring Unpack(uint32_t code, CaseMap map) {
  std::string bytes;
  for (; (code & 0xFF) != 0; code >>= 8) bytes += map(static_cast<char>(code & 0xFF));
  std::wstring text = FromUtf8(bytes);
  // Four bytes may end in the middle of a character.
  return text.substr(0, text.find(L'\uFFFD'));
}

LanguageTag Parse(std::wstring_view text, CaseMap language_case) {
  const size_t separator = text.find_first_of(L"-_");
  if (separator == std::wstring_view::npos) return {Pack(text, language_case)};
  // Everything after the first separator counts as the region, cut to four characters:
  // "zh_Hans_CN" becomes zh with HANS.
  return {Pack(text.substr(0, separator), language_case), Pack(text.substr(separator + 1), Upper)};
}

std::wstring Format(LanguageTag tag, CaseMap language_case) {
  if (tag.language == 0) return {};
  std::wstring text = Unpack(tag.language, language_case);
  if (tag.region != 0) text += L'-' + Unpack(tag.region, Upper);
  return text;
}

}  // namespace

LanguageTag ParseLanguageTag(std::wstring_view text) { return Parse(text, Lower); }
CountryRegion ParseCountryRegion(std::wstring_view text) { return Parse(text, Upper); }

language_match CompareLanguageTags(LanguageTag candidate, LanguageTag requested) {
  if (candidate == requested) return language_match::exact;
  for (const auto& [a, b] : kAliases) {
    if ((candidate == a && requested == b) || (candidate == b && requested == a)) return language_match::exact;
  }
  if (candidate.language != requested.language) return language_match::other_language;
  // For a request of en-US, en is a bare language and en-GB another region.
  return candidate.region == 0 ? language_match::bare_language : language_match::other_region;
}

std::wstring FormatLanguageTag(LanguageTag tag) { return Format(tag, Lower); }
std::wstring FormatLanguageTagUpper(LanguageTag tag) { return Format(tag, Upper); }
// Packed words would sort by their last letter first: "ba" (0x6162) would come before "az"
// (0x7A61).
bool LanguageTagTextLess(LanguageTag a, LanguageTag b) { return FormatLanguageTag(a) < FormatLanguageTag(b); }

}  // namespace kovu::travexor::directions
