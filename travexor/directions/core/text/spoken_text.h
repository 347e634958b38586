#pragma once

/// Rewriting a text so that it reads well aloud.

#include <string>
#include <string_view>

#include "travexor/directions/core/access/data_access.h"

namespace kovu::travexor::directions {

/// Slashes of both kinds and hyphens become spaces.
std::wstring ReplaceSeparatorsWithSpaces(std::wstring_view text);
/// Replaces each whole word that the dictionary has, and the separators too.
std::wstring ApplyVoiceDictionary(const AbbreviationMap& dictionary, std::wstring_view text);

/// Writes numbers as they are said in street names: "4 oh 5", "12 hundred". Only for plain "en", without a region.
std::wstring SpellNumbersForEnglish(LanguageTag language, std::wstring_view text);

/// For a text that has no parts to look up.
inline std::wstring VoiceFromText(LanguageTag language, std::wstring_view text) {
  return ReplaceSeparatorsWithSpaces(SpellNumbersForEnglish(language, text));
}

}  // namespace kovu::travexor::directions
