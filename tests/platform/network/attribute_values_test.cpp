#include <gtest/gtest.h>

#include "platform/network/forward_star.h"
#include "tests/support/streets/streets.h"

namespace kovu::test {
namespace {

/// 2026-01-05 was a Monday.
double Monday(int hour, double minute = 0) { return OleDate::FromCivil({2026, 1, 5, hour})->days + minute / 1440; }

std::array<double, 24> RushHourAtEight() {
  std::array<double, 24> factors;
  factors.fill(1);
  factors[8] = 0.25;
  return factors;
}

TEST(AttributeValues, TrafficChangesSpeedAsTheClockAdvances) {
  const TestNetwork town = Streets("A---B").Minutes("AB", 10).Traffic("AB", RushHourAtEight()).Build();
  const int32_t id = town.AttributeId(L"TravelTime");
  const auto minutes = [&](When when, std::string_view edge = "AB") {
    return town->values().Value(town.EdgeOf(edge), id, when);
  };
  EXPECT_EQ(minutes({}), 10);
  EXPECT_NEAR(minutes({Monday(8, 5)}), 40, 1e-6);
  EXPECT_NEAR(minutes({Monday(7, 54)}), 6 + 16, 1e-6);
  EXPECT_NEAR(minutes({Monday(8, 16), TimeDirection::kBackward}), 22, 1e-6);
  EXPECT_EQ(minutes({Monday(8, 5)}, "BA"), 10);
  EXPECT_NEAR(minutes({Monday(8, 5) - 1}), 10, 1e-6) << "on Sunday";
  EXPECT_NEAR(minutes({Monday(0, -5) - 1}), 10, 1e-6) << "over the end of the week";
  EXPECT_TRUE(town->values().DependsOnTime(id, ElementType::kEdge));
  EXPECT_FALSE(town->values().DependsOnTime(id, ElementType::kTurn));
  EXPECT_FALSE(town->values().DependsOnTime(town.AttributeId(L"Minutes"), ElementType::kEdge));
}

TEST(AttributeValues, TrafficFollowsTheLocalClockWhereItJumps) {
  // A slow night: half speed from 01:00, a fifth from 02:00, a quarter from 03:00, every day of the week.
  std::array<double, 24> night;
  night.fill(1);
  night[1] = 0.5;
  night[2] = 0.2;
  night[3] = 0.25;
  const auto town_in = [&](std::wstring_view zone) {
    return Streets("A---B").Minutes("AB", 10).Traffic("AB", night).TimeZone(zone).TrafficEveryDay().Build();
  };
  const TestNetwork town = town_in(L"Europe/Berlin");
  const auto at = [](int month, int day, int hour, int minute, int year = 2027) {
    return OleDate::FromCivil({year, month, day, hour, minute})->days;
  };
  struct Case {
    const char* what;
    When when;
    double minutes;
  };
  // Summer time begins on 28 March 2027 at 01:00 UTC and ends on 31 October at 01:00 UTC.
  const Case cases[] = {
      {"into summer time: 5 minutes at half speed, then a quarter from 03:00", {at(3, 28, 1, 55)}, 5 + 30},
      {"back out of summer time: from 03:05 to 03:00, then back into 01:59 at half speed",
       {at(3, 28, 3, 5), TimeDirection::kBackward},
       5 + 17.5},
      {"into the hour that repeats: a fifth of the speed throughout", {at(10, 31, 2, 55)}, 50},
      {"back from the second 02:10, given in UTC, into the first hour at a fifth of the speed",
       {at(10, 31, 2, 10), TimeDirection::kBackward, at(10, 31, 1, 10)},
       50},
      {"out of the hour that repeats, at 03:00 of winter time",
       {at(10, 31, 2, 55), TimeDirection::kForward, at(10, 31, 1, 55)},
       5 + 36},
      {"from 02:30 in the hour that is skipped, which is 03:30: a quarter, then full speed from 04:00",
       {at(3, 28, 2, 30)},
       30 + 2.5},
      {"back from 02:30 in the hour that is skipped: a quarter to 03:00, then back into 01:59 at half speed",
       {at(3, 28, 2, 30), TimeDirection::kBackward},
       30 + 5},
  };
  const int32_t id = town.AttributeId(L"TravelTime");
  for (const Case& test : cases) {
    EXPECT_NEAR(town->values().Value(town.EdgeOf("AB"), id, test.when), test.minutes, 1e-6) << test.what;
  }

  // Moscow's clocks went back for good on 26 October 2014, from 02:00 to 01:00, and have not changed since.
  const TestNetwork moscow = town_in(L"Europe/Moscow");
  const Case moscow_cases[] = {
      {"back into 01:00 for good: half speed throughout", {at(10, 26, 1, 55, 2014)}, 20},
      {"a year later, when nothing changes", {at(10, 26, 1, 55, 2015)}, 5 + 37.5},
      {"on the day on which Berlin changes, long after Moscow's last change", {at(10, 31, 2, 55)}, 5 + 36},
  };
  for (const Case& test : moscow_cases) {
    EXPECT_NEAR(moscow->values().Value(moscow.EdgeOf("AB"), id, test.when), test.minutes, 1e-6) << test.what;
  }
}

TEST(AttributeValues, AWayThatTakesDaysFollowsEveryJumpOfTheClock) {
  // Half speed from 02:00 to 03:00 every night, on a way that takes twelve days.
  std::array<double, 24> night;
  night.fill(1);
  night[2] = 0.5;
  const TestNetwork town =
      Streets("A---B").Minutes("AB", 16'920).Traffic("AB", night).TimeZone(L"Europe/Vienna").TrafficEveryDay().Build();
  const auto at = [](int day, int hour) { return OleDate::FromCivil({1945, 4, day, hour})->days; };
  // Vienna's summer time of 1945 began on 2 April, skipping that night's 02:00 to 03:00, and ended on 12 April, when
  // that hour came twice. So the way passes twelve slow hours from noon on 1 April to noon on 13 April, as it would
  // without either jump, and each costs 30 minutes.
  const int32_t id = town.AttributeId(L"TravelTime");
  EXPECT_NEAR(town->values().Value(town.EdgeOf("AB"), id, {at(1, 12)}), 16'920 + 12 * 30, 1e-6);
  EXPECT_NEAR(town->values().Value(town.EdgeOf("AB"), id, {at(13, 12), TimeDirection::kBackward}), 16'920 + 12 * 30,
              1e-6);

  // Recife kept summer time in 2000 only from midnight on 8 October to midnight on 15 October, when 23:00 to midnight
  // came twice. A way of 10,415 minutes in free flow, slow from 23:00 to midnight, leaves at noon on 7 October. On a
  // clock that never jumps it would arrive at 22:50 on 14 October, before summer time ends; but the clock runs an hour
  // ahead from 8 October, so the way reaches that night's slow hour, and so the end of summer time too, which repeats
  // it. Seven slow nights cover 7 * 15 minutes in 7 hours, the two slow hours of 14 October 30 minutes, and the last
  // 20 minutes at full speed end at 00:20 on 15 October.
  std::array<double, 24> late;
  late.fill(1);
  late[23] = 0.25;
  const TestNetwork recife =
      Streets("A---B").Minutes("AB", 10'415).Traffic("AB", late).TimeZone(L"America/Recife").TrafficEveryDay().Build();
  const auto in_2000 = [](int day, int hour, int minute) {
    return OleDate::FromCivil({2000, 10, day, hour, minute})->days;
  };
  // The hour that the clock skipped came again.
  const double takes = 7.5 * 24 * 60 + 20;
  EXPECT_NEAR(recife->values().Value(recife.EdgeOf("AB"), id, {in_2000(7, 12, 0)}), takes, 1e-6);
  EXPECT_NEAR(recife->values().Value(recife.EdgeOf("AB"), id, {in_2000(15, 0, 20), TimeDirection::kBackward}), takes,
              1e-6);
}

TEST(AttributeValues, LeavingLaterNeverMeansArrivingEarlierEvenWhenScaled) {
  const TestNetwork town =
      Streets("A---B")
          .Minutes("AB", 10)
          .Traffic("AB", RushHourAtEight())
          .Adapt([](NetworkSchema& schema, Workspace&) {
            schema.attributes.push_back(
                {.name = L"Slow",
                 .units = Units::kMinutes,
                 .evaluators = {{.source = L"Streets",
                                 .evaluator = FunctionEvaluator{L"TravelTime", FunctionOperator::kMultiply, L"", 3}}}});
          })
          .Build();
  const int32_t slow = town.AttributeId(L"Slow");
  EXPECT_EQ(town->values().Value(town.EdgeOf("AB"), slow, 0, 0.5), 15);
  EXPECT_TRUE(town->values().DependsOnTime(slow, ElementType::kEdge));
  double last_arrival = 0;
  for (double minute = 0; minute < 150; minute += 0.7) {
    const double cost = town->values().Value(town.EdgeOf("AB"), slow, {Monday(7, minute)});
    EXPECT_GT(minute + cost, std::exchange(last_arrival, minute + cost));
    EXPECT_NEAR(town->values().Value(town.EdgeOf("AB"), slow, {Monday(7, minute + cost), TimeDirection::kBackward}),
                cost, 1e-5);
  }
}

TEST(AttributeValues, TurnDelaysGoByAngleHierarchyAndJunction) {
  const TestNetwork town =
      Streets(R"(
          N
          |
      W---C---E---F
          |
          S)")
          .Hierarchy("WCEF", 1)
          .Adapt([](NetworkSchema& schema, Workspace&) {
            const TurnDelayEvaluator delays{
                .rules = {{.turn = TurnCategory::kLeft, .from_level = 3, .to_level = 1, .seconds = 30},
                          {.turn = TurnCategory::kLeft, .seconds = 12},
                          {.turn = TurnCategory::kReverse, .seconds = 60},
                          {.turn = TurnCategory::kStraight, .at_intersection = true, .seconds = 6}}};
            schema.attributes[0].evaluators.push_back({.default_for = ElementType::kTurn, .evaluator = delays});
          })
          .Build();
  const auto minutes = [&](std::string_view path) {
    return town->values().Value(Turn(town->graph(), town.EdgeOf(path.substr(0, 2)), town.EdgeOf(path.substr(1))), 1);
  };
  const std::pair<const char*, double> cases[] = {{"SCW", 0.5}, {"WCN", 0.2}, {"WCS", 0},
                                                  {"WCW", 1},   {"WCE", 0.1}, {"CEF", 0}};
  for (const auto& [path, expected] : cases) EXPECT_DOUBLE_EQ(minutes(path), expected) << path;

  Adjacencies ways;
  town->CreateForwardStar()->QueryAdjacencies(town.JunctionOf('F'), town.EdgeOf("EF"), {}, ways);
  EXPECT_EQ(ways[0].turn.Id(), kImplicitTurnId);
  EXPECT_TRUE(town->HasTurns());
  EXPECT_FALSE(town->values().IsConstant(1, ElementType::kTurn, 0));
}

TEST(AttributeValues, ConstantsAreKnownByElementKind) {
  const TestNetwork town = Streets("A---B-->C").BanTurn("ABC").Build();
  const AttributeValues& values = town->values();
  const int32_t oneway = town.AttributeId(L"Oneway"), banned = town.AttributeId(L"TurnRestriction");
  EXPECT_TRUE(values.IsConstant(oneway, ElementType::kJunction, 0) && values.IsConstant(oneway, ElementType::kTurn, 0));
  EXPECT_FALSE(values.IsConstant(oneway, ElementType::kEdge, 0));
  EXPECT_FALSE(values.IsConstant(banned, ElementType::kTurn, 0) || values.IsConstant(banned, ElementType::kTurn, 1));
  EXPECT_TRUE(values.IsConstantOnImplicitTurns(banned, 0));
  EXPECT_FALSE(values.IsConstant(town.AttributeId(L"Height"), ElementType::kEdge, 0));
  EXPECT_EQ(values.TimeZoneOf(town.JunctionOf('A')), 0);
}

TEST(AttributeValues, JunctionsTakeTheTimeZoneOfTheirEdges) {
  const TestNetwork town = Streets("A---B").TimeZone(L"America/New_York").Build();
  const int32_t zone = town->values().TimeZoneOf(town.JunctionOf('B'));
  EXPECT_EQ(zone, 1);
  EXPECT_NEAR(town->values().UtcToLocal(zone, Monday(13)), Monday(8), 1e-8);
  EXPECT_NEAR(town->values().LocalToUtc(zone, Monday(8) + 182), Monday(12) + 182, 1e-8);
}

}  // namespace
}  // namespace kovu::test
