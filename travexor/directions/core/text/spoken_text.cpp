#include "travexor/directions/core/text/spoken_text.h"

#include <algorithm>

namespace kovu::travexor::directions {
namespace {

constexpr std::wstring_view kDigits = L"0123456789";
constexpr size_t kNone = std::wstring_view::npos;

bool IsSpacingSeparator(wchar_t c) { return c == L'\\' || c == L'/' || c == L'-'; }
bool IsRoundDigitRun(std::wstring_view run) { return run[0] != L'0' && run.find_first_not_of(L'0', 1) == kNone; }

std::wstring ReadDigitByDigit(std::wstring_view run) {
  std::wstring spoken;
  for (wchar_t digit : run) {
    if (!spoken.empty()) spoken += L' ';
    spoken += digit == L'0' ? L"oh" : std::wstring(1, digit);
  }
  return spoken;
}

std::wstring ReadTwoDigits(std::wstring_view run) { return run[0] == L'0' ? ReadDigitByDigit(run) : std::wstring(run); }

std::wstring ReadNumbersInPairs(std::wstring_view run) {
  if (IsRoundDigitRun(run)) return std::wstring(run);
  return ReadTwoDigits(run.substr(0, 2)) + L' ' + (run.ends_with(L"00") ? L"hundred" : ReadTwoDigits(run.substr(2)));
}

std::wstring SpellDigitRun(std::wstring_view run) {
  if (run.size() == 1) return std::wstring(run);
  if (run.size() > 5 || run.find_first_not_of(L'0') == kNone) return ReadDigitByDigit(run);
  if (IsRoundDigitRun(run)) return std::wstring(run);
  switch (run.size()) {
    case 2:
      return ReadTwoDigits(run);
    case 3:
      return ReadDigitByDigit(run.substr(0, 1)) + L' ' + ReadTwoDigits(run.substr(1));
    case 4:
      return ReadNumbersInPairs(run);
    default:
      if (!run.ends_with(L"00")) return ReadDigitByDigit(run);
      return run[0] == L'0' ? L"oh " + ReadNumbersInPairs(run.substr(1)) : std::wstring(run);
  }
}

}  // namespace

std::wstring ReplaceSeparatorsWithSpaces(std::wstring_view text) {
  std::wstring spaced(text);
  std::ranges::replace_if(spaced, IsSpacingSeparator, L' ');
  return spaced;
}

std::wstring ApplyVoiceDictionary(const AbbreviationMap& dictionary, std::wstring_view text) {
  const std::wstring spaced = ReplaceSeparatorsWithSpaces(text);
  std::wstring spoken;
  for (size_t start = 0; start < spaced.size();) {
    const size_t end = std::min(spaced.find_first_of(L" ().,", start), spaced.size());
    const std::wstring_view word = std::wstring_view(spaced).substr(start, end - start);
    const auto entry = dictionary.find(word);
    spoken.append(entry == dictionary.end() ? word : entry->second).append(spaced, end, 1);
    start = end + 1;
  }
  return spoken;
}

std::wstring SpellNumbersForEnglish(LanguageTag language, std::wstring_view text) {
  if (!LanguageTagsMatch(language, {PackCode("en")})) return std::wstring(text);
  std::wstring spoken;
  for (size_t start; (start = text.find_first_of(kDigits)) != kNone;) {
    const size_t end = std::min(text.find_first_not_of(kDigits, start), text.size());
    spoken.append(text.substr(0, start)).append(SpellDigitRun(text.substr(start, end - start)));
    text.remove_prefix(end);
  }
  return spoken.append(text);
}

}  // namespace kovu::travexor::directions
