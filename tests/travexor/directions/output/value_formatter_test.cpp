/*
 * Checks the texts that the formatter makes of lengths, durations and clock times: when it changes
 * to a smaller unit, how many decimals it shows and which way it rounds. The fixture builds a
 * formatter for given units, minutes per unit and language, and keeps the message list that the
 * last test reads.
 */
#include "travexor/directions/output/wording/value_formatter.h"

#include "tests/support/basics/failures.h"
#include "travexor/directions/data/resource_loading.h"

namespace kovu::DirectionsX {
namespace {

class ValueFormatter : public testing::Test {
 protected:
  DirectionsValueFormatter In(Units units, double minutes_per_unit = 1, std::wstring_view language = L"en") {
    DirectionsRouteContext context;
    context.length_units = units;
    context.settings.name_language = ParseLanguageTag(language);
    return {resources_.LoadDirectionsResources(), context, minutes_per_unit, *messages_};
  }

  DirectionsResourceHolder resources_;
  Ref<Messages> messages_ = Make<Messages>();
};

TEST_F(ValueFormatter, LengthsSwitchUnitsAndDecimals) {
  using enum Units;
  // The unit and the decimals follow from the length before rounding. 0.05 miles times 5280 is 264
  // feet; 9.96 miles keeps its decimal and reads 10.0, where 12.4 becomes 12; 0.99999999
  // kilometers stays in meters as 1000. Halves go up: 15.25 gives 15.3 and 25.5 gives 26.
  const std::tuple<Units, double, const char*> cases[] = {{kMiles, 0.05, "264 feet"},
                                                          {kMiles, 0.0001, "less than 1 foot"},
                                                          {kMiles, 9.96, "10.0 miles"},
                                                          {kMiles, 12.4, "12 miles"},
                                                          {kKilometers, 0.5, "500 meters"},
                                                          {kKilometers, 0.99999999, "1000 meters"},
                                                          {kKilometers, 0.0004, "less than 1 meter"},
                                                          {kKilometers, 15.25, "15.3 kilometers"},
                                                          {kKilometers, 25.5, "26 kilometers"},
                                                          {kYards, 3.14, "3.1 yards"},
                                                          {kFeet, 0.05, "less than 0.1 feet"},
                                                          {kUnknown, 0, "0"},
                                                          {kUnknown, 2.25, "2.3"}};
  for (const auto& [units, length, text] : cases) EXPECT_EQ(ToUtf8(In(units).FormatLength(length)), text);
  EXPECT_EQ(In(kMiles).FormatZeroLength(), L"0 feet");
}

TEST_F(ValueFormatter, DurationsRoundToMinutes) {
  using enum DirectionsValueFormatter::Days;
  // Minutes are rounded before they are split, so 59.6 becomes 1 hour and not 60 minutes. 1500 is
  // 24 x 60 + 60, and a part that is zero is left out, like the hours of 1441.
  const std::tuple<double, DirectionsValueFormatter::Days, const char*> cases[] = {{0.4, kShown, "less than 1 minute"},
                                                                                   {59.6, kShown, "1 hour"},
                                                                                   {1500, kShown, "1 day 1 hour"},
                                                                                   {1500, kAsHours, "25 hours"},
                                                                                   {1441, kShown, "1 day 1 minute"}};
  for (const auto& [minutes, days, text] : cases)
    EXPECT_EQ(ToUtf8(In(Units::kMiles).FormatDuration(minutes, days)), text);
  EXPECT_EQ(In(Units::kMiles, 60).FormatDuration(1.5, kShown), L"1 hour 30 minutes");
}

// A stop's service time is the difference of two running totals, which may fall a few units in the last place short of
// the half minute that was given: 1.5 minutes at the last stop of a route that took 65.19 minutes. A share of an edge
// may fall as short of a whole minute.
TEST_F(ValueFormatter, AHalfMinuteShortByRoundingNoiseStillRoundsUp) {
  using enum DirectionsValueFormatter::Days;
  const double service = 65.19379883080774 - 63.693798830807744;
  // The case proves nothing unless the difference really falls below 1.5, so that is made sure
  // first.
  ASSERT_LT(service, 1.5);
  EXPECT_EQ(In(Units::kKilometers).FormatStopStayTime(service), L"Service time: 2 minutes");
  // The allowance is narrow: 2.4999 still rounds down, and 0.9999 below is still less than a
  // minute.
  EXPECT_EQ(In(Units::kKilometers).FormatDuration(2.4999, kAsHours), L"2 minutes");
  // The time that a route gave to two thirds of a ferry of 1.5 minutes: one minute, not less.
  EXPECT_EQ(In(Units::kKilometers).FormatDuration(0.9999999999999999, kAsHours), L"1 minute");
  EXPECT_EQ(In(Units::kKilometers).FormatDuration(0.9999, kAsHours), L"less than 1 minute");
}

TEST_F(ValueFormatter, TimesRoundToTheMinute) {
  // 30 seconds round up, and the carry goes through hour, day, month and year.
  EXPECT_EQ(FormatDateTime(OleDate::FromCivil({2025, 12, 31, 23, 59, 30})->days), L"1/1/2026 12:00 AM");
  // 30 December 1899 is day zero of OLE dates, so the value is a bare time of day and is written
  // without a date.
  EXPECT_EQ(FormatDateTime(OleDate::FromCivil({1899, 12, 30, 12, 29, 29})->days), L"12:29 PM");
  EXPECT_FAILS(E_FAIL, void(FormatClockTime(1e9)));
}

TEST_F(ValueFormatter, AMissingPhraseIsReportedAndThrown) {
  // No phrase is found for this language; the caller gets an exception, and the message list an
  // error as well.
  EXPECT_THROW(In(Units::kMiles, 1, L"pl").FormatLength(1), HrException);
  EXPECT_EQ(messages_->MaxSeverity(), Severity::kError);
}

}  // namespace
}  // namespace kovu::DirectionsX
