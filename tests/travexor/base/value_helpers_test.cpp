/*
 * Covers the small helpers that turn values into other values or text: weekday dates, units,
 * ordering, qualified names, parameter text, walking distances and solver overrides as JSON. The
 * tests are independent of each other. One depends on the clock, since it resolves weekdays
 * against the present date.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/framework/arrays.h"
#include "platform/framework/property_set.h"
#include "tests/support/basics/failures.h"
#include "travexor/base/conversions.h"
#include "travexor/base/qualified_names.h"
#include "travexor/base/solver_overrides_json.h"
#include "travexor/base/value_order.h"
#include "travexor/base/value_text.h"
#include "travexor/base/value_units.h"
#include "travexor/base/walking.h"
#include "travexor/base/weekday_dates.h"
#include "travexor/interfaces/solver.h"

namespace kovu {
namespace {

double Day(int year, int month, int day) { return OleDate::FromCivil({year, month, day})->days; }

TEST(WeekdayDates, StandForTheFirstWeekOf1990) {
  // Weekdays count from Sunday as 1 and the fraction is the time of day, so 2.5 is Monday noon. 1
  // January 1990 was a Monday, which puts Sunday at the end of that week, on the 7th.
  EXPECT_EQ(WeekdayToGenericDate(2.5), Day(1990, 1, 1) + 0.5);
  EXPECT_EQ(WeekdayToGenericDate(1.25), Day(1990, 1, 7) + 0.25);
  // Numbers outside the seven weekdays come back unchanged.
  EXPECT_EQ(WeekdayToGenericDate(8), 8);
  EXPECT_TRUE(IsGenericWeekdayDate(Day(1990, 1, 7) + 0.999));
  EXPECT_FALSE(IsGenericWeekdayDate(Day(1990, 1, 8)));
  EXPECT_EQ(ResolveGenericWeekdayDate(Day(1989, 12, 31)), Day(1989, 12, 31));
}

TEST(WeekdayDates, ResolveToTheComingWeek) {
  const double today = ResolveGenericWeekdayDate(WeekdayToGenericDate(0));
  // The margin of two days leaves room for the time of day and the time zone.
  EXPECT_NEAR(today, UnixTimeToVariantDate(std::time(nullptr)), 2);
  for (int weekday = 1; weekday <= 7; ++weekday) {
    const double date = ResolveGenericWeekdayDate(WeekdayToGenericDate(weekday + 0.25));
    // DayOfWeek counts from 0, the loop from 1.
    EXPECT_EQ(OleDate{date}.DayOfWeek(), weekday - 1);
    EXPECT_EQ(date - std::floor(date), 0.25);
    EXPECT_TRUE(date >= today && date < today + 8);
  }
}

TEST(ValueUnits, ConvertNumbersAndListsOfNumbers) {
  const auto convert = [](const Variant& value, Units from, Units to) {
    Variant converted;
    Check(ConvertVariantUnits(value, from, to, &converted));
    return converted;
  };
  EXPECT_EQ(convert(90, Units::kMinutes, Units::kHours), Variant(1.5));
  // With a time on one side and a distance on the other, the result is in minutes: 90 / 60 = 1.5.
  EXPECT_EQ(convert(90, Units::kSeconds, Units::kMeters), Variant(1.5));
  // Each item is converted by itself: 10 gives 600 and 0,5 gives 30. The word between them becomes
  // an empty item, hence the two spaces.
  EXPECT_EQ(convert(L"10 abc 0,5", Units::kMinutes, Units::kSeconds).Text(), L"600  30");
  EXPECT_FAILS(E_UNEXPECTED, convert(1, Units::kFeet, Units::kFeet));
  EXPECT_FAILS(E_FAIL, convert(Variant::Null(), Units::kFeet, Units::kMeters));
  EXPECT_EQ(ConvertTimeValue(1, TimeSpanUnits::kDays, Units::kMinutes), 1440);
  // A span unit that is not known leaves the number as it is.
  EXPECT_EQ(ConvertTimeValue(7, TimeSpanUnits{6}, Units::kSeconds), 7);
}

TEST(ValueOrder, IsNullsThenIntegersThenTextsThenTheRest) {
  const Variant ascending[] = {Variant(), int16_t{-3}, 5, L"apple", L"Banana", 0.5};
  for (const Variant& a : ascending) {
    // The array is written in ascending order, so comparing the addresses of two elements yields
    // the expected -1, 0 or 1. A new value has to be inserted at its sorted place.
    for (const Variant& b : ascending) EXPECT_EQ(CompareVariantValues(a, b), (&a > &b) - (&a < &b));
  }
  EXPECT_EQ(CompareVariantValues(L"a", L"A"), 0);
  EXPECT_EQ(CompareVariantValues(int16_t{5}, 5), 0);
}

TEST(QualifiedNames, KeepThreeParts) {
  // The qualifiers come from the first name and the last part from the second, of which at most
  // three parts are read: "a.b.c.d" yields "c".
  EXPECT_EQ(QualifyName(L"db.own.Stops", L"x.Routes"), L"db.own.Routes");
  EXPECT_EQ(QualifyName(L"Stops", L"a.b.c.d"), L"c");
  EXPECT_EQ(QualifyName(L"o.t", L""), L"o.");
}

TEST(ValueText, WritesTimeValues) {
  // A value's whole part picks the day and its fraction the time: 1 + 1/3 is Sunday at 8:00.
  // Values from 1 to below 8 are weekdays, while below 1 there is just a time of day.
  const struct {
    double value;
    DateTimeFormat format;
    std::wstring text;
  } kCases[] = {
      {0.5, {}, L"12:00:00 PM"},
      {0, {}, L"12:00:00 AM"},
      {0.5, {.keep_date = true}, L"Today, 12:00:00 PM"},
      {0.5, {.omit_time = true}, L"Now"},
      {2, {.is_utc = true}, L"Monday"},
      {1 + 1.0 / 3, {.is_utc = true}, L"Sunday, 8:00:00 AM (UTC)"},
      {Day(2024, 3, 31) + 0.75, {}, L"Sunday, March 31, 2024 6:00:00 PM"},
      {-1, {}, L""},
      {1e9, {}, L"?"},
  };
  for (const auto& [value, format, text] : kCases) EXPECT_EQ(FormatDateTimeValue(value, format), text);
}

TEST(ValueText, WritesAndReadsParameterValues) {
  EXPECT_EQ(FormatRestrictionUsageValue(1.3), L"AVOID_LOW");
  // Widened to double, 1.3f is slightly less than 1.3, so it matches no named level and is written
  // as a number.
  EXPECT_EQ(FormatRestrictionUsageValue(1.3f), L"1.3");
  EXPECT_EQ(FormatVariantArrayAsText(SafeArray{VT_BOOL, {true, false}}, L";"), L"True;False");
  EXPECT_EQ(FormatVariantArrayAsText(SafeArray{VT_VARIANT, {1, 2}}, L";"), L"?;?");
  EXPECT_EQ(JoinStringArray({L"", L"A", L"", L"B"}, L';'), L"A;B");

  Variant value;
  EXPECT_TRUE(ParseAttributeParameterValue(L"avoid_high", VT_R8, value, true));
  EXPECT_EQ(value, Variant(5.0));
  // The last argument allows the level names. Without it the text is refused and the earlier 5.0
  // is cleared to null.
  EXPECT_FALSE(ParseAttributeParameterValue(L"avoid_high", VT_R8, value, false));
  EXPECT_TRUE(value.IsNull());
  EXPECT_TRUE(ParseAttributeParameterValue(L"", VT_I4, value, false));
}

TEST(Walking, UsesItsSpeedParameterOnlyForWalkTime) {
  const std::vector<NetworkParameterValue> slow = {{L"walktime", L"Walking Speed (km/h)", L"4.5"}};
  // 12 minutes are a fifth of an hour: 900 m at 4.5 km/h, 1000 m at the 5 km/h used without a
  // parameter. Other time attributes ignore the walking speed and give 10000 m, which is 50 km/h.
  EXPECT_DOUBLE_EQ(TravelTimeToMeters(12, L"WalkTime", slow), 900);
  EXPECT_DOUBLE_EQ(TravelTimeToMeters(12, L"WalkTime", {}), 1000);
  EXPECT_DOUBLE_EQ(TravelTimeToMeters(12, L"Minutes", slow), 10000);
  EXPECT_TRUE(IsWalkingTravel(L"Meters", {L"Oneway", L"walking"}));
  EXPECT_FALSE(IsWalkingTravel(L"WalkTime2", {L"Walking paths"}));
}

// The least a solver must offer for the JSON helpers: it stores the given property set and hands
// it back.
struct OverridesHolder final : Implements<Object, IRZSolverOverrides> {
  HRESULT put_SolverOverrides(PropertySet* given) override { return Keep(overrides, given); }
  HRESULT get_SolverOverrides(Ref<PropertySet>* result) override { return Give(result, overrides); }
  Ref<PropertySet> overrides;
};

TEST(SolverOverridesJson, KeepsTheOrderAndIsClearedByOtherText) {
  const auto solver = Make<OverridesHolder>();
  SetFromJsonText(solver, LR"({"UseRuntime": 0, "LogFolder": "x"})");
  EXPECT_EQ(ToJsonText(solver), LR"({"UseRuntime":0,"LogFolder":"x"})");
  // Text that cannot be parsed removes the overrides set before instead of keeping them.
  SetFromJsonText(solver, L"{");
  EXPECT_FALSE(solver->overrides);
  EXPECT_EQ(ToJsonText(solver), L"");
}

}  // namespace
}  // namespace kovu
