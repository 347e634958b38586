#include "examples/town/town.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/support/solving/two_timed_costs.h"
#include "tests/support/solving/two_zones.h"
#include "tests/support/streets/live_codes.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "travexor/solvers/route/errors.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

constexpr double kSecond = 1.0 / 86400;

/// The times of day, in minutes.
std::vector<double> Minutes(std::vector<double> dates) {
  for (double& date : dates) date = (date - std::floor(date)) * 1440;
  return dates;
}

Ref<NetworkDataset> Alderwick() {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  town::WriteTown(*workspace);
  const auto network =
      CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ReadFile(TRAVEXOR_TOWN_TEMPLATE));
  network->Build();
  return network;
}

/// Two stops at the ends of the western half of Main Street.
void AddMainStreetStops(RouteAnalysis& route, const NetworkDataset& town) {
  for (const double column : {0.5, 8.5}) {
    route.AddStop(MakePoint({536'000 + column * 150, 5'220'000 + 3 * 150}, town.GetSpatialReference()));
  }
}

TEST_P(RouteOnBothPaths, KeepsTheClockAcrossATimeZoneAndTheStartOfSummerTime) {
  const TestNetwork town = TwoZones();
  RouteAnalysis route(town.network(), GetParam());
  route.AddStop(town.Point("AB", 0.25));
  route.AddStop(town.Point("AB", 0.75), {{L"Attr_Minutes", 15.0}});
  route.AddStop(town.Point("BC"));

  // The clocks of both zones go forward at 01:00 UTC.
  for (const bool utc : {false, true}) {
    route->put_TimeOfDayIsUTC(utc);
    route.StartAt(Date(3, 29, utc ? 0 : 1, 30));
    ASSERT_OK(route.Solve());
    EXPECT_THAT(route.OfStops(L"ArriveTimeUTC"),
                AreNear({Date(3, 29, 0, 30), Date(3, 29, 1, 30), Date(3, 29, 2, 45)}, kSecond));
    EXPECT_THAT(route.OfStops(L"ArriveTime"),
                AreNear({Date(3, 29, 1, 30), Date(3, 29, 3, 30), Date(3, 29, 3, 45)}, kSecond));
    EXPECT_NEAR(route.OfStops(L"DepartTime")[1], Date(3, 29, 3, 45), kSecond);
    EXPECT_THAT(route.OfRoutes(L"StartTime"), AreNear({Date(3, 29, 1, 30)}, kSecond));
    EXPECT_THAT(route.OfRoutes(L"EndTimeUTC"), AreNear({Date(3, 29, 2, 45)}, kSecond));
  }

  route->put_TimeOfDayIsUTC(false);
  route.Reorder(/*preserve_first=*/false, /*preserve_last=*/true);
  EXPECT_EQ(route.Solve(), route_error::kNoValidRoute);
  EXPECT_EQ(route.CountMessages(L"different time zones"), 1);
}

TEST_P(RouteOnBothPaths, LeavesAStreetAsTheClocksGoForwardAtTheSpeedOfSummerTime) {
  // From D to A, each street 7 minutes in free flow: a tenth of the speed from 01:00 to 02:00 and half from 03:00. On
  // 29 March the clocks go from 02:00 to 03:00 at 01:00 UTC. A drive that leaves D at 00:52 reaches B just as they do,
  // one that leaves at 00:59 reaches C; the minutes add up to a moment a hair before the change, and the next street
  // goes at half the speed all the same.
  std::array<double, 24> night;
  night.fill(1);
  night[1] = 0.1;
  night[3] = 0.5;
  const TestNetwork town = Streets("A---B---C---D")
                               .Minutes("ABCD", 7)
                               .Traffic("DCBA", night)
                               .TimeZone(L"Europe/Vaduz")
                               .TrafficEveryDay()
                               .Build();
  RouteAnalysis route(town.network(), GetParam());
  Check(route->put_ImpedanceAttributeName(L"TravelTime"));
  Check(route->put_TimeOfDayIsUTC(true));
  route.AddStop(town.Point('D'));
  route.AddStop(town.Point('A'));
  for (const auto& [start, minutes] :
       {std::pair(Date(3, 28, 23, 52), 7 + 61 + 14), std::pair(Date(3, 28, 23, 59), 61 + 14 + 14)}) {
    route.StartAt(start);
    ASSERT_OK(route.Solve());
    EXPECT_NEAR(route.Total(L"TravelTime"), minutes, 1e-6);
    EXPECT_NEAR(route.OfRoutes(L"EndTimeUTC")[0], start + minutes / 1440.0, kSecond);
  }
}

TEST_P(RouteOnBothPaths, WaitsForWindowsAndCountsLateness) {
  const TestNetwork town = Streets(kHighStreet).Minutes("ABCDE", 10).Build();
  RouteAnalysis route(town.network(), GetParam());
  route->put_UseTimeWindows(true);
  route.AddStop(town.Point('A'));
  route.AddStop(town.Point('B'), {{L"TimeWindowStart", Clock(8)}, {L"Attr_Minutes", 10.0}});
  route.AddStop(town.Point('E'), {{L"TimeWindowEnd", Clock(8, 35)}});

  route.StartAt(3 + Clock(7, 40).days);
  ASSERT_OK(route.Solve());
  EXPECT_EQ(OleDate{route.OfRoutes(L"StartTime")[0]}.DayOfWeek(), 2);
  EXPECT_THAT(Minutes(route.OfStops(L"ArriveTime")), AreNear({460, 470, 520}, 1e-3));
  EXPECT_THAT(route.OfStops(L"Wait_Minutes"), AreNear({0, 10, 0}));
  EXPECT_THAT(route.OfStops(L"CumulWait_Minutes"), AreNear({0, 10, 10}));
  EXPECT_THAT(route.OfStops(L"Violation_Minutes"), AreNear({0, 0, 5}));
  EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 0, 6));
  EXPECT_THAT(route.OfRoutes(L"TotalViolation_Minutes"), AreNear({5}));
  EXPECT_NEAR(route.Total(), 60, 1e-6);
  EXPECT_EQ(route.CountMessages(L"interpreted to have the route start date"), 1);

  // Without a start time it leaves so as not to wait.
  route->put_UseStartTime(false);
  route.Edit(L"Stops", 3, {{L"TimeWindowEnd", Clock(9)}});
  ASSERT_OK(route.Solve());
  EXPECT_THAT(Minutes(route.OfStops(L"ArriveTime")), AreNear({470, 480, 520}, 1e-3));
  EXPECT_THAT(route.OfRoutes(L"TotalWait_Minutes"), ElementsAre(0));
  EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 0, 0));
  EXPECT_EQ(route.CountMessages(L"Multi-day"), 0);

  route.Edit(L"Stops", 2, {{L"Attr_Minutes", 1000.0}});
  ASSERT_OK(route.Solve());
  EXPECT_EQ(route.CountMessages(L"Multi-day route found."), 1);
}

TEST_P(RouteOnBothPaths, ReachesAStopAtTheVeryStartOrEndOfItsWindowOnTime) {
  // A leg of these minutes from 08:00 reaches its moment a hair after or before the date that names it, as the dates
  // of the start and of that moment are rounded apart; a window that ends a millisecond earlier is missed.
  constexpr double kMonday = 46027;
  const double start = kMonday + Clock(8).days;
  for (const double minutes : {2.44, 2.48, 2.8, 2.88, 2.9, 2.92, 2.96, 3.3}) {
    const TestNetwork town = Streets(kHighStreet).Minutes("AB", minutes).Build();
    RouteAnalysis route(town.network(), GetParam());
    route->put_UseTimeWindows(true);
    route.StartAt(start);
    route.AddStop(town.Point('A'));
    const double end = kMonday + (8 * 60 + minutes) / 1440;
    route.AddStop(town.Point('B'), {{L"TimeWindowEnd", OleDate{end}}});
    ASSERT_OK(route.Solve());
    EXPECT_THAT(route.OfStops(L"Violation_Minutes"), ElementsAre(0, 0)) << minutes;
    EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 0)) << minutes;

    route.Edit(L"Stops", 2, {{L"TimeWindowEnd", OleDate{end - kSecond / 1000}}});
    ASSERT_OK(route.Solve());
    EXPECT_NEAR(route.OfStops(L"Violation_Minutes")[1], 1.0 / 60'000, 1e-8) << minutes;
    EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 6)) << minutes;

    // And at the very start of a window it waits for nothing, though for a window that opens a millisecond later.
    route.Edit(L"Stops", 2, {{L"TimeWindowStart", OleDate{end}}, {L"TimeWindowEnd", Variant::Null()}});
    ASSERT_OK(route.Solve());
    EXPECT_THAT(route.OfStops(L"Wait_Minutes"), ElementsAre(0, 0)) << minutes;
    EXPECT_EQ(route.Total(), minutes);

    route.Edit(L"Stops", 2, {{L"TimeWindowStart", OleDate{end + kSecond / 1000}}});
    ASSERT_OK(route.Solve());
    EXPECT_NEAR(route.OfStops(L"Wait_Minutes")[1], 1.0 / 60'000, 1e-8) << minutes;
  }
}

void ExpectArrivalBothWays(RouteAnalysis& route, double arrival) {
  route.StartAt(arrival);
  route.Override(L"StartTimeIsArriveTime", 1);
  ASSERT_OK(route.Solve());
  EXPECT_NEAR(route.OfStops(L"ArriveTime").back(), arrival, kSecond / 100);
  EXPECT_THAT(route.OfStops(L"Status"), testing::Each(0));
  EXPECT_TRUE(Get(route.settings<IRZRouteSolver>(), &IRZRouteSolver::get_UseStartTime));

  route.StartAt(route.OfRoutes(L"StartTime")[0]);
  route.Override(L"StartTimeIsArriveTime", 0);
  ASSERT_OK(route.Solve());
  EXPECT_NEAR(route.OfStops(L"ArriveTime").back(), arrival, kSecond / 100);
}

TEST_P(RouteOnBothPaths, ArrivesByATimeAndAgainWhenItLeavesAtTheTimeFound) {
  const TestNetwork town = TwoZones();
  RouteAnalysis route(town.network(), GetParam());
  route.AddStop(town.Point("AB", 1 / 7.0), {{L"Attr_Minutes", 0.1}});
  route.AddStop(town.Point("AB", 1 / 3.0), {{L"Attr_Minutes", 2.7}});
  route.AddStop(town.Point("BC", 1 / 9.0));
  ExpectArrivalBothWays(route, Date(3, 29, 2, 30));
}

TEST(RouteInTraffic, ArrivesByATimeAsTheRushHourSetsIn) {
  const Ref<NetworkDataset> town = Alderwick();
  RouteAnalysis route(town);
  AddMainStreetStops(route, *town);
  for (const int hour : {7, 8, 9}) ExpectArrivalBothWays(route, Date(1, 5, hour, 1));
}

TEST_P(RouteOnBothPaths, LeavesMainStreetInTheRushHour) {
  const Ref<NetworkDataset> town = Alderwick();
  RouteAnalysis route(town, GetParam());
  route->put_UseHierarchy(false);
  route.Accumulate({L"Meters"});
  AddMainStreetStops(route, *town);
  const auto drive_at = [&](int hour) {
    route.StartAt(Date(1, 5, hour, 10));
    EXPECT_OK(route.Solve());
    return std::pair(route.Total(L"TravelTime"), route.Total(L"Meters"));
  };
  const auto [night_minutes, night_meters] = drive_at(3);
  const auto [rush_minutes, rush_meters] = drive_at(8);
  EXPECT_LT(night_meters, 1250);
  EXPECT_GT(rush_meters, 1450);
  EXPECT_GT(rush_minutes, night_minutes);
}

TEST_P(RouteOnBothPaths, MeetsTheTrafficOfTheTimeAtWhichItLeavesEachStop) {
  std::array<double, 24> speeds;
  speeds.fill(1);
  speeds[8] = 0.25;
  const TestNetwork town = Streets(kHighStreet).Traffic("ABCDE", speeds).Build();
  RouteAnalysis route(town.network(), GetParam());
  route->put_ImpedanceAttributeName(L"TravelTime");
  route->put_UseTimeWindows(true);
  route.StartAt(Date(1, 5, 7));
  route.AddStop(town.Point('A'), {{L"Attr_TravelTime", 40.0}});
  route.AddStop(town.Point('B'), {{L"TimeWindowStart", Clock(8, 30)}});
  route.AddStop(town.Point('C'), {{L"Attr_TravelTime", 30.0}});
  route.AddStop(town.Point('D'));
  ASSERT_OK(route.Solve());
  EXPECT_THAT(Minutes(route.OfStops(L"ArriveTime")), AreNear({420, 461, 514, 545}, 1e-3));
  EXPECT_NEAR(route.Total(L"TravelTime"), 125, 1e-4);
}

/// Ten minutes a street, at a quarter of the speed from 08:00 to 09:00.
TestNetwork SlowFromEightToNine() {
  std::array<double, 24> speeds;
  speeds.fill(1);
  speeds[8] = 0.25;
  return Streets("A---B---C").Minutes("ABC", 10).Traffic("ABC", speeds).Build();
}

TEST_P(RouteOnBothPaths, KeepsOneClockForStopsAndTotalsWhereWindowsChooseTheStart) {
  const TestNetwork town = SlowFromEightToNine();
  // Without a start time, the windows put the start at 08:10. The classic search prices the route without traffic;
  // the engine drives it in traffic from then: 40 minutes to B, and from 08:55 a quarter of the way to C slowly.
  const bool engine = GetParam() == SolvePath::kEngine;
  const std::vector<double> arrivals = engine ? std::vector{490.0, 530.0, 548.75} : std::vector{490.0, 500.0, 515.0};
  const std::vector<double> cumuls = engine ? std::vector{0.0, 45.0, 58.75} : std::vector{0.0, 15.0, 25.0};
  for (const bool end_window : {false, true}) {
    SCOPED_TRACE(end_window ? "with an end window at C" : "with no end window");
    RouteAnalysis route(town.network(), GetParam());
    route->put_ImpedanceAttributeName(L"TravelTime");
    route->put_UseTimeWindows(true);
    route.AddStop(town.Point('A'));
    route.AddStop(town.Point('B'), {{L"TimeWindowStart", Date(1, 5, 8, 20)}, {L"Attr_TravelTime", 5.0}});
    if (end_window) {
      route.AddStop(town.Point('C'), {{L"TimeWindowEnd", Date(1, 5, 9, 30)}});
    } else {
      route.AddStop(town.Point('C'));
    }
    ASSERT_OK(route.Solve());
    EXPECT_THAT(Minutes(route.OfStops(L"ArriveTime")), AreNear(arrivals, 1e-3));
    EXPECT_THAT(route.OfStops(L"Cumul_TravelTime"), AreNear(cumuls, 1e-4));
    EXPECT_NEAR(route.Total(L"TravelTime"), cumuls.back(), 1e-4);
    EXPECT_NEAR((route.OfRoutes(L"EndTime")[0] - route.OfRoutes(L"StartTime")[0]) * 1440, cumuls.back(), 1e-3);
    EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 0, 0));
  }
}

TEST(RouteInTraffic, ArrivesByATimeWhereTheLegsBeforeTheLastMeetTraffic) {
  const TestNetwork town = SlowFromEightToNine();
  RouteAnalysis route(town.network());
  route->put_ImpedanceAttributeName(L"TravelTime");
  route.AddStop(town.Point('A'));
  route.AddStop(town.Point('B'), {{L"Attr_TravelTime", 5.0}});
  route.AddStop(town.Point('C'));
  route.StartAt(Date(1, 5, 9, 10));
  route.Override(L"StartTimeIsArriveTime", 1);
  // Ten minutes from B at 09:00 arrive by 09:10, and the service at B before them takes five: from A, in the slow
  // hour, that is 40 minutes from 08:15.
  ASSERT_OK(route.Solve());
  EXPECT_THAT(Minutes(route.OfStops(L"ArriveTime")), AreNear({495, 535, 550}, 1e-3));
  EXPECT_THAT(Minutes(route.OfStops(L"DepartTime")), AreNear({495, 540, 550}, 1e-3));
  EXPECT_THAT(route.OfStops(L"Cumul_TravelTime"), AreNear({0, 45, 55}, 1e-4));
  EXPECT_THAT(route.OfStops(L"Violation_TravelTime"), AreNear({0, 0, 0}, 1e-6));
  EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 0, 0));
  EXPECT_NEAR(route.Total(L"TravelTime"), 55, 1e-4);
  EXPECT_NEAR((route.OfRoutes(L"EndTime")[0] - route.OfRoutes(L"StartTime")[0]) * 1440, 55, 1e-3);
}

// AB, 100 m, carries the code 105+00001 of a live table: 6 km/h, a minute for AB, from 08:00, and standing still from
// 08:15 to 08:30. Arriving at B by 08:20 means arriving before the standstill, and so leaving A by 08:14 and waiting at
// B from 08:15. The classic search meets an arrival by a time without traffic, and leaves at 08:19. A touch slower, AB
// takes 0.3 ms more than a minute: the latest start is then no whole millisecond, and a route that left after it would
// wait out the standstill.
TEST_P(RouteOnBothPaths, ArrivesByATimeInAStandstillWhenItLeavesBeforeIt) {
  for (const double speed : {6.0, 6 / 1.000005}) {
    SCOPED_TRACE(speed);
    const TemporaryFolder folder;
    const TestNetwork town = StreetThatStandsStill(folder.path(), Date(1, 5, 8), speed);

    RouteAnalysis route(town.network(), GetParam());
    route->put_ImpedanceAttributeName(L"TravelTime");
    route.AddStops(town, "AB");
    route.StartAt(Date(1, 5, 8, 20));
    route.Override(L"StartTimeIsArriveTime", 1);
    ASSERT_OK(route.Solve());
    const bool engine = GetParam() == SolvePath::kEngine;
    const double drive = engine ? 6 / static_cast<float>(speed) / 1440 : 1.0 / 1440;
    const double arrival = engine ? Date(1, 5, 8, 15) : Date(1, 5, 8, 20);
    // The schedule keeps whole milliseconds; it may leave up to one before the latest start, never after it.
    const double start = route.OfRoutes(L"StartTime").at(0);
    EXPECT_LE(start, arrival - drive + 1e-10);
    EXPECT_GT(start, arrival - drive - 1.0 / 86'400'000);
    EXPECT_THAT(route.OfStops(L"ArriveTime"), AreNear({start, start + drive}, 1e-10));
    EXPECT_THAT(route.OfRoutes(L"EndTime"), AreNear({Date(1, 5, 8, 20)}, 1e-9));
    EXPECT_NEAR(route.Total(L"TravelTime"), (Date(1, 5, 8, 20) - arrival + drive) * 1440, 1e-4);
    EXPECT_THAT(route.OfRoutes(L"TotalWait_TravelTime"), AreNear({(Date(1, 5, 8, 20) - arrival) * 1440}, 1e-4));
    EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 0));
  }
}

// There and back, by 08:25: BA has no live code and takes a minute, so the route must reach B by 08:24, which AB does
// only before its standstill. It leaves A by the latest start of the test above, turns at B as it arrives, and waits
// at A until 08:25.
TEST(RouteInTraffic, ArrivesByATimeWhereALegBeforeTheLastMeetsAStandstill) {
  for (const double speed : {6.0, 6 / 1.000005}) {
    SCOPED_TRACE(speed);
    const TemporaryFolder folder;
    const TestNetwork town = StreetThatStandsStill(folder.path(), Date(1, 5, 8), speed);
    RouteAnalysis route(town.network());
    route->put_ImpedanceAttributeName(L"TravelTime");
    route.AddStops(town, "ABA");
    route.StartAt(Date(1, 5, 8, 25));
    route.Override(L"StartTimeIsArriveTime", 1);
    ASSERT_OK(route.Solve());
    const double drive = 6 / static_cast<float>(speed) / 1440;
    const double latest = Date(1, 5, 8, 15) - drive;
    const double start = route.OfRoutes(L"StartTime").at(0);
    EXPECT_LE(start, latest + 1e-10);
    EXPECT_GT(start, latest - 1.0 / 86'400'000);
    EXPECT_THAT(route.OfStops(L"ArriveTime"), AreNear({start, start + drive, start + drive + 1.0 / 1440}, 1e-9));
    EXPECT_THAT(route.OfRoutes(L"EndTime"), AreNear({Date(1, 5, 8, 25)}, 1e-9));
    EXPECT_THAT(route.OfStops(L"Wait_TravelTime"), AreNear({0, 0, (latest - start) * 1440 + 9}, 1e-4));
    EXPECT_THAT(route.OfStops(L"Cumul_TravelTime"),
                AreNear({0, drive * 1440, (Date(1, 5, 8, 25) - start) * 1440}, 1e-4));
    EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 0, 0));
  }
}

// Around the legs above, by 08:26: from B the route must reach A by the latest start there, less the service at A. A
// millisecond-rounded start that came from the first departure alone could leave the first leg in time and still
// bring AB to its standstill a hair late; a service of half a millisecond moves the first departure to the other side
// of its rounding.
TEST(RouteInTraffic, ArrivesByATimeWhereAMiddleLegMeetsAStandstill) {
  const double speed = 6 / 1.000005;
  const double drive = 6 / static_cast<float>(speed) / 1440;
  for (const double service : {0.0, 0.5 / 60'000}) {
    SCOPED_TRACE(service);
    const TemporaryFolder folder;
    const TestNetwork town = StreetThatStandsStill(folder.path(), Date(1, 5, 8), speed);
    RouteAnalysis route(town.network());
    route->put_ImpedanceAttributeName(L"TravelTime");
    route.AddStop(town.Point('B'));
    route.AddStop(town.Point('A'), {{L"Attr_TravelTime", service}});
    route.AddStop(town.Point('B'));
    route.AddStop(town.Point('A'));
    route.StartAt(Date(1, 5, 8, 26));
    route.Override(L"StartTimeIsArriveTime", 1);
    ASSERT_OK(route.Solve());
    const double minute = 1.0 / 1440;
    const double latest = Date(1, 5, 8, 15) - drive - service * minute - minute;
    const double start = route.OfRoutes(L"StartTime").at(0);
    EXPECT_LE(start, latest + 1e-10);
    EXPECT_GT(start, latest - 1.0 / 86'400'000);
    const double at_b = start + minute + service * minute + drive;
    EXPECT_THAT(route.OfStops(L"ArriveTime"), AreNear({start, start + minute, at_b, at_b + minute}, 1e-9));
    EXPECT_THAT(route.OfRoutes(L"EndTime"), AreNear({Date(1, 5, 8, 26)}, 1e-9));
    EXPECT_THAT(route.OfStops(L"Cumul_TravelTime"),
                AreNear({0, 1 + service, (at_b - start) * 1440, (Date(1, 5, 8, 26) - start) * 1440}, 1e-4));
    EXPECT_THAT(route.OfStops(L"Wait_TravelTime"), AreNear({0, 0, 0, (latest - start) * 1440 + 10}, 1e-4));
    EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 0, 0, 0));
  }
}

// Ten minutes a street, at a quarter of the speed from 23:00 on weekdays, in Vaduz. By 00:10 on Saturday, ten minutes
// from B at midnight arrive on time, after five minutes of service at B; before them, in Friday's slow hour, A to B
// takes 40 minutes from 23:15. Whether the arrival is told in UTC or at the stop, the legs meet the same traffic.
TEST(RouteInTraffic, ArrivesByATimeAfterMidnightThroughTheTrafficOfTheDayBefore) {
  std::array<double, 24> late;
  late.fill(1);
  late[23] = 0.25;
  const TestNetwork town =
      Streets("A---B---C").Minutes("ABC", 10).Traffic("ABC", late).TimeZone(L"Europe/Vaduz").Build();
  for (const bool utc : {false, true}) {
    SCOPED_TRACE(utc ? "in UTC" : "at the stop");
    RouteAnalysis route(town.network());
    route->put_ImpedanceAttributeName(L"TravelTime");
    route->put_TimeOfDayIsUTC(utc);
    Check(route.settings<IRZTimeAwareSolverSettings>()->put_InputDateTimeFieldsAreUTC(utc));
    route.AddStop(town.Point('A'));
    route.AddStop(town.Point('B'), {{L"Attr_TravelTime", 5.0}});
    route.AddStop(town.Point('C'));
    route.StartAt(utc ? Date(1, 9, 23, 10) : Date(1, 10, 0, 10));
    route.Override(L"StartTimeIsArriveTime", 1);
    ASSERT_OK(route.Solve());
    EXPECT_THAT(route.OfStops(L"ArriveTime"),
                AreNear({Date(1, 9, 23, 15), Date(1, 9, 23, 55), Date(1, 10, 0, 10)}, kSecond / 100));
    EXPECT_THAT(route.OfStops(L"ArriveTimeUTC"),
                AreNear({Date(1, 9, 22, 15), Date(1, 9, 22, 55), Date(1, 9, 23, 10)}, kSecond / 100));
    EXPECT_THAT(route.OfStops(L"Cumul_TravelTime"), AreNear({0, 45, 55}, 1e-4));
    EXPECT_THAT(route.OfStops(L"Status"), ElementsAre(0, 0, 0));
    EXPECT_EQ(route.CountMessages(L"Multi-day route found."), 1);
  }
}

TEST(RouteInTraffic, SearchesLegsOnceWhereTheImpedanceKeepsNoTime) {
  // The windows choose the start. Minutes cost the same then, so the legs are not searched again; TravelTime may not.
  const TestNetwork town = SlowFromEightToNine();
  const auto searches = [&](const wchar_t* impedance, bool windows) {
    RouteAnalysis route(town.network());
    route->put_ImpedanceAttributeName(impedance);
    route->put_UseHierarchy(false);
    route->put_UseTimeWindows(windows);
    route.Override(L"ReturnPerformanceMetrics", 1);
    route.AddStop(town.Point('A'));
    route.AddStop(town.Point('B'), {{L"TimeWindowStart", Date(1, 5, 8, 20)}});
    route.AddStop(town.Point('C'));
    EXPECT_OK(route.Solve());
    return route.Metric(L"NetworkAdjacencyQueries");
  };
  EXPECT_GT(searches(L"Minutes", false), 0);
  EXPECT_EQ(searches(L"Minutes", true), searches(L"Minutes", false));
  EXPECT_GT(searches(L"TravelTime", true), searches(L"TravelTime", false));
}

TEST_P(RouteOnBothPaths, AccumulatesTwoCostsThatDependOnTimeByTheClockOfTheImpedance) {
  for (const TimedDrive& drive : TimedDrives()) {
    const TestNetwork town = TwoTimedCosts(drive);
    for (const auto& [impedance, arrive, travel_time, slow] : kTwoTimedCostsTotals) {
      // The classic search meets an arrival by a time with time windows alone, and no start time for the traffic.
      if (arrive && GetParam() == SolvePath::kClassic) continue;
      SCOPED_TRACE(testing::Message() << drive.name << ", " << ToUtf8(impedance)
                                      << (arrive ? ", arriving" : ", leaving"));
      RouteAnalysis route(town.network(), GetParam());
      route->put_ImpedanceAttributeName(impedance);
      route.Accumulate({L"TravelTime", L"Slow", L"Minutes"});
      route->put_CreateTraversalResult(true);
      route.AddStop(town.Point('A'));
      route.AddStop(town.Point('C'));
      route.StartAt(arrive ? drive.arrive : drive.leave);
      route.Override(L"StartTimeIsArriveTime", arrive ? 1 : 0);
      ASSERT_OK(route.Solve());
      EXPECT_NEAR(route.Total(L"TravelTime"), travel_time, 1e-6);
      EXPECT_NEAR(route.Total(L"Slow"), slow, 1e-6);
      EXPECT_NEAR(route.Total(L"Minutes"), 20, 1e-6);
    }
  }
}

TEST_P(RouteOnBothPaths, AWindowDecidesTheSideOfAStopThatAllowsNoUTurn) {
  const TestNetwork town = Streets(kTwoBlocks).NoUTurns().Build();
  RouteAnalysis route(town.network(), GetParam());
  route->put_UseTimeWindows(true);
  route.StartAt(Clock(8).days);
  route.AddStop(town.Point('A'));
  route.AddStop(town.Point("BC", 0.25, 5), {{L"CurbApproach", 3}, {L"TimeWindowEnd", Clock(9)}});
  route.AddStop(town.Point("AB", 0.9, 5));
  route.Add(L"Barriers", town.Point("BE"), {{L"BarrierType", 2}, {L"Attr_Minutes", 2.0}});

  // From C it takes 4.75 minutes to the stop and 0.35 on; from B, 1.25 and 5.65.
  ASSERT_OK(route.Solve());
  EXPECT_NEAR(route.Total(), 5.1, 1e-6);
  route.Edit(L"Stops", 2, {{L"TimeWindowEnd", Clock(8, 2)}});
  ASSERT_OK(route.Solve());
  EXPECT_NEAR(route.Total(), 6.9, 1e-6);
  EXPECT_THAT(route.OfRoutes(L"TotalViolation_Minutes"), ElementsAre(0));
}

TEST(RouteTimes, RoutesMayHaveStartsAndRowsOfTheirOwn) {
  const TestNetwork town = Streets(kHighStreet).Build();
  RouteAnalysis route(town.network());
  route.StartAt(Date(1, 5, 8));
  route->AddRouteStartTime(L"Late", Date(1, 5, 15), 7);
  route->AddRouteStartTime(L"Parked", Date(1, 5, 9), 4);
  route.AddStops(town, "AC", L"late");
  route.AddStops(town, "B", L"parked");
  ASSERT_OK(route.Solve());
  EXPECT_THAT(route.OfRoutes(L"ObjectID"), ElementsAre(4, 7));
  EXPECT_THAT(route.OfRoutes(L"StopCount"), ElementsAre(1, 2));
  EXPECT_THAT(route.OfRoutes(L"EndTime"), AreNear({Date(1, 5, 9), Date(1, 5, 15, 2)}, kSecond));
  EXPECT_EQ(town.LettersOn(*route.Line(1)), "ABC");
}

}  // namespace
}  // namespace kovu::test
