#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovu::travexor::directions {

/// A language with an optional region or script. Each word packs up to four characters, the first in the lowest byte;
/// 0 means that the part is missing.
struct LanguageTag {
  uint32_t language = 0;
  uint32_t region = 0;

  friend auto operator<=>(const LanguageTag&, const LanguageTag&) = default;
};

/// A country with an optional subdivision, packed like a language tag: `language` holds the country.
using CountryRegion = LanguageTag;

/// Packs the first four bytes of `code`.
constexpr uint32_t PackCode(std::string_view code) {
  uint32_t packed = 0;
  for (size_t i = 0; i < code.size() && i < 4; ++i) packed |= uint32_t{static_cast<uint8_t>(code[i])} << (8 * i);
  return packed;
}

/// Stands for every country in the voice dictionaries.
inline constexpr CountryRegion kAnyCountry{PackCode("*")};

/// Splits at the first "-" or "_", and gives the language in lower case and the region in upper case.
LanguageTag ParseLanguageTag(std::wstring_view text);
/// Splits in the same way, and gives both parts in upper case.
CountryRegion ParseCountryRegion(std::wstring_view text);

/// How well a language serves a request; less is better.
enum class language_match { exact, bare_language, other_region, other_language };

/// The aliases he/iw, no/nb and zh-CN/zh-HANS match exactly. Letter case matters.
language_match CompareLanguageTags(LanguageTag candidate, LanguageTag requested);
inline bool LanguageTagsMatch(LanguageTag a, LanguageTag b) {
  return CompareLanguageTags(a, b) == language_match::exact;
}

/// "en" or "en-US"; empty without a language.
std::wstring FormatLanguageTag(LanguageTag tag);
/// "EN-US": the text form of a `CountryRegion`.
std::wstring FormatLanguageTagUpper(LanguageTag tag);
bool LanguageTagTextLess(LanguageTag a, LanguageTag b);

}  // namespace kovu::travexor::directions
