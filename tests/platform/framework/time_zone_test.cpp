#include "platform/framework/time_zone.h"

#include <cmath>
#include <thread>
#include <vector>

#include "platform/com/utf8.h"
#include "platform/framework/date_text.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

OleDate At(std::wstring_view text) { return ParseIsoDate(text).value(); }

TEST(TimeZone, KnowsBothKindsOfName) {
  EXPECT_EQ(TimeZone::Named(L"Pacific Standard Time").IanaName(), L"America/Los_Angeles");
  EXPECT_EQ(TimeZone::Named(L"Europe/Vaduz").WindowsName(), L"W. Europe Standard Time");
  EXPECT_FALSE(TimeZone::Find(L"Middle/Earth"));
  EXPECT_FALSE(TimeZone::Find(L""));
}

TEST(TimeZone, ConvertsAroundTheClockChanges) {
  const TimeZone zone = TimeZone::Named(L"America/New_York");
  EXPECT_EQ(FormatIsoDate(zone.ToLocal(At(L"2024-03-10T06:59:00"))), L"2024-03-10T01:59:00");
  EXPECT_EQ(FormatIsoDate(zone.ToLocal(At(L"2024-03-10T07:00:00"))), L"2024-03-10T03:00:00");
  EXPECT_EQ(FormatIsoDate(zone.ToUtc(At(L"2024-03-10T02:30:00"))), L"2024-03-10T07:30:00");
  EXPECT_EQ(FormatIsoDate(zone.ToUtc(At(L"2024-11-03T01:30:00"))), L"2024-11-03T05:30:00");
  EXPECT_EQ(zone.OffsetMinutes(At(L"2024-07-01")), -240);
  EXPECT_FALSE(zone.IsDaylightSaving(At(L"2024-01-01")));
  EXPECT_EQ(FormatIsoDate(*zone.NextChange(At(L"2024-07-01"))), L"2024-11-03T06:00:00");
  EXPECT_EQ(FormatIsoDate(*zone.NextChange(At(L"2024-07-01"), true)), L"2024-03-10T07:00:00");
  EXPECT_EQ(FormatIsoDate(*zone.NextChange(At(L"2024-03-10T07:00:00"), true)), L"2024-03-10T07:00:00");
  EXPECT_FALSE(TimeZone::Named(L"Asia/Tokyo").NextChange(At(L"2024-07-01")));
  EXPECT_EQ(FormatIsoDate(TimeZone::Named(L"Etc/GMT+5").ToLocal(At(L"1899-12-30T01:00"))), L"1899-12-29T20:00:00");
}

TEST(TimeZone, TakesAMomentJustBeforeAChangeAsBeforeIt) {
  // A moment that travel times add up to may lie a hair before a change, less than half a millisecond: it still has
  // the offset from before the change, as every moment before it has.
  const TimeZone zone = TimeZone::Named(L"Europe/Vaduz");
  const OleDate forward = At(L"2026-03-29T01:00:00");
  const OleDate just_before{std::nextafter(forward.days, 0.0)};
  EXPECT_EQ(zone.OffsetMinutes(just_before), 60);
  EXPECT_LT(zone.ToLocal(just_before), At(L"2026-03-29T02:00:00"));
  EXPECT_EQ(FormatIsoDate(zone.ToLocal(forward)), L"2026-03-29T03:00:00");
  EXPECT_EQ(FormatIsoDate(*zone.NextChange(just_before)), L"2026-03-29T01:00:00");
  EXPECT_EQ(FormatIsoDate(*zone.NextChange(just_before, true)), L"2025-10-26T01:00:00");
  EXPECT_EQ(FormatIsoDate(*zone.NextChange(forward, true)), L"2026-03-29T01:00:00");

  // The hour from 02:00 to 03:00 repeats on 25 October; a hair before 03:00 summer time is the first time round.
  const OleDate local_end{std::nextafter(At(L"2026-10-25T03:00:00").days, 0.0)};
  EXPECT_LT(zone.ToUtc(local_end), At(L"2026-10-25T01:00:00"));
  EXPECT_EQ(FormatIsoDate(zone.ToUtc(At(L"2026-10-25T03:00:00"))), L"2026-10-25T02:00:00");
}

TEST(TimeZone, ConvertsAWholeMillisecondThereAndBackToTheSameMillisecond) {
  // Each a moment with the time its clocks show, at the edge of an hour that they skip or repeat: the first time shown
  // after the skip, or the first after the repeated hour.
  const struct {
    const wchar_t* zone;
    const wchar_t* utc;
    const wchar_t* local;
  } cases[] = {
      {L"Europe/Vaduz", L"2026-03-29T01:00:00", L"2026-03-29T03:00:00"},
      {L"Europe/Vaduz", L"2026-10-25T02:00:00", L"2026-10-25T03:00:00"},
      {L"Europe/London", L"2026-03-29T01:00:00", L"2026-03-29T02:00:00"},
      {L"Europe/London", L"2026-10-25T02:00:00", L"2026-10-25T02:00:00"},
      {L"America/New_York", L"2026-11-01T07:00:00", L"2026-11-01T02:00:00"},
      {L"Australia/Lord_Howe", L"2026-10-03T15:30:00", L"2026-10-04T02:30:00"},
      {L"Australia/Lord_Howe", L"2026-04-04T15:30:00", L"2026-04-05T02:00:00"},
  };
  for (const auto& [name, utc, local] : cases) {
    SCOPED_TRACE(testing::Message() << ToUtf8(name) << " " << ToUtf8(utc));
    const TimeZone zone = TimeZone::Named(name);
    const OleDate shown = zone.ToLocal(At(utc));
    const OleDate moment = zone.ToUtc(At(local));
    EXPECT_EQ(FormatIsoDate(shown), local);
    EXPECT_EQ(FormatIsoDate(zone.ToUtc(shown)), utc);
    EXPECT_EQ(FormatIsoDate(moment), utc);
    EXPECT_EQ(FormatIsoDate(zone.ToLocal(moment)), local);
    // Written to a table, the times stay whole milliseconds.
    EXPECT_EQ(shown.days, At(local).days);
    EXPECT_EQ(moment.days, At(utc).days);
  }
}

TEST(TimeZone, FindsItsChangesOnManyThreadsAtOnce) {
  for (int round = 0; round < 20; ++round) {
    const TimeZone zone = TimeZone::Named(L"Europe/Berlin");
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 8; ++thread) {
      threads.emplace_back([&zone] { EXPECT_TRUE(zone.NextChange(At(L"2027-07-01"))); });
    }
  }
}

TEST(TimeZone, TellsItsCurrentRule) {
  const TimeZoneRule york = TimeZone::Named(L"America/New_York").CurrentRule();
  // The law changed for 2007; the zone data may list that year singly too.
  EXPECT_TRUE(york.last_irregular_year == 2006 || york.last_irregular_year == 2007);
  EXPECT_EQ(york.standard_offset_minutes, -300);
  EXPECT_EQ(york.daylight_saving_minutes, 60);
  EXPECT_EQ(york.to_daylight, (ClockChange{3, 2, 0, 120}));
  EXPECT_EQ(york.to_standard, (ClockChange{11, 1, 0, 120}));
  EXPECT_EQ(TimeZone::Named(L"Europe/Berlin").CurrentRule().to_standard, (ClockChange{10, 5, 0, 180}));
  EXPECT_EQ(TimeZone::Named(L"Asia/Tokyo").CurrentRule().to_daylight, ClockChange());
}

TEST(DateText, TakesOffsetsIntoAccount) {
  EXPECT_EQ(FormatIsoDate(At(L"2024-01-01T00:30:00.25+01:00")), L"2023-12-31T23:30:00.250");
  EXPECT_EQ(At(L"2024-01-01T00:30:00Z"), At(L"2023-12-31T19:00:00-05:30"));
  EXPECT_FALSE(ParseIsoDate(L"2023-02-29"));
}

}  // namespace
}  // namespace kovu
