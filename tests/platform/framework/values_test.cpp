/*
 * Small value helpers are checked against known results: unit conversion, Base64, number text,
 * lists, messages, bit sets and random numbers. The tests share no state and call the helpers
 * directly. Most cases sit at an edge, such as overflow, empty text, a null argument or a size
 * that shrinks and grows again.
 */
#include <limits>
#include <utility>

#include "platform/framework/base64.h"
#include "platform/framework/bit_set.h"
#include "platform/framework/delimited_list.h"
#include "platform/framework/number_text.h"
#include "platform/framework/random_generator.h"
#include "platform/framework/text.h"
#include "platform/framework/units.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/made_locale.h"

namespace kovu {
namespace {

TEST(Units, ConvertWithinTheirKind) {
  EXPECT_DOUBLE_EQ(ConvertUnits(1, Units::kMiles, Units::kFeet), 5280);
  EXPECT_DOUBLE_EQ(ConvertUnits(1, Units::kIntNauticalMiles, Units::kDecimeters), 18520);
  EXPECT_DOUBLE_EQ(ConvertUnits(90, Units::kMinutes, Units::kHours), 1.5);
  EXPECT_DOUBLE_EQ(ConvertUnits(1, Units::kMilesPerHour, Units::kKilometersPerHour), 1.609344);
  // An unknown unit leaves the number as it is, whereas units of two known kinds, as in the next
  // check, are an error.
  EXPECT_EQ(ConvertUnits(3, Units::kUnknown, Units::kMeters), 3);
  EXPECT_FAILS(E_INVALIDARG, ConvertUnits(1, Units::kMinutes, Units::kMeters));
}

// The vectors of the standard, and every byte value at each of the three offsets.
TEST(Base64, WritesTheStandardTextAndReadsItBack) {
  const std::pair<std::string_view, std::wstring_view> vectors[] = {
      {"", L""},
      {"f", L"Zg=="},
      {"fo", L"Zm8="},
      {"foo", L"Zm9v"},
      {"foob", L"Zm9vYg=="},
      {"fooba", L"Zm9vYmE="},
      {"foobar", L"Zm9vYmFy"},
  };
  for (const auto& [plain, text] : vectors) {
    const Bytes bytes(plain.begin(), plain.end());
    EXPECT_EQ(ToBase64(bytes), text);
    EXPECT_EQ(FromUtf8(ToBase64Utf8(bytes)), text);
    EXPECT_EQ(FromBase64(text), bytes);
  }
  Bytes all;
  // As 7 and 256 share no factor, any 256 bytes in a row hold each value once. A value comes back
  // 256 places later, and 256 leaves 1 when divided by 3, so three rounds put it at all three
  // offsets.
  for (int value = 0; value < 256 * 3 + 2; ++value) all.push_back(static_cast<uint8_t>(value * 7 % 256));
  // The sizes 767 to 770 leave 2, 0, 1 and 2 bytes over, which covers each kind of padding.
  for (size_t size = all.size() - 3; size <= all.size(); ++size) {
    const Bytes part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(FromBase64(ToBase64(part)), part);
    EXPECT_EQ(FromBase64(FromUtf8(ToBase64Utf8(part))), part);
  }
  EXPECT_FAILS(E_INVALIDARG, FromBase64(L"Zm9v!"));
}

TEST(NumberText, TakesOnlyWholeNumbersUnlessAskedForTheLeadingOne) {
  EXPECT_EQ(ParseDouble(L" +1.5e2 "), 150);
  for (const wchar_t* text : {L"", L"1,5", L"1.5x", L"+-1", L"1e999"}) EXPECT_FALSE(ParseDouble(text));
  // This is 2 to the power 63, one more than a signed 64-bit integer holds.
  EXPECT_FALSE(ParseInteger(L"9223372036854775808"));
  EXPECT_EQ(LeadingDouble(L"2.5 km"), 2.5);
  EXPECT_EQ(LeadingDouble(L"km"), 0);
}

TEST(NumberText, ReadsANumberBeyondTheRangeOfADoubleToItsLimitWithAPeriodInTheLocaleOfAScriptsHost) {
  // German writes a decimal comma, so a reader that followed the locale would stop at the period
  // in "57.25" and take "2,5" as 2.5.
  const test::MadeLocale german("de_DE");
  if (!german.missing().empty()) GTEST_SKIP() << german.missing();
  const double infinity = std::numeric_limits<double>::infinity();
  const std::pair<const char*, double> cases[] = {
      {"57.25", 57.25}, {"-.5", -0.5}, {"1.5e999", infinity}, {"-1.5e999", -infinity}, {"1.5e-999", 0}, {"", 0},
      {"+", 0},         {"2,5", 2},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(LeadingDoubleToLimits(text), value) << text;
}

// The first value needs 16 digits; rounded to 15 it is 5.00000000000000, shown as 5. FormatDouble
// keeps the 16, so that its text reads back as the same number.
TEST(NumberText, ShowsAtMostFifteenDigitsWhereTheShortestTextKeepsThemAll) {
  const std::pair<double, const wchar_t*> cases[] = {
      {4.999999999999999, L"5"},   {1.8749999999999998, L"1.875"},
      {0.1 + 0.2, L"0.3"},         {2.5, L"2.5"},
      {1234567.25, L"1234567.25"}, {1e308, L"1e+308"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatDoubleForDisplay(value), text) << FormatDouble(value);
  EXPECT_EQ(FormatDouble(4.999999999999999), L"4.999999999999999");
}

TEST(DelimitedList, SplitsAtEachDelimiter) {
  using Items = std::vector<std::wstring>;
  EXPECT_EQ(DelimitedList(L" a ;;b,c;", L";,"), (Items{L"a", L"b", L"c"}));
  // Without skipping, the delimiter at the end is followed by one last empty item.
  EXPECT_EQ(DelimitedList(L" a ;;b;", L";", {.trim = false, .skip_empty = false}), (Items{L" a ", L"", L"b", L""}));
}

TEST(PositionalMessage, FillsEachPlaceholderAndTakesANullTextAsNone) {
  const wchar_t* none = nullptr;
  EXPECT_EQ(FormatPositionalMessage(L"[%1] 100%", {none}), L"[] 100%");
  // A placeholder has one digit, so %10 is %1 followed by a 0, and %% gives a single percent sign.
  EXPECT_EQ(FormatPositionalMessage(L"%2, %1%1 and 50%% of %10", {L"a", none}), L", aa and 50% of a0");
  EXPECT_THROW(FormatPositionalMessage(L"%3", {L"a", L"b"}), std::out_of_range);
}

// Bits 1 to 32 remain after the cut to 33. Growing to 70 must not bring back bits 33 to 39, which
// were set before the cut.
TEST(BitSet, KeepsNoBitsPastItsSize) {
  BitSet bits(40);
  bits.SetAll();
  bits.Clear(0);
  bits.SetSize(33);
  bits.SetSize(70);
  EXPECT_EQ(bits.Count(), 32u);
  EXPECT_TRUE(bits.IsSet(32) && !bits.IsSet(33));
}

TEST(RandomGenerator, GivesThePublishedSequenceAndFollowsATable) {
  RandomGenerator random(1234567);
  EXPECT_EQ(random.Next(), 6457827717110365317u);
  // The table is cumulative: index 0 has a quarter of the range, index 1 has no width and must
  // never come up, and index 2 has the rest. Of 10,000 draws about 2,500 fall on index 0.
  constexpr double kCumulative[] = {0.25, 0.25, 1};
  int counts[3] = {};
  for (int i = 0; i < 10000; ++i) ++counts[random.RandomIndex(kCumulative)];
  EXPECT_NEAR(counts[0], 2500, 150);
  EXPECT_EQ(counts[1], 0);
}

}  // namespace
}  // namespace kovu
