/*
 * Checks the plural category that PluralRules picks for a number against the one ICU picks, in the
 * languages that ICU lists and these rules cover. FirstDifference runs one shared set of numbers
 * through both sides, and the first test gathers its answers in a map that must equal a known
 * list. The second test fixes the category for single numbers, some of them from that list, and
 * shows which spellings of a tag find no rule.
 */
#include "travexor/directions/core/text/plural_rules.h"

#include <gmock/gmock.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

#include <map>

#include "platform/com/utf8.h"

namespace kovu::travexor::directions {
namespace {

// Indexed by the integer value of a PluralForm, so the order must follow that of the enum.
constexpr const char* kFormNames[] = {"", "zero", "one", "two", "few", "many", "other"};

/// The first number for which ICU picks another form; empty where there is none.
std::string FirstDifference(const PluralRules& rules, const char* language) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::PluralRules> witness(icu::PluralRules::forLocale(language, status));
  // Built on the first call and used for every later language, since the numbers and their format
  // do not depend on the language under test.
  static const auto kNumbers = [&] {
    std::vector<std::tuple<double, bool, icu::number::FormattedNumber>> numbers;
    const auto add = [&](double value, bool one_decimal) {
      // The bool becomes the count of decimals, so 1 is formatted as "1" or as "1.0", which some
      // languages put in different categories.
      const auto format =
          icu::number::NumberFormatter::withLocale("en").precision(icu::number::Precision::fixedFraction(one_decimal));
      numbers.emplace_back(value, one_decimal, format.formatDouble(value, status));
    };
    for (int i = 0; i <= 220; ++i) add(i, false);
    for (int i = 0; i <= 1220; ++i) add(i / 10.0, true);
    for (int i : {1000, 1001, 1000000, 1000001}) add(i, false);
    return numbers;
  }();
  for (const auto& [value, one_decimal, formatted] : kNumbers) {
    if (witness->select(formatted, status) == kFormNames[static_cast<int>(rules.PluralCategory(value, one_decimal))])
      continue;
    std::string text;
    return formatted.toString(status).toUTF8String(text);
  }
  // An ICU failure is returned in place of a number, so it shows up among the differences instead
  // of passing for agreement.
  return U_SUCCESS(status) ? "" : u_errorName(status);
}

bool HasRule(const PluralRules& rules) {
  try {
    return rules.PluralCategory(1, false) != PluralForm::none;
  } catch (const std::runtime_error&) {
    return false;
  }
}

TEST(PluralRules, AgreeWithIcuButWhereLaterVersionsOfTheCldrDiffer) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::StringEnumeration> languages(icu::PluralRules::getAvailableLocales(status));
  std::map<std::string, std::string> differences;
  int compared = 0;
  while (const char* language = languages->next(nullptr, status)) {
    const PluralRules rules(FromUtf8(language));
    if (!HasRule(rules)) continue;
    ++compared;
    if (const std::string number = FirstDifference(rules, language); !number.empty()) differences[language] = number;
  }
  // Languages without a rule are skipped above, so without this bound the loss of many rules could
  // go unnoticed.
  EXPECT_GE(compared, 199);
  // Since the version of our rules, five Romance languages have gained "many" for whole millions, and the rules of
  // Hebrew, Icelandic, Cornish, Macedonian, Marathi and Maltese have been revised.
  const std::map<std::string, std::string> known{{"ca", "1,000,000"}, {"es", "1,000,000"}, {"fr", "1,000,000"},
                                                 {"it", "1,000,000"}, {"pt", "1,000,000"}, {"he", "20"},
                                                 {"iw", "20"},        {"is", "0.2"},       {"kw", "0"},
                                                 {"mk", "11"},        {"mr", "0"},         {"mt", "2"}};
  // Equality works both ways: a new difference fails, and so does a listed one that has gone.
  EXPECT_EQ(differences, known);
}

TEST(PluralRules, KeepTheirOwnVersionWhereIcuHasMovedOn) {
  using enum PluralForm;
  const std::tuple<const wchar_t*, double, bool, PluralForm> cases[] = {
      {L"he", 20, false, many},  {L"he", 10, false, other},       {L"he", 2, false, two},     {L"mk", 11, false, one},
      {L"mk", 2.1, true, one},   {L"is", 0.96, true, one},        {L"is", 11, false, other},  {L"mt", 2, false, few},
      {L"mt", 111, false, many}, {L"mr", 0, false, one},          {L"pt-BR", 1.5, true, one}, {L"en", -1.4, false, one},
      {L"", 1, true, other},     {L"zh-Hant-TW", 1, false, other}};
  for (const auto& [language, value, one_decimal, form] : cases) {
    // English gives "one" for -1.4 without a decimal: neither the sign nor the fraction that is
    // not shown counts.
    EXPECT_EQ(PluralRules(language).PluralCategory(value, one_decimal), form) << ToUtf8(language) << ' ' << value;
  }
  // Tags are matched as written: capitals or an underscore find no rule.
  EXPECT_FALSE(HasRule(PluralRules(L"EN")));
  EXPECT_FALSE(HasRule(PluralRules(L"pt_BR")));
}

}  // namespace
}  // namespace kovu::travexor::directions
