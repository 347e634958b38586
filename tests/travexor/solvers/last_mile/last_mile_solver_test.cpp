// Last-mile solves on drawn streets whose blocks take a minute each, so that the time between two places is the number
// of blocks between them.

#include <atomic>
#include <cmath>
#include <functional>
#include <map>

#include "platform/framework/json_serialize.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/geometry.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/solving/routing_result.h"
#include "tests/support/solving/transit.h"
#include "tests/support/solving/two_zones.h"
#include "tests/support/solving/unwritable_search_logs.h"
#include "travexor/context/class_table.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/vrp_result.h"
#include "travexor/schema/class_names.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/vrp/messages.h"
#include "travexor/solvers/last_mile/last_mile_solver.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

constexpr std::string_view kStreet = "A---B---C---D---E---F---G";

const TestNetwork& Town() {
  static const TestNetwork town = Streets(kStreet).TimeZone(L"Europe/Vaduz").Build();
  return town;
}

double Blocks(char from, char to) { return std::abs(from - to); }

/// A point that no street comes near.
Ref<Geometry> OffTheMap() { return MakePoint({1e6, 1e6}, Town().Point('A')->GetSpatialReference()); }

class LastMile : public Analysis {
 public:
  /// Orders at the letters, depots at the depot letters; the routes are added by the test.
  LastMile(std::string_view orders, std::string_view depots, const TestNetwork& town = Town())
      : Analysis(town.network(), Make<RZLastMileDeliverySolver>()) {
    for (const char letter : depots) AddPlace(L"Depots", town, town.At(letter), {{L"Name", Name(letter)}});
    for (const char letter : orders) AddPlace(L"Orders", town, town.At(letter), {{L"Name", Name(letter)}});
    Check(solver()->put_EarliestRouteStartDate(Variant(OleDate{std::floor(Date(5, 4, 0))})));
    Check(solver()->put_EarliestRouteStartTime(Variant(Clock(8))));
    Check(solver()->put_MaxRouteTotalTime(480.0));
  }

  static std::wstring Name(char letter) { return std::wstring(1, letter); }

  /// One van from the depot at A, whose routes are drawn along the streets with their measures.
  void AddVanAlongTheStreets() {
    AddRoute(L"Van", 'A');
    Check(solver()->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
  }

  RZLastMileDeliverySolver* solver() const { return settings<RZLastMileDeliverySolver>(); }

  int32_t AddRoute(std::wstring_view name, char depot, Values values = {}) {
    const int32_t id = Add(L"Routes", nullptr, values);
    Edit(L"Routes", id,
         {{L"Name", std::wstring(name)}, {L"StartDepotName", Name(depot)}, {L"EndDepotName", Name(depot)}});
    return id;
  }

  /// The order names of a route by their sequence.
  std::wstring Visits(std::wstring_view route) const {
    std::vector<std::pair<int32_t, std::wstring>> visits;
    for (const Ref<Row>& row : Rows(L"Orders")) {
      if (row->Text(row->FindField(L"RouteName")) == route) {
        visits.emplace_back(row->Int(row->FindField(L"Sequence")), row->Text(row->FindField(L"Name")));
      }
    }
    std::ranges::sort(visits);
    std::wstring text;
    for (const auto& visit : visits) text += visit.second;
    return text;
  }
};

/// A zone "Near" around the street from A to `last`, 50 m to spare.
void AddZoneNear(LastMile& lmd, char last) {
  const Vertex a = Town().Point('A')->Position();
  const Vertex end = Town().Point(last)->Position();
  constexpr double kMargin = 50;
  lmd.Add(L"Zones",
          MakePolygon({{a.x - kMargin, a.y - kMargin},
                       {end.x + kMargin, a.y - kMargin},
                       {end.x + kMargin, a.y + kMargin},
                       {a.x - kMargin, a.y + kMargin},
                       {a.x - kMargin, a.y - kMargin}},
                      Town().Point('A')->GetSpatialReference())
              .get(),
          {{L"Name", std::wstring(L"Near")}});
}

TEST(LastMileSolver, DrivesOutAndBackAlongAStreet) {
  LastMile lmd("BCDE", "A");
  lmd.AddRoute(L"Van", 'A');
  ASSERT_OK(lmd.Solve());
  EXPECT_FALSE(lmd.partial());
  const std::wstring visits = lmd.Visits(L"Van");
  EXPECT_TRUE(visits == L"BCDE" || visits == L"EDCB") << ToUtf8(visits);
  EXPECT_THAT(lmd.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({8}));
  EXPECT_THAT(lmd.Column<int32_t>(L"Routes", L"OrderCount"), ElementsAre(4));
  EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"Sequence"), UnorderedElementsAre(1, 2, 3, 4));
  EXPECT_THAT(lmd.Column<int32_t>(L"DepotVisits", L"Sequence"), ElementsAre(0, 5));
  EXPECT_THAT(lmd.Column<int32_t>(L"DepotVisits", L"VisitType"), ElementsAre(1, 2));
  // Every leg is as long as the blocks between its ends.
  for (const Ref<Row>& row : lmd.Rows(L"Orders")) {
    const char letter = static_cast<char>(row->Text(row->FindField(L"Name"))[0]);
    const int sequence = row->Int(row->FindField(L"Sequence"));
    const char previous = sequence == 1 ? 'A' : static_cast<char>(visits[static_cast<size_t>(sequence - 2)]);
    EXPECT_NEAR(row->Double(row->FindField(L"FromPrevTravelTime")), Blocks(previous, letter), 1e-6);
  }
}

TEST(LastMileSolver, ReachesAnOrderAtTheVeryMomentOfItsWindowOnTimeAndTakesTimesToTheSecond) {
  // B is a block from A: a van that leaves at 08:00 is there at 08:01, which its window's dates name as a day's
  // fraction that differs from the start's plus a minute in the last places.
  constexpr double kSecond = 1.0 / 86400;
  const double arrival = Date(5, 4, 8, 1);
  for (const auto& [end, violation] : std::vector<std::pair<double, double>>{
           {arrival, 0}, {arrival - 0.4 * kSecond, 0}, {arrival - kSecond, 1.0 / 60}}) {
    LastMile lmd("B", "A");
    lmd.AddRoute(L"Van", 'A');
    // A window of no length, at the arrival or before it.
    lmd.Edit(L"Orders", 1, {{L"TimeWindowStart", OleDate{end}}, {L"TimeWindowEnd", OleDate{end}}});
    ASSERT_OK(lmd.Solve());
    EXPECT_THAT(lmd.Column<double>(L"Orders", L"WaitTime"), ElementsAre(0)) << violation;
    EXPECT_THAT(lmd.Column<double>(L"Orders", L"ViolationTime"), AreNear({violation}, 1e-12)) << violation;
    EXPECT_THAT(lmd.Column<double>(L"Routes", L"TotalViolationTime"), AreNear({violation}, 1e-12)) << violation;
  }
}

TEST(LastMileSolver, StartsAsLateAsItsFlexibilityAllowsToTheSecond) {
  // A van may leave up to these minutes after 08:00, a block from its only order, whose window opens just as late.
  for (const double flexibility : {1.0, 5.0, 15.0, 60.0}) {
    LastMile lmd("B", "A");
    lmd.AddRoute(L"Van", 'A', {{L"StartFlexibility", flexibility}});
    const double opens = Date(5, 4, 8, 1) + flexibility / 1440;
    lmd.Edit(L"Orders", 1, {{L"TimeWindowStart", OleDate{opens}}, {L"TimeWindowEnd", OleDate{opens}}});
    ASSERT_OK(lmd.Solve());
    EXPECT_THAT(lmd.Column<double>(L"Orders", L"WaitTime"), ElementsAre(0)) << flexibility;
    EXPECT_THAT(lmd.Column<double>(L"Routes", L"TotalWaitTime"), ElementsAre(0)) << flexibility;
  }
}

TEST(LastMileSolver, TellsOnceOfSearchLogsThatItsCostMatrixCannotWrite) {
  const UnwritableSearchLogs logs;
  LastMile lmd("BCDE", "A");
  lmd.UsePath(SolvePath::kClassic);
  lmd.AddRoute(L"Van", 'A');
  ASSERT_OK(lmd.Solve());
  EXPECT_THAT(lmd.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({8}));
  EXPECT_EQ(lmd.CountMessages(logs.Warning()), 1);
}

// The engine's four threads share one search, so that it does not go on with fewer: the solve says that one could
// not start, where it said that memory ran out.
TEST(LastMileSolver, SaysWhereTheEngineCannotStartAThreadForItsSearch) {
  LastMile lmd("BCDE", "A");
  lmd.AddRoute(L"Van", 'A');
  const NoNewThreads no_threads;
  const Outcome outcome = OutcomeOf([&] { return lmd.Solve(); });
  EXPECT_EQ(outcome.code, E_OUTOFMEMORY);
  EXPECT_EQ(outcome.description, ToUtf8(Message::VrpThreadNotStarted.text));
}

TEST(LastMileSolver, APointBarrierAddsItsTimeInTheAnalysissUnitsEachTimeARoutePassesIt) {
  // Two blocks out and two back, past the barrier halfway along AB both ways.
  for (const auto& [units, minutes] : {std::pair(Units::kMinutes, 1.0), std::pair(Units::kHours, 60.0)}) {
    SCOPED_TRACE(minutes);
    LastMile lmd("C", "A");
    Check(lmd.solver()->put_TimeUnits(units));
    Check(lmd.solver()->put_MaxRouteTotalTime(480.0 / minutes));
    lmd.AddRoute(L"Van", 'A');
    lmd.Add(L"Barriers", Town().Point("AB"), {{L"BarrierType", 2}, {L"Additional_Time", 2.5 / minutes}});
    ASSERT_OK(lmd.Solve());
    EXPECT_THAT(lmd.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({9 / minutes}));
  }
}

TEST(LastMileSolver, APointBarrierThatIsNotLocatedOffTheNetworkOrForStopsFailsTheSolveNamingIt) {
  LastMile lmd("C", "A");
  lmd.AddRoute(L"Van", 'A');
  // Either side, one side, or none said.
  for (const Variant& curb : {Variant(0), Variant(1), Variant(2), Variant::Null()}) {
    lmd.Add(L"Barriers", Town().Point("EF"), {{L"CurbApproach", curb}});
  }
  ASSERT_OK(lmd.Solve());
  EXPECT_THAT(lmd.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({4}));

  lmd.Add(L"Barriers", Town().Point("DE"), {{L"CurbApproach", 3}});
  // The street that it was put on is gone, and it may not be moved.
  lmd.Edit(L"Barriers", lmd.Add(L"Barriers", Town().Point("DE")), {{L"SourceOID", 999}});
  Require<IRZLocatorDefinition>(Get(lmd.context(), &IRZContext::get_Locator))->put_AllowAutoRelocate(false);
  EXPECT_EQ(lmd.Solve(), solver_error::kInvalidInputRows);
  EXPECT_EQ(lmd.CountMessages(L"Barriers (ObjectID = 5) has an invalid CurbApproach value."), 1);
  EXPECT_EQ(lmd.CountMessages(L"Barriers (ObjectID = 6) location does not have a corresponding network element.  "
                              L"The network dataset needs to be rebuilt."),
            1);
  EXPECT_EQ(lmd.CountMessages(L"Barriers (ObjectID = "), 2);
  EXPECT_EQ(lmd.CountMessages(L"corresponding network element"), 1) << "told once, by the delivery's own check";
  EXPECT_EQ(lmd.Column<int32_t>(L"Barriers", L"Status").back(),
            static_cast<int32_t>(LocationStatus::kElementNotLocated));

  lmd.table(L"Barriers")->DeleteRows({.where = L"ObjectID > 4"});
  lmd.AddUnlocated(L"Barriers", nullptr);
  // Each of its faults is told.
  lmd.AddUnlocated(L"Barriers", nullptr, {{L"CurbApproach", 3}});
  EXPECT_EQ(lmd.Solve(), solver_error::kInvalidInputRows);
  EXPECT_EQ(lmd.CountMessages(L"Barriers (ObjectID = 7) is unlocated."), 1);
  EXPECT_EQ(lmd.CountMessages(L"Barriers (ObjectID = 8) is unlocated."), 1);
  EXPECT_EQ(lmd.CountMessages(L"Barriers (ObjectID = 8) has an invalid CurbApproach value."), 1);
  EXPECT_EQ(lmd.CountMessages(L"is unlocated."), 2) << "told once each, by the delivery's own check";
  EXPECT_EQ(lmd.Column<int32_t>(L"Barriers", L"Status").back(), static_cast<int32_t>(LocationStatus::kNotLocated));
}

TEST(LastMileSolver, ADepotThatForbidsUTurnsOrHasACurbApproachOutOfRangeFailsTheSolveNamingIt) {
  LastMile lmd("C", "A");
  lmd.AddRoute(L"Van", 'A');
  for (const Variant& curb : {Variant(0), Variant(1), Variant(2), Variant::Null()}) {
    lmd.Edit(L"Depots", 1, {{L"CurbApproach", curb}});
    ASSERT_OK(lmd.Solve());
    EXPECT_THAT(lmd.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({4}));
  }

  // The Status of a depot is left as it was.
  for (const int32_t curb : {3, 4, -1}) {
    const std::wstring_view warning = curb == 3 ? L"Depots (Name = \"A\") has a CurbApproach value of NoUTurn."
                                                : L"Depots (Name = \"A\") has an invalid CurbApproach value.";
    lmd.Edit(L"Depots", 1, {{L"CurbApproach", curb}});
    EXPECT_EQ(lmd.Solve(), solver_error::kInvalidInputRows) << curb;
    EXPECT_EQ(lmd.CountMessages(warning), 1) << curb;
    EXPECT_EQ(lmd.CountMessages(L"Depots (Name = \"A\")"), 1) << curb;
    // The van that names it is not told that the depot is unknown.
    EXPECT_EQ(lmd.CountMessages(L"Routes (Name = \"Van\")"), 0) << curb;
    EXPECT_THAT(lmd.Column<int32_t>(L"Depots", L"Status"), ElementsAre(0));
  }
}

// A depot is drawn, and placed by the engine, at its point: one without fails the solve though it has a place.
TEST(LastMileSolver, ADepotWithoutAPointFailsTheSolve) {
  LastMile lmd("C", "A");
  lmd.AddRoute(L"Van", 'A');
  // A new shape clears the place, which is then given back.
  const Ref<Row> depot = lmd.table(L"Depots")->GetRow(1);
  const Variant source = depot->Value(L"SourceID"), oid = depot->Value(L"SourceOID"), along = depot->Value(L"PosAlong");
  depot->SetShape(nullptr);
  depot->Store();
  lmd.Edit(L"Depots", 1, {{L"SourceID", source}, {L"SourceOID", oid}, {L"PosAlong", along}, {L"SideOfEdge", 1}});
  EXPECT_EQ(lmd.Solve(), solver_error::kInvalidInputRows);
  EXPECT_EQ(lmd.CountMessages(L"Depots (Name = \"A\") has an empty geometry."), 1);
  EXPECT_EQ(lmd.CountMessages(L"Depots (Name = \"A\")"), 1);
  EXPECT_EQ(lmd.CountMessages(L"Routes (Name = \"Van\")"), 0);
  EXPECT_THAT(lmd.Column<int32_t>(L"Depots", L"Status"), ElementsAre(0));
}

// A route that names a depot without a place would start or end nowhere; where invalid locations are ignored, an
// order without a place is left out, but a depot without one is refused, named by a route or not.
TEST(LastMileSolver, ADepotWithoutAPlaceFailsTheSolveEvenWhereInvalidLocationsAreIgnored) {
  for (const int named_ends : {0, 1, 2}) {
    SCOPED_TRACE(named_ends);
    LastMile lmd("C", "A");
    const int32_t van = lmd.AddRoute(L"Van", 'A');
    if (named_ends >= 1) lmd.Edit(L"Routes", van, {{L"EndDepotName", L"Yard"}});
    if (named_ends == 2) lmd.Edit(L"Routes", van, {{L"StartDepotName", L"Yard"}});
    lmd.settings()->put_IgnoreInvalidLocations(true);
    lmd.AddUnlocated(L"Depots", nullptr, {{L"Name", L"Yard"}});
    EXPECT_EQ(lmd.Solve(), solver_error::kInvalidInputRows);
    EXPECT_EQ(lmd.CountMessages(L"Depots (Name = \"Yard\") is unlocated."), 1);
    EXPECT_EQ(lmd.CountMessages(L"Routes (Name = \"Van\")"), 0);
    EXPECT_THAT(lmd.Column<int32_t>(L"Depots", L"Status"),
                ElementsAre(0, static_cast<int32_t>(LocationStatus::kNotLocated)));
  }
}

// A depot or an order on a street that a barrier closes is told of as one that cannot be travelled, with its status,
// rather than left to the cost matrix, which cannot reach it: the order is left out where invalid locations are
// ignored, else it fails the solve; the depot fails it in either case.
TEST(LastMileSolver, ADepotOrAnOrderOnAStreetThatCannotBeTravelledIsToldOfByItsStatus) {
  for (const bool ignore : {true, false}) {
    SCOPED_TRACE(ignore ? "ignored" : "not ignored");
    LastMile lmd("C", "A");
    lmd.KeepLocations();
    const int32_t van = lmd.AddRoute(L"Van", 'A');
    lmd.settings()->put_IgnoreInvalidLocations(ignore);
    lmd.AddPlace(L"Orders", Town(), Town().Midway("EF"), {{L"Name", L"Shop"}});
    lmd.AddPlace(L"Barriers", Town(), Town().Midway("EF", 0.25), {{L"FullEdge", 1}});
    if (ignore) {
      ASSERT_OK(lmd.Solve());
      EXPECT_TRUE(lmd.partial());
      EXPECT_EQ(lmd.Visits(L"Van"), L"C");
      EXPECT_EQ(lmd.CountMessages(L"Orders (Name = \"Shop\") has an invalid location and will be ignored."), 1);
    } else {
      EXPECT_EQ(lmd.Solve(), solver_error::kInvalidLocations);
    }
    EXPECT_EQ(lmd.CountMessages(L"\"Shop\" in \"Orders\" is on a non-traversable"), 1);
    EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"Status"), ElementsAre(0, 3));

    lmd.table(L"Orders")->DeleteAllRows();
    lmd.AddPlace(L"Orders", Town(), Town().At('C'), {{L"Name", L"C"}});
    lmd.AddPlace(L"Depots", Town(), Town().Midway("EF"), {{L"Name", L"Yard"}});
    lmd.Edit(L"Routes", van, {{L"EndDepotName", L"Yard"}});
    // Where they are not ignored, the solve ends with the invalid locations, before it reads the rows.
    EXPECT_EQ(lmd.Solve(), ignore ? solver_error::kInvalidInputRows : solver_error::kInvalidLocations);
    EXPECT_EQ(lmd.CountMessages(L"\"Yard\" in \"Depots\" is on a non-traversable"), 1);
    EXPECT_EQ(lmd.CountMessages(L"Depots (Name = \"Yard\") location is on a non-traversable network element position."),
              ignore ? 1 : 0);
    EXPECT_EQ(lmd.CountMessages(L"is unlocated"), 0);
    EXPECT_THAT(lmd.Column<int32_t>(L"Depots", L"Status"), ElementsAre(0, 3));
  }
}

TEST(LastMileSolver, ARouteStartsWhenItComesToItsDepotAndEndsWhenItLeavesItsLastOne) {
  LastMile lmd("C", "A");
  lmd.AddRoute(L"Van", 'A', {{L"StartDepotServiceTime", 6.0}, {L"EndDepotServiceTime", 4.0}});
  ASSERT_OK(lmd.Solve());
  // Loading from 08:00, two blocks out and two back, unloading until 08:14.
  const Ref<Row> route = lmd.Rows(L"Routes").front();
  EXPECT_NEAR(route->Double(route->FindField(L"TotalTime")), 14, 1e-6);
  const auto local = [&](std::wstring_view field) {
    const auto time = As<TimestampOffset>(route->Value(route->FindField(field)).GetObject());
    return time ? time->Local().days : -1.0;
  };
  EXPECT_NEAR(local(L"StartTime"), Date(5, 4, 8), 1e-6);
  EXPECT_NEAR(local(L"EndTime"), Date(5, 4, 8, 14), 1e-6);
  // Each visit tells when the van comes and when it leaves: loading 08:00 to 08:06, unloading 08:10 to 08:14.
  const std::vector<Ref<Row>> visits = lmd.Rows(L"DepotVisits");
  ASSERT_EQ(visits.size(), 2u);
  const auto at = [](const Ref<Row>& visit, std::wstring_view field) {
    const auto time = As<TimestampOffset>(visit->Value(visit->FindField(field)).GetObject());
    return time ? time->Local().days : -1.0;
  };
  EXPECT_NEAR(at(visits[0], L"ArriveTime"), Date(5, 4, 8), 1e-6);
  EXPECT_NEAR(at(visits[0], L"DepartTime"), Date(5, 4, 8, 6), 1e-6);
  EXPECT_NEAR(at(visits[1], L"ArriveTime"), Date(5, 4, 8, 10), 1e-6);
  EXPECT_NEAR(at(visits[1], L"DepartTime"), Date(5, 4, 8, 14), 1e-6);
  EXPECT_THAT(lmd.Column<double>(L"DepotVisits", L"FromPrevTravelTime"), AreNear({0, 2}));
}

TEST(LastMileSolver, TheRouteThatDirectionsDescribeReachesEachOrderWhenTheSolveDoes) {
  struct Case {
    const char* name;
    const char* orders;
    std::function<void(LastMile&)> plan;
    double total_time;
  };
  const Case kCases[] = {
      // The drives to C, to E and home take 2, 2 and 4 minutes and a delay each.
      {"three minutes to park and leave again at each place", "CE",
       [](LastMile& lmd) {
         lmd.AddRoute(L"Van", 'A', {{L"ArriveDepartDelay", 3.0}});
       },
       17},
      // The route starts at C at eight and waits there until C opens at nine; then 2 minutes home.
      {"no start depot, and the order opens at nine", "C",
       [](LastMile& lmd) {
         const int32_t van = lmd.AddRoute(L"Van", 'A');
         lmd.Edit(L"Routes", van, {{L"StartDepotName", Variant::Null()}});
         lmd.Edit(L"Orders", lmd.Rows(L"Orders").front()->Id32(), {{L"TimeWindowStart", OleDate{Date(5, 4, 9)}}});
       },
       62},
      // In hours, on a network whose costs are minutes: 6 minutes at each order, 3 to park, 8 on the road.
      {"service and delays in hours", "CE",
       [](LastMile& lmd) {
         Check(lmd.solver()->put_TimeUnits(Units::kHours));
         Check(lmd.solver()->put_MaxRouteTotalTime(8.0));
         lmd.AddRoute(L"Van", 'A', {{L"ArriveDepartDelay", 0.05}});
         for (const Ref<Row>& order : lmd.Rows(L"Orders")) lmd.Edit(L"Orders", order->Id32(), {{L"ServiceTime", 0.1}});
       },
       29.0 / 60},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    LastMile lmd(c.orders, "A");
    c.plan(lmd);
    ASSERT_OK(lmd.solver()->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
    ASSERT_OK(lmd.Solve());
    EXPECT_THAT(lmd.Column<double>(L"Routes", L"TotalTime"), AreNear({c.total_time}));
    const auto result = As<IRZVRPResult>(Get(&lmd.context(), &IRZContext::get_Result));
    ASSERT_TRUE(result);
    const Ref<IRZContext> paths = Get(result, &IRZVRPResult::get_InternalRouteContext);
    ASSERT_TRUE(paths);
    std::map<std::wstring, double> reached;
    for (Row& stop : GetContextClassTable(paths, kStopsClass)->Search()) {
      reached[stop.Text(stop.FindField(L"Name"))] = stop.Value(L"ArriveTimeUTC").ToDouble();
    }
    for (const Ref<Row>& order : lmd.Rows(L"Orders")) {
      const auto arrive = As<TimestampOffset>(order->Value(L"ArriveTime").GetObject());
      ASSERT_TRUE(arrive);
      const std::wstring name = order->Text(order->FindField(L"Name"));
      EXPECT_NEAR(reached[name], arrive->Utc().days, 1e-6) << ToUtf8(name);
    }
  }
}

TEST(LastMileSolver, ARouteWithoutAStartDepotStartsAtItsFirstOrderInItsTimeZone) {
  LastMile lmd("C", "A");
  const int32_t van = lmd.AddRoute(L"Van", 'A');
  lmd.Edit(L"Routes", van, {{L"StartDepotName", Variant::Null()}});
  ASSERT_OK(lmd.Solve());
  const auto time = [](const Ref<Row>& row, std::wstring_view field) {
    return As<TimestampOffset>(row->Value(row->FindField(field)).GetObject());
  };
  const Ref<Row> route = lmd.Rows(L"Routes").front();
  const Ref<Row> order = lmd.Rows(L"Orders").front();
  const auto start = time(route, L"StartTime");
  const auto arrive = time(order, L"ArriveTime");
  ASSERT_TRUE(start && arrive);
  EXPECT_NEAR(start->Local().days, arrive->Local().days, 1e-9);
  EXPECT_EQ(start->OffsetMinutes(), arrive->OffsetMinutes());
  EXPECT_NE(start->OffsetMinutes(), 0);
  // Both ends have their visit; the one without a depot has no name and no place.
  const std::vector<Ref<Row>> visits = lmd.Rows(L"DepotVisits");
  ASSERT_EQ(visits.size(), 2u);
  EXPECT_TRUE(visits[0]->Value(visits[0]->FindField(L"DepotName")).IsNull());
  EXPECT_TRUE(!visits[0]->Shape() || visits[0]->Shape()->IsEmpty());
  EXPECT_EQ(visits[1]->Text(visits[1]->FindField(L"DepotName")), L"A");
  EXPECT_THAT(lmd.Column<int32_t>(L"DepotVisits", L"Sequence"), ElementsAre(0, 2));
  EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(1));
}

// A route may start as much later as its flexibility says, however the clocks change meanwhile. In Vaduz they go back
// from 03:00 to 02:00 on 25 October 2026 and forward from 02:00 to 03:00 on 29 March 2026. B opens long after the
// latest start, so the van leaves as late as it may.
TEST(LastMileSolver, AStartFlexibilityIsALengthOfTimeAcrossAChangeOfTheClocks) {
  const struct {
    const char* name;
    double earliest;  ///< Local.
    double flexibility;
    double latest;  ///< UTC.
  } kCases[] = {
      // Not the second 02:30 plus an hour, 02:30 UTC.
      {"02:30 in summer time, an hour before the clocks go back", Date(10, 25, 2, 30), 60, Date(10, 25, 1, 30)},
      // Not 03:30 in summer time, 01:30 UTC.
      {"01:30 in winter time, half an hour before the clocks go forward", Date(3, 29, 1, 30), 120, Date(3, 29, 2, 30)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LastMile lmd("B", "A");
    lmd.AddRoute(L"Van", 'A',
                 {{L"EarliestStartDate", OleDate{std::floor(c.earliest)}},
                  {L"EarliestStartTime", OleDate{c.earliest - std::floor(c.earliest)}},
                  {L"StartFlexibility", c.flexibility}});
    lmd.Edit(L"Orders", lmd.Rows(L"Orders").front()->Id32(),
             {{L"TimeWindowStart", OleDate{std::floor(c.earliest) + Clock(9).days}}});
    ASSERT_OK(lmd.Solve());
    const auto start = As<TimestampOffset>(lmd.Rows(L"Routes").front()->Value(L"StartTime").GetObject());
    ASSERT_TRUE(start);
    EXPECT_NEAR(start->Utc().days, c.latest, 1e-6) << ToUtf8(start->ToString());
  }
}

TEST(LastMileSolver, AnOrderWithoutUTurnsIsServedFromOneSideAndPassed) {
  // Midway from B to C. Without a U-turn there the van drives on to C, turns and passes it again on the way home.
  LastMile lmd("", "A");
  const int32_t order = lmd.AddPlace(L"Orders", Town(), Town().Midway("BC"), {{L"Name", L"X"}});
  lmd.AddRoute(L"Van", 'A');
  ASSERT_OK(lmd.Solve());
  EXPECT_THAT(lmd.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({3}));
  EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"ArriveCurbApproach"), ElementsAre(0));

  lmd.Edit(L"Orders", order, {{L"CurbApproach", 3}});
  ASSERT_OK(lmd.solver()->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
  ASSERT_OK(lmd.Solve());
  EXPECT_THAT(lmd.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({4}));
  const int32_t side = lmd.Column<int32_t>(L"Orders", L"ArriveCurbApproach").front();
  EXPECT_TRUE(side == 1 || side == 2) << side;
  EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"DepartCurbApproach"), ElementsAre(side));
  EXPECT_EQ(Town().LettersOn(*lmd.Rows(L"Routes").front()->Shape()), "ABCBA");
}

TEST(LastMileSolver, ReportsItsSolveAtTheDiagnosticLevel) {
  LastMile lmd("BCDE", "A");
  lmd.AddRoute(L"Van", 'A');
  const auto diagnostics = [&] {
    std::vector<std::wstring> texts;
    for (const GPMessage& message : lmd.messages().All()) {
      if (message.code == 30211) texts.push_back(message.text);
    }
    return texts;
  };
  ASSERT_OK(lmd.Solve());
  EXPECT_TRUE(diagnostics().empty());
  lmd.Override(L"VrpDiagnosticLevel", 1);
  ASSERT_OK(lmd.Solve());
  ASSERT_EQ(diagnostics().size(), 1u);
  EXPECT_THAT(ToUtf8(diagnostics()[0]),
              testing::AllOf(testing::HasSubstr("RZLastMileDeliverySolver"), testing::HasSubstr("InputOrderCount")));

  // The performance metrics hold the solve's own times once each, then the network's cache, then the engine.
  lmd.Override(L"ReturnPerformanceMetrics", 1);
  ASSERT_OK(lmd.Solve());
  std::vector<std::string> metrics;
  for (const GPMessage& message : lmd.messages().All()) {
    if (message.code == 30210) metrics.push_back(ToUtf8(message.text));
  }
  ASSERT_EQ(metrics.size(), 1u);
  const std::string& record = metrics[0];
  const size_t elapsed = record.find("\"ElapsedTimeInSeconds\"");
  const size_t locate = record.find("\"LocateContextTimeInSeconds\"");
  const size_t pages = record.find("\"LogicalNetworkBLOBPageStatistics\"");
  const size_t engine = record.find("\"Engine\"");
  ASSERT_NE(elapsed, std::string::npos);
  EXPECT_LT(record.find("\"InputOutputTimeInSeconds\""), locate);
  EXPECT_LT(locate, pages);
  EXPECT_LT(pages, engine);
  EXPECT_EQ(record.find("\"ElapsedTimeInSeconds\"", elapsed + 1), record.find("\"ElapsedTimeInSeconds\"", engine));
  EXPECT_EQ(record.find("\"GraphSearchTimeInSeconds\""), record.find("\"GraphSearchTimeInSeconds\"", engine));
}

TEST(LastMileSolver, DrawsRoutesAlongTheStreetsOrStraight) {
  LastMile lmd("CE", "A");
  lmd.AddVanAlongTheStreets();
  ASSERT_OK(lmd.Solve());
  Ref<Geometry> shape = lmd.Rows(L"Routes")[0]->ShapeCopy();
  ASSERT_TRUE(shape && !shape->IsEmpty());
  // Out to E and back: the measures count the minutes on the way.
  EXPECT_NEAR(shape->ToPoint().m, 8, 1e-6);
  EXPECT_NEAR(shape->FromPoint().x, shape->ToPoint().x, 1e-9);

  ASSERT_OK(lmd.solver()->put_OutputLines(OutputLineType::kStraight));
  ASSERT_OK(lmd.Solve());
  shape = lmd.Rows(L"Routes")[0]->ShapeCopy();
  ASSERT_EQ(shape->VertexCount(), 4u);
  ASSERT_OK(lmd.solver()->put_OutputLines(OutputLineType::kNone));
  ASSERT_OK(lmd.Solve());
  EXPECT_TRUE(!lmd.Rows(L"Routes")[0]->Shape() || lmd.Rows(L"Routes")[0]->Shape()->IsEmpty());
}

TEST(LastMileSolver, NumbersStopsWithTheSequenceGap) {
  LastMile lmd("BC", "A");
  lmd.AddRoute(L"Van", 'A');
  ASSERT_OK(lmd.solver()->put_SequenceGap(10));
  ASSERT_OK(lmd.Solve());
  EXPECT_THAT(lmd.Column<int32_t>(L"DepotVisits", L"Sequence"), ElementsAre(0, 30));
  EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"Sequence"), UnorderedElementsAre(10, 20));
  // Numbers past the largest long fail the solve, rather than wrap round to negative ones out of order.
  ASSERT_OK(lmd.solver()->put_SequenceGap(1000000000));
  const Outcome outcome = OutcomeOf([&] { return lmd.Solve(); });
  EXPECT_EQ(outcome.code, E_FAIL);
  EXPECT_THAT(outcome.description, testing::HasSubstr("pass the largest long integer; give a smaller sequence gap."));
  // A start, two orders and an end take three gaps: the largest gap that fits numbers the end 2,147,483,646.
  ASSERT_OK(lmd.solver()->put_SequenceGap(715827882));
  ASSERT_OK(lmd.Solve());
  EXPECT_THAT(lmd.Column<int32_t>(L"DepotVisits", L"Sequence"), ElementsAre(0, 2147483646));
  ASSERT_OK(lmd.solver()->put_SequenceGap(715827883));
  EXPECT_EQ(lmd.Solve(), E_FAIL);
}

// A saved solver is trusted as it was written, but a gap that the setter refuses does not number the stops: the solve
// is refused before it is planned, in the setter's words.
TEST(LastMileSolver, RefusesASavedSequenceGapBelowOne) {
  for (const int32_t gap : {0, -5}) {
    SCOPED_TRACE(gap);
    LastMile lmd("BC", "A");
    lmd.AddRoute(L"Van", 'A');
    Json saved = ToJson(Variant(lmd.solver()));
    saved.Set(L"sequenceGap", Json(gap));
    lmd.solver()->DeserializeJSON(saved, nullptr);
    ASSERT_EQ(lmd.solver()->settings().sequence_gap, gap);
    EXPECT_EQ(lmd.Solve(), solver_error::kInvalidContext);
    EXPECT_EQ(lmd.CountMessages(L"Sequence gap must be greater than zero."), 1);
    EXPECT_THAT(lmd.Column<int32_t>(L"DepotVisits", L"Sequence"), testing::IsEmpty());
  }
}

TEST(LastMileSolver, OrdersThatKeepTheirSequenceKeepItAmongTheGaps) {
  LastMile lmd("BC", "A");
  lmd.AddRoute(L"Van", 'A');
  lmd.Edit(L"Orders", 1, {{L"AssignmentRule", 1}, {L"RouteName", std::wstring(L"Van")}, {L"Sequence", 3}});
  lmd.Edit(L"Orders", 2, {{L"AssignmentRule", 1}, {L"RouteName", std::wstring(L"Van")}, {L"Sequence", 7}});
  ASSERT_OK(lmd.solver()->put_SequenceGap(10));
  ASSERT_OK(lmd.Solve());
  EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(3, 7));
  EXPECT_THAT(lmd.Column<int32_t>(L"DepotVisits", L"Sequence"), ElementsAre(0, 17));
  // With a gap of 1 every stop is numbered by its place.
  ASSERT_OK(lmd.solver()->put_SequenceGap(1));
  ASSERT_OK(lmd.Solve());
  EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(1, 2));
  EXPECT_THAT(lmd.Column<int32_t>(L"DepotVisits", L"Sequence"), ElementsAre(0, 3));
}

TEST(LastMileSolver, FailsEverySolveWithoutTheEngineLibrary) {
  LastMile lmd("BC", "A");
  lmd.AddRoute(L"Van", 'A');
  lmd.solver()->SetEngineLibrary("/nonexistent/libtravexorvrpengines.so");
  for (int solve = 0; solve < 2; ++solve) {
    const Outcome outcome = OutcomeOf([&] { return lmd.Solve(); });
    EXPECT_EQ(outcome.code, solver_error::kEngineFailure);
    EXPECT_EQ(outcome.description, "Could not create VRP engine (name = \"Last Mile Delivery Solver\").");
  }
  lmd.solver()->SetEngineLibrary({});
  EXPECT_OK(lmd.Solve());
}

// A solve that fails before it reads its orders, here for want of its engine, leaves no order on a route of the answer
// before, whose routes and visits it has emptied: an order keeps only the route and place that its rule keeps, and an
// order of an excluded route keeps what it holds, as the reading of the orders would leave them.
TEST(LastMileSolver, ASolveThatFailsBeforeItReadsItsOrdersLeavesThemOnlyTheRoutesThatTheyKeep) {
  LastMile lmd("BCD", "A");
  lmd.AddRoute(L"Van", 'A');
  lmd.AddRoute(L"Spare", 'A', {{L"AssignmentRule", 2}});
  lmd.Edit(L"Orders", 1, {{L"AssignmentRule", 2}, {L"RouteName", std::wstring(L"Van")}});
  lmd.Edit(L"Orders", 3, {{L"RouteName", std::wstring(L"Spare")}, {L"Sequence", 9}});
  ASSERT_OK(lmd.Solve());
  ASSERT_EQ(lmd.Visits(L"Van").size(), 2u);
  const std::vector<int32_t> sequences = lmd.Column<int32_t>(L"Orders", L"Sequence");
  ASSERT_EQ(sequences[2], 9);

  lmd.solver()->SetEngineLibrary("/nonexistent/libtravexorvrpengines.so");
  EXPECT_EQ(lmd.Solve(), solver_error::kEngineFailure);
  EXPECT_THAT(lmd.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"", L"Spare"));
  EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(sequences[0], -1, 9));
  EXPECT_THAT(lmd.Column<int32_t>(L"Routes", L"OrderCount"), ElementsAre(-1, -1));
  EXPECT_TRUE(lmd.Rows(L"DepotVisits").empty());

  lmd.solver()->SetEngineLibrary({});
  ASSERT_OK(lmd.Solve());
  EXPECT_EQ(lmd.Visits(L"Van").size(), 2u);
}

// An order gives up the route and place of the answer before as a solve starts, before anything can stop it, row for
// row as the reading of the orders does later: refused rows and the orders of an excluded route keep theirs, and so do
// the orders whose rule keeps them. A route name of blanks alone names no route; one with surrounding blanks stays
// until the reading has refused it.
TEST(LastMileSolver, AnOrderGivesUpTheAnswerBeforeAsItsRowIsRead) {
  struct Given {
    std::wstring name;
    std::optional<int32_t> rule;
    std::wstring route;
  };
  const Given given[] = {{L"B", std::nullopt, L"Van"},
                         {L"C", 2, L"Van"},
                         {L"D", std::nullopt, L"   "},
                         {L"E", std::nullopt, L" Van"},
                         {L"F", 3, L"Van"},
                         {L"G", std::nullopt, L"Spare"},
                         {L"H", 1, L"Nowhere"},
                         {L"B", std::nullopt, L"Van"},
                         {L"I", 7, L"Van"},
                         {L"", std::nullopt, L"Van"}};
  LastMile lmd("BCDEFGBCDE", "A");
  lmd.AddRoute(L"Van", 'A');
  lmd.AddRoute(L"Spare", 'A', {{L"AssignmentRule", 2}});
  const auto give = [&] {
    for (int32_t k = 0; k < std::ssize(given); ++k) {
      const Given& order = given[k];
      lmd.Edit(L"Orders", k + 1,
               {{L"Name", order.name},
                {L"AssignmentRule", order.rule ? Variant(*order.rule) : Variant::Null()},
                {L"RouteName", order.route},
                {L"Sequence", k + 1}});
    }
  };
  using Assignments = std::pair<std::vector<std::wstring>, std::vector<int32_t>>;
  const auto assignments = [&] {
    return Assignments{lmd.Column<std::wstring>(L"Orders", L"RouteName"), lmd.Column<int32_t>(L"Orders", L"Sequence")};
  };

  give();
  lmd.solver()->SetEngineLibrary("/nonexistent/libtravexorvrpengines.so");
  ASSERT_EQ(lmd.Solve(), solver_error::kEngineFailure);
  const Assignments before_reading = assignments();
  EXPECT_THAT(before_reading.first,
              ElementsAre(L"", L"Van", L"", L" Van", L"", L"Spare", L"Nowhere", L"Van", L"", L"Van"));
  EXPECT_THAT(before_reading.second, ElementsAre(-1, 2, -1, -1, -1, 6, 7, 8, -1, 10));

  give();
  lmd.solver()->SetEngineLibrary({});
  ASSERT_EQ(lmd.Solve(), solver_error::kInvalidInputRows);
  ASSERT_EQ(lmd.CountMessages(L"An order has a RouteName field value with leading or trailing spaces.  Orders: Name = "
                              L"\"E\"."),
            1);
  Assignments read = assignments();
  EXPECT_EQ(read.first[3], L"");
  read.first[3] = L" Van";
  EXPECT_EQ(read, before_reading);
}

/// Whether two values of a field are the same; a time with its offset is a new object each time it is written.
bool SameValue(const Variant& a, const Variant& b) {
  const auto time_a = As<TimestampOffset>(a.GetObject());
  const auto time_b = As<TimestampOffset>(b.GetObject());
  if (time_a && time_b) {
    return time_a->Local().days == time_b->Local().days && time_a->OffsetMinutes() == time_b->OffsetMinutes();
  }
  return a == b;
}

/// The names of the fields whose values in `row` are not `values`, those of a row of the same table; the shape aside.
std::vector<std::wstring> ChangedFields(const Row& row, const std::vector<Variant>& values) {
  std::vector<std::wstring> changed;
  const Fields& fields = row.GetFields();
  for (int field = 0; field < fields.Count(); ++field) {
    if (field != fields.ShapeIndex() && !SameValue(row.Value(field), values[static_cast<size_t>(field)])) {
      changed.push_back(fields[field].name);
    }
  }
  return changed;
}

// A route that its AssignmentRule excludes is not read, nor are the orders that name it: the route and its orders keep
// what the solve before wrote in them, the route's shape included, whether the solve succeeds, fails before it reads
// its inputs or fails as it writes its answer. Only its visits go, with those of every route.
TEST(LastMileSolver, AnExcludedRouteAndItsOrdersKeepWhatTheSolveBeforeWrote) {
  LastMile lmd("BCD", "A");
  lmd.AddVanAlongTheStreets();
  const int32_t spare = lmd.AddRoute(L"Spare", 'A');
  lmd.Edit(L"Orders", 1, {{L"AssignmentRule", 2}, {L"RouteName", L"Van"}});
  lmd.Edit(L"Orders", 2, {{L"AssignmentRule", 2}, {L"RouteName", L"Van"}});
  lmd.Edit(L"Orders", 3, {{L"AssignmentRule", 1}, {L"RouteName", L"Spare"}, {L"Sequence", 1}});
  ASSERT_OK(lmd.Solve());
  ASSERT_EQ(lmd.Visits(L"Spare"), L"D");
  const Ref<Table> routes = lmd.table(L"Routes");
  const Ref<Table> orders = lmd.table(L"Orders");
  ASSERT_THAT(lmd.Column<int32_t>(L"Routes", L"OrderCount"), ElementsAre(2, 1));
  ASSERT_THAT(lmd.Column<double>(L"Orders", L"FromPrevTravelTime"), testing::Each(testing::Gt(0)));
  const Ref<Geometry> path = routes->GetRow(spare)->ShapeCopy();
  ASSERT_TRUE(path && !path->IsEmpty());
  lmd.Edit(L"Routes", spare, {{L"AssignmentRule", 2}});
  const std::vector<Variant> route_written = routes->GetRow(spare)->Values();
  const std::vector<Variant> order_written = orders->GetRow(3)->Values();

  const auto expect_kept = [&] {
    EXPECT_THAT(ChangedFields(*routes->GetRow(spare), route_written), testing::IsEmpty());
    EXPECT_THAT(ChangedFields(*orders->GetRow(3), order_written), testing::IsEmpty());
    const Ref<Geometry> shape = routes->GetRow(spare)->Shape();
    EXPECT_TRUE(shape && shape->Equals(*path));
    EXPECT_THAT(lmd.Column<std::wstring>(L"DepotVisits", L"RouteName"), testing::Each(L"Van"));
  };
  ASSERT_OK(lmd.Solve());
  expect_kept();
  EXPECT_EQ(lmd.Visits(L"Van").size(), 2u);
  EXPECT_EQ(lmd.Rows(L"DepotVisits").size(), 2u);

  lmd.solver()->SetEngineLibrary("/nonexistent/libtravexorvrpengines.so");
  EXPECT_EQ(lmd.Solve(), solver_error::kEngineFailure);
  expect_kept();
  EXPECT_THAT(lmd.Column<int32_t>(L"Routes", L"OrderCount"), ElementsAre(-1, 1));
  lmd.solver()->SetEngineLibrary({});

  // The way from C back to A takes two minutes.
  lmd.Override(L"RouteCutoff", 1.5);
  EXPECT_EQ(lmd.Solve(), solver_error::kInternalRouteFailure);
  expect_kept();
  EXPECT_THAT(lmd.Column<int32_t>(L"Routes", L"OrderCount"), ElementsAre(-1, 1));
  EXPECT_TRUE(lmd.Rows(L"DepotVisits").empty());
}

/// Asks `go_on` at each poll of a solve, which is cancelled at the first poll that it answers false.
class PollWatch final : public TrackCancel {
 public:
  explicit PollWatch(std::function<bool()> go_on) : TrackCancel(Make<StepProgressor>()), go_on_(std::move(go_on)) {}
  bool Continue() override { return go_on_(); }

 private:
  std::function<bool()> go_on_;
};

// The context keeps one result over its solves. From the start of the next solve until one succeeds, it answers as
// not valid and hands out no routes; the results of the routes that it kept say so too.
TEST(LastMileSolver, ItsResultAnswersAsNotValidFromTheStartOfTheNextSolveUntilOneSucceeds) {
  LastMile lmd("BCE", "A");
  lmd.AddVanAlongTheStreets();
  std::atomic<int> polls = 0;
  ASSERT_OK(lmd.Solve(Make<PollWatch>([&] { return ++polls > 0; })));
  ASSERT_GT(polls, 2);
  const RoutingResult first(lmd.context());
  const Ref<IRZResult>& result = first.result;
  const Ref<IRZVRPResult>& kept = first.routing;
  ASSERT_TRUE(first.paths);
  EXPECT_TRUE(Get(result, &IRZResult::get_HasValidResult));
  EXPECT_TRUE(Get(first.routes, &IRZResult::get_HasValidResult));

  // Whether the result is valid, has routes, and whether the routes of the first solve are valid.
  const auto stale = [&] {
    return Get(result, &IRZResult::get_HasValidResult) || Get(kept, &IRZVRPResult::get_InternalRouteContext) ||
           Get(first.routes, &IRZResult::get_HasValidResult);
  };
  // Looked at throughout a solve that is cancelled halfway, and after it. The polls of the framework come before the
  // solver starts; from its start on, no poll sees the routes of the first solve.
  std::atomic<int> looked = 0;
  std::atomic<int> first_outdated = 0;
  std::atomic<int> stale_later = 0;
  const int halfway = polls / 2;
  const auto cancelled_halfway = Make<PollWatch>([&] {
    const int poll = ++looked;
    if (!stale()) {
      int none = 0;
      first_outdated.compare_exchange_strong(none, poll);
    } else if (first_outdated > 0) {
      ++stale_later;
    }
    return poll <= halfway;
  });
  EXPECT_EQ(lmd.Solve(cancelled_halfway), E_ABORT);
  EXPECT_EQ(looked, halfway + 1);
  EXPECT_GT(first_outdated, 0);
  EXPECT_LT(first_outdated, halfway);
  EXPECT_EQ(stale_later, 0);
  EXPECT_FALSE(stale());
  EXPECT_EQ(Get(&lmd.context(), &IRZContext::get_Result), result);

  // A solve that fails as it starts leaves it not valid too.
  ASSERT_OK(lmd.Solve());
  lmd.solver()->SetEngineLibrary("/nonexistent/libtravexorvrpengines.so");
  EXPECT_EQ(lmd.Solve(), solver_error::kEngineFailure);
  EXPECT_FALSE(Get(result, &IRZResult::get_HasValidResult));
  EXPECT_FALSE(Get(kept, &IRZVRPResult::get_InternalRouteContext));

  lmd.solver()->SetEngineLibrary({});
  ASSERT_OK(lmd.Solve());
  ExpectTheSameResultWithNewRoutes(lmd.context(), result, first);
}

// A solve cancelled while its routes are driven along the network leaves the result not valid, and without those
// routes, which are half made.
TEST(LastMileSolver, ASolveCancelledWhileItsRoutesAreDrivenLeavesItsResultWithoutThem) {
  LastMile lmd("BCE", "A");
  lmd.AddVanAlongTheStreets();
  ASSERT_OK(lmd.Solve());
  const RoutingResult first(lmd.context());
  ASSERT_TRUE(first.paths);

  // The solve empties DepotVisits as it starts and writes them before it drives the routes, whose first stop it polls
  // at next. The polls of the matrix come from its threads at once.
  std::atomic<bool> emptied = false;
  const auto cancelled_on_the_way = Make<PollWatch>([&] {
    const bool none = lmd.Rows(L"DepotVisits").empty();
    if (none) emptied = true;
    return none || !emptied;
  });
  EXPECT_EQ(lmd.Solve(cancelled_on_the_way), E_ABORT);
  EXPECT_FALSE(lmd.Rows(L"DepotVisits").empty());
  ExpectTheSameResultWithoutRoutesOfItsOwn(lmd.context(), first);

  ASSERT_OK(lmd.Solve());
  ExpectTheSameResultWithNewRoutes(lmd.context(), first.result, first);
}

/// How many of the cancels seen left the whole answer, and how many none of it.
struct CancelledAnswers {
  int whole = 0;
  int none = 0;
};

/// After a solve that was cancelled, the orders, the routes and their visits tell of one answer: the whole of `visits`
/// (the orders of each route by their sequence, the routes in their order), or none, with no order on a route.
void ExpectWholeAnswerOrNone(const LastMile& lmd, const std::vector<std::pair<std::wstring, std::wstring>>& visits,
                             CancelledAnswers& seen) {
  const std::vector<int32_t> counts = lmd.Column<int32_t>(L"Routes", L"OrderCount");
  const std::vector<std::wstring> visited = lmd.Column<std::wstring>(L"DepotVisits", L"RouteName");
  bool whole = true;
  bool none = visited.empty();
  for (size_t k = 0; k < visits.size(); ++k) {
    const auto& [route, orders] = visits[k];
    const std::wstring on_route = lmd.Visits(route);
    whole = whole && on_route == orders && counts[k] == std::ssize(orders) && std::ranges::count(visited, route) == 2;
    none = none && on_route.empty() && counts[k] == -1;
    if (!whole && !none) {
      ADD_FAILURE() << ToUtf8(route) << ": orders " << ToUtf8(on_route) << ", OrderCount " << counts[k] << ", "
                    << std::ranges::count(visited, route) << " visits";
      return;
    }
  }
  if (none) {
    EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"Sequence"), testing::Each(-1));
  }
  ++(whole ? seen.whole : seen.none);
}

// Wherever a solve is cancelled, its result answers as not valid and hands out no routes of that solve, and the solve
// after it answers as the first did. The orders, the routes and their visits keep the whole answer or none of it: no
// order stays on a route whose orders are gone, nor on one of two routes of which only the first was written.
TEST(LastMileSolver, ASolveCancelledAtAnyPollLeavesItsResultWithoutRoutesOfItsOwn) {
  for (const bool two_routes : {false, true}) {
    SCOPED_TRACE(two_routes ? "two routes" : "one route");
    LastMile lmd(two_routes ? "BF" : "BCE", "A");
    lmd.AddVanAlongTheStreets();
    if (two_routes) {
      lmd.Edit(L"Routes", 1, {{L"MaxOrderCount", 1}});
      lmd.AddRoute(L"Truck", 'A', {{L"MaxOrderCount", 1}});
    }
    ASSERT_OK(lmd.Solve());
    const RoutingResult first(lmd.context());
    ASSERT_TRUE(first.paths);
    std::vector<std::pair<std::wstring, std::wstring>> visits;
    for (const std::wstring& route : lmd.Column<std::wstring>(L"Routes", L"Name")) {
      visits.emplace_back(route, lmd.Visits(route));
      ASSERT_FALSE(visits.back().second.empty());
    }
    const std::vector<double> times = lmd.Column<double>(L"Routes", L"TotalTravelTime");
    CancelledAnswers seen;
    EXPECT_GT(lmd.CancelAtEachPoll([&] {
      ExpectTheSameResultWithoutRoutesOfItsOwn(lmd.context(), first);
      ExpectWholeAnswerOrNone(lmd, visits, seen);
    }),
              5);
    EXPECT_GT(seen.whole, 0);
    EXPECT_GT(seen.none, 0);
    ExpectTheSameResultWithNewRoutes(lmd.context(), first.result, first);
    for (const auto& [route, orders] : visits) EXPECT_EQ(lmd.Visits(route), orders);
    EXPECT_EQ(lmd.Column<double>(L"Routes", L"TotalTravelTime"), times);
  }
}

// A solve that fails once it has written its plan, where the streets cannot follow a route within the route cutoff,
// leaves no order on a route, as any failed solve does; the next one gives the whole answer.
TEST(LastMileSolver, ASolveThatCannotFollowItsRoutesLeavesNoOrderOnARoute) {
  LastMile lmd("BCE", "A");
  lmd.AddVanAlongTheStreets();
  // The way between A and E takes four minutes.
  lmd.Override(L"RouteCutoff", 2.5);
  EXPECT_EQ(lmd.Solve(), solver_error::kInternalRouteFailure);
  EXPECT_EQ(lmd.CountMessages(L"No solution found."), 1);
  EXPECT_EQ(lmd.Visits(L"Van"), L"");
  EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(-1, -1, -1));
  EXPECT_THAT(lmd.Column<int32_t>(L"Routes", L"OrderCount"), ElementsAre(-1));
  EXPECT_TRUE(lmd.Rows(L"DepotVisits").empty());

  lmd.Override(L"RouteCutoff", 100.0);
  ASSERT_OK(lmd.Solve());
  EXPECT_THAT(lmd.Column<int32_t>(L"Routes", L"OrderCount"), ElementsAre(3));
}

// So does one whose streets can follow only some of its routes, here the van to B but not the one to E; the warning
// is the last-mile solver's.
TEST(LastMileSolver, ASolveThatCanFollowOnlySomeOfItsRoutesLeavesNoOrderOnARoute) {
  LastMile lmd("BE", "A");
  lmd.AddRoute(L"Near", 'A');
  lmd.AddRoute(L"Far", 'A');
  ASSERT_OK(lmd.solver()->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
  lmd.Edit(L"Orders", 1, {{L"AssignmentRule", 1}, {L"RouteName", std::wstring(L"Near")}, {L"Sequence", 1}});
  lmd.Edit(L"Orders", 2, {{L"AssignmentRule", 1}, {L"RouteName", std::wstring(L"Far")}, {L"Sequence", 1}});
  lmd.Override(L"RouteCutoff", 2.5);
  EXPECT_EQ(lmd.Solve(), solver_error::kInternalRouteFailure);
  EXPECT_EQ(lmd.CountMessages(L"SolveRouteContext: partial solution (SolversLib\\RZLastMileDeliverySolver, line "), 1);
  EXPECT_THAT(lmd.Column<int32_t>(L"Routes", L"OrderCount"), ElementsAre(-1, -1));
  EXPECT_TRUE(lmd.Rows(L"DepotVisits").empty());

  lmd.Override(L"RouteCutoff", 100.0);
  ASSERT_OK(lmd.Solve());
  EXPECT_EQ(lmd.Visits(L"Near"), L"B");
  EXPECT_EQ(lmd.Visits(L"Far"), L"E");
}

TEST(LastMileSolver, AnOrderGoesOnlyOnARouteThatHasAllItsSpecialties) {
  // Without specialties one van serves all: the lorry costs more to send out.
  LastMile lmd("BCF", "A");
  lmd.AddRoute(L"Van", 'A');
  lmd.AddRoute(L"Lorry", 'A', {{L"FixedCost", 1000.0}});
  const auto attach = [&lmd](std::wstring_view table, std::wstring_view field, std::wstring owner,
                             std::wstring specialty) {
    lmd.table(table)->Insert({{field, std::move(owner)}, {L"SpecialtyName", std::move(specialty)}});
  };
  attach(L"OrderSpecialties", L"OrderName", L"F", L"Fridge");
  attach(L"OrderSpecialties", L"OrderName", L"F", L"Tail-lift");
  attach(L"OrderSpecialties", L"OrderName", L"B", L"Tail-lift");
  attach(L"OrderSpecialties", L"OrderName", L"C", L"Crane");
  attach(L"RouteSpecialties", L"RouteName", L"Lorry", L"Fridge");
  attach(L"RouteSpecialties", L"RouteName", L"Lorry", L"Tail-lift");
  attach(L"RouteSpecialties", L"RouteName", L"Van", L"Tail-lift");
  ASSERT_OK(lmd.Solve());
  // F needs both of the lorry's specialties; B could go on either and goes with F; no route has a crane for C.
  EXPECT_EQ(lmd.Visits(L"Lorry"), L"BF");
  EXPECT_EQ(lmd.Visits(L"Van"), L"");
  EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"ViolatedConstraint_1"), ElementsAre(-1, 6, -1));
}

TEST(LastMileSolver, KeepsAValidPreassignedSequence) {
  LastMile lmd("BCDE", "A");
  lmd.AddRoute(L"Van", 'A');
  lmd.AddRoute(L"Truck", 'A');
  // The best plan would serve all from one route in street order; the pre-assignment says otherwise.
  lmd.Edit(L"Orders", 1, {{L"AssignmentRule", 1}, {L"RouteName", std::wstring(L"Truck")}, {L"Sequence", 2}});
  lmd.Edit(L"Orders", 3, {{L"AssignmentRule", 1}, {L"RouteName", std::wstring(L"Truck")}, {L"Sequence", 1}});
  ASSERT_OK(lmd.Solve());
  const std::wstring truck = lmd.Visits(L"Truck");
  EXPECT_NE(truck.find(L'D'), std::wstring::npos);
  EXPECT_LT(truck.find(L'D'), truck.find(L'B')) << ToUtf8(truck);
}

TEST(LastMileSolver, FlagsAPreassignedRouteThatBreaksItsCapacity) {
  LastMile lmd("BCD", "A");
  lmd.AddRoute(L"Van", 'A', {{L"Capacity_1", 1.0}});
  lmd.AddRoute(L"Truck", 'A', {{L"Capacity_1", 5.0}});
  for (const int32_t order : {1, 2}) {
    lmd.Edit(L"Orders", order,
             {{L"AssignmentRule", 1},
              {L"RouteName", std::wstring(L"Van")},
              {L"Sequence", order},
              {L"DeliveryQuantity_1", 1.0}});
  }
  ASSERT_OK(lmd.Solve());
  EXPECT_EQ(lmd.CountMessages(L"Constraint violations detected while loading pre-assigned orders."), 1);
  EXPECT_EQ(lmd.CountMessages(L"Routes (Name = \"Van\") has a pre-assignment that exceeds its Capacities value."), 1);
  EXPECT_THAT(lmd.Column<int32_t>(L"Routes", L"ViolatedConstraint_1"), ElementsAre(1, -1));
}

// Each case breaks the route Van before it is loaded; the route Truck, with D at its sequence 1, is always sound.
struct BrokenPreassignment {
  std::string_view name;
  std::function<void(LastMile&)> break_van;
  std::vector<std::wstring> warnings;  ///< Of pre-assignments, as posted.
  std::vector<int32_t> order_codes;    ///< ViolatedConstraint_1 of B to G; -1 for none.
  int32_t van_code;
};

TEST(LastMileSolver, ChecksEachPreassignedRouteBeforeItIsLoaded) {
  // Orders B to G have the IDs 1 to 6.
  const auto preassign = [](LastMile& lmd, int32_t order, int32_t sequence) {
    lmd.Edit(L"Orders", order, {{L"AssignmentRule", 1}, {L"RouteName", std::wstring(L"Van")}, {L"Sequence", sequence}});
  };
  const std::wstring loaded = L"Constraint violations detected while loading pre-assigned orders.";
  const BrokenPreassignment cases[] = {
      {"the second order cannot be reached from the first",
       [&](LastMile& lmd) {
         // Each order knows the way to its two nearest places and to the depot, so B does not know G, but G knows F.
         lmd.Override(L"VrpPartialOdMinOrderCount", 1);
         lmd.Override(L"VrpPartialOdTargetDestCount", 2);
         preassign(lmd, 1, 1);
         preassign(lmd, 6, 2);
         preassign(lmd, 5, 3);
       },
       {L"Routes (Name = \"Van\") has a pre-assignment where Orders (Name = \"G\") is unreachable.", loaded},
       {-1, -1, -1, -1, -1, 10},
       10},
      {"more orders than MaxOrderCount",
       [&](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"MaxOrderCount", 2}});
         for (const int32_t order : {1, 2, 4}) preassign(lmd, order, order);
       },
       {L"Routes (Name = \"Van\") has a pre-assignment that exceeds its MaxOrderCount value.", loaded},
       {-1, -1, -1, -1, -1, -1},
       0},
      {"an order larger than the van",
       [&](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"Capacity_1", 1.0}});
         lmd.Edit(L"Orders", 4, {{L"DeliveryQuantity_1", 2.0}});
         preassign(lmd, 4, 1);
       },
       {L"Routes (Name = \"Van\") has a pre-assigned Orders (Name = \"E\") whose DeliveryQuantities value or "
        L"PickupQuantities value exceeds its Capacities value.",
        L"Routes (Name = \"Van\") has a pre-assignment that exceeds its Capacities value.", loaded},
       {-1, -1, -1, 1, -1, -1},
       1},
      {"an order that needs a specialty the van lacks",
       [&](LastMile& lmd) {
         lmd.table(L"OrderSpecialties")
             ->Insert({{L"OrderName", std::wstring(L"C")}, {L"SpecialtyName", std::wstring(L"Fridge")}});
         preassign(lmd, 2, 1);
       },
       {L"Routes (Name = \"Van\") has a pre-assigned Orders (Name = \"C\") whose SpecialtyNames value is incompatible.",
        loaded},
       {-1, 6, -1, -1, -1, -1},
       6},
      {"an order outside the van's hard zone",
       [&](LastMile& lmd) {
         AddZoneNear(lmd, 'C');
         lmd.Edit(L"Routes", 1, {{L"ZoneName", std::wstring(L"Near")}, {L"IsHardZone", 1}});
         // E keeps only its route: it is checked all the same.
         preassign(lmd, 2, 1);
         lmd.Edit(L"Orders", 4, {{L"AssignmentRule", 2}, {L"RouteName", std::wstring(L"Van")}});
       },
       {L"An order is pre-assigned to a route, but it is outside that route's designated zone.  Orders: Name = \"E\".",
        loaded},
       {-1, -1, -1, 7, -1, -1},
       7},
  };
  for (const BrokenPreassignment& test : cases) {
    SCOPED_TRACE(test.name);
    LastMile lmd("BCDEFG", "A");
    lmd.AddRoute(L"Van", 'A');
    lmd.AddRoute(L"Truck", 'A');
    lmd.Edit(L"Orders", 3, {{L"AssignmentRule", 1}, {L"RouteName", std::wstring(L"Truck")}, {L"Sequence", 1}});
    test.break_van(lmd);
    ASSERT_OK(lmd.Solve());
    std::vector<std::wstring> warnings;
    for (const GPMessage& message : lmd.messages().All()) {
      if (message.text.find(L"pre-assign") != std::wstring::npos) warnings.push_back(message.text);
    }
    EXPECT_EQ(warnings, test.warnings);
    EXPECT_EQ(lmd.Column<int32_t>(L"Orders", L"ViolatedConstraint_1"), test.order_codes);
    EXPECT_THAT(lmd.Column<int32_t>(L"Routes", L"ViolatedConstraint_1"), ElementsAre(test.van_code, -1));
    // Van never reached the loader; Truck was loaded as it stood, and nothing else was inserted.
    EXPECT_THAT(lmd.Column<int32_t>(L"Routes", L"OrderCount"), ElementsAre(-1, 1));
    EXPECT_EQ(lmd.Visits(L"Truck"), L"D");
    for (const Ref<Row>& order : lmd.Rows(L"Orders")) {
      const Variant arrival = order->Value(L"ArriveTime");
      EXPECT_EQ(arrival.IsNull() || arrival.IsEmpty(), order->Id() != 3) << order->Id();
    }
  }
}

TEST(LastMileSolver, FlagsAPreassignedRouteThatCannotGetBackToItsDepot) {
  // C lies at the end of a one-way street.
  static const TestNetwork town = Streets("A---B-->C").TimeZone(L"Europe/Vaduz").Build();
  LastMile lmd("BC", "A", town);
  lmd.AddRoute(L"Van", 'A');
  for (const int32_t order : {1, 2}) {
    lmd.Edit(L"Orders", order, {{L"AssignmentRule", 1}, {L"RouteName", std::wstring(L"Van")}, {L"Sequence", order}});
  }
  ASSERT_OK(lmd.Solve());
  // Alone, C cannot be served and left; in the sequence it is reached, but the depot is not reached from it.
  EXPECT_EQ(
      lmd.CountMessages(L"Routes (Name = \"Van\") has a pre-assignment where Orders (Name = \"C\") is unreachable."),
      1);
  EXPECT_EQ(
      lmd.CountMessages(
          L"Routes (Name = \"Van\") has a pre-assignment where the end depot is unreachable from the preceding stop."),
      1);
  EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"ViolatedConstraint_1"), ElementsAre(-1, 10));
  EXPECT_THAT(lmd.Column<int32_t>(L"Routes", L"ViolatedConstraint_1"), ElementsAre(10));
}

TEST(LastMileSolver, TwoOrdersOfARouteCannotHaveOnePlace) {
  LastMile lmd("BCD", "A");
  lmd.AddRoute(L"Van", 'A');
  lmd.AddRoute(L"Truck", 'A');
  for (const int32_t order : {1, 2}) {
    lmd.Edit(L"Orders", order, {{L"AssignmentRule", 1}, {L"RouteName", std::wstring(L"Van")}, {L"Sequence", 3}});
  }
  // The same place on another route is no conflict.
  lmd.Edit(L"Orders", 3, {{L"AssignmentRule", 1}, {L"RouteName", std::wstring(L"Truck")}, {L"Sequence", 3}});
  EXPECT_EQ(lmd.Solve(), solver_error::kInvalidInputRows);
  EXPECT_EQ(lmd.CountMessages(L"Orders (Name = \"C\") has the same Sequence value as (Name = \"B\")."), 1);
  EXPECT_EQ(lmd.CountMessages(L"Orders (Name = \"D\") has the same Sequence value as (Name = \"C\")."), 0);
}

TEST(LastMileSolver, PreserveRouteOrdersKeepOnlyTheirRouteWhenSomeHaveNoSequence) {
  const std::wstring incomplete =
      L"Routes (Van) has Orders with AssignmentRule value PreserveRoute and incomplete sequence. The sequence value "
      L"will be ignored.";
  for (const bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    LastMile lmd("BCDE", "A");
    lmd.AddRoute(L"Van", 'A');
    lmd.AddRoute(L"Truck", 'A');
    const auto keep_route = [&](int32_t order, std::optional<int32_t> sequence) {
      lmd.Edit(L"Orders", order,
               {{L"AssignmentRule", 2},
                {L"RouteName", std::wstring(L"Van")},
                {L"Sequence", sequence ? Variant(*sequence) : Variant::Null()}});
    };
    keep_route(1, complete ? std::optional(4) : std::nullopt);
    keep_route(3, 1);
    keep_route(2, 2);
    keep_route(4, 3);
    // Nothing moves the loaded stops afterwards.
    lmd.Override(L"VrpConstructionOnly", 1);
    ASSERT_OK(lmd.Solve());
    EXPECT_EQ(lmd.CountMessages(incomplete), complete ? 0 : 1);
    EXPECT_THAT(lmd.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van", L"Van", L"Van"));
    // Loaded by their Sequences, D, C and E go out, back and out again: ten minutes. Inserted freely, eight.
    EXPECT_THAT(lmd.Column<double>(L"Routes", L"TotalTravelTime")[0], testing::DoubleNear(complete ? 10 : 8, 1e-6));
  }
}

TEST(LastMileSolver, APreserveRouteOrderThatCannotBeInsertedSaysWhy) {
  LastMile lmd("BCD", "A");
  lmd.AddRoute(L"Van", 'A', {{L"Capacity_1", 1.0}});
  lmd.AddRoute(L"Truck", 'A', {{L"Capacity_1", 5.0}});
  for (const int32_t order : {1, 2}) {
    lmd.Edit(L"Orders", order,
             {{L"AssignmentRule", 2}, {L"RouteName", std::wstring(L"Van")}, {L"DeliveryQuantity_1", 1.0}});
  }
  ASSERT_OK(lmd.Solve());
  EXPECT_EQ(lmd.CountMessages(
                L"Routes (Van) has Orders with AssignmentRule value PreserveRoute but not all can be assigned."),
            1);
  EXPECT_EQ(lmd.CountMessages(L"Constraint violations detected while loading pre-assigned orders."), 1);
  // One rides with the van; the other has no place, for the van's capacity.
  const std::vector<int32_t> codes = lmd.Column<int32_t>(L"Orders", L"ViolatedConstraint_1");
  EXPECT_THAT(codes, testing::UnorderedElementsAre(1, -1, -1));
}

TEST(LastMileSolver, UsesOnlyComputedLegsOfASparseMatrix) {
  LastMile lmd("BCDEFG", "A");
  lmd.AddRoute(L"Van", 'A');
  lmd.AddRoute(L"Truck", 'A');
  lmd.Override(L"VrpPartialOdMinOrderCount", 1);
  lmd.Override(L"VrpPartialOdTargetDestCount", 2);
  lmd.Override(L"VrpSparseODHashFactor", 0.0);
  ASSERT_OK(lmd.Solve());
  std::wstring all;
  for (const std::wstring_view route : {L"Van", L"Truck"}) {
    const std::wstring visits = lmd.Visits(route);
    all += visits;
    // Only a few nearest neighbours are known: each leg joins neighbours, or leaves or reaches the depot.
    double travel = 0;
    char previous = 'A';
    for (const wchar_t order : visits) {
      travel += Blocks(previous, static_cast<char>(order));
      previous = static_cast<char>(order);
    }
    if (!visits.empty()) travel += Blocks(previous, 'A');
    const auto routes = lmd.Rows(L"Routes");
    for (const Ref<Row>& row : routes) {
      if (row->Text(row->FindField(L"Name")) == route) {
        EXPECT_NEAR(row->Double(row->FindField(L"TotalTravelTime"), 0), travel, 1e-6) << ToUtf8(visits);
      }
    }
  }
  std::ranges::sort(all);
  EXPECT_EQ(all, L"BCDEFG");
}

// The matrix is partial from so many orders on, counted as rows: the two extra places of an order without U-turns,
// one for each side of its street, do not count.
TEST(LastMileSolver, CountsOrdersNotTheirPlacesForAPartialMatrix) {
  for (const int32_t from : {2, 3}) {
    SCOPED_TRACE(from);
    LastMile lmd("BG", "A");
    lmd.AddRoute(L"Van", 'A');
    lmd.Edit(L"Orders", 1, {{L"CurbApproach", 3}});
    lmd.Override(L"VrpPartialOdMinOrderCount", from);
    lmd.Override(L"VrpPartialOdTargetDestCount", 1);
    ASSERT_OK(lmd.Solve());
    // Each order knows only its nearest place and the depot, so no van drives from one order to the other.
    EXPECT_EQ(lmd.Visits(L"Van").size(), from == 2 ? 1u : 2u);
  }
}

// An order that is ignored for its place gives up the route and Sequence that it was to keep: the answer does not show
// it on a route that it never reached, nor two orders in one place of a route.
TEST(LastMileSolver, AnIgnoredOrderLosesItsPreassignmentAndIsToldOf) {
  LastMile lmd("BC", "A");
  lmd.AddRoute(L"Van", 'A');
  lmd.settings()->put_IgnoreInvalidLocations(true);
  lmd.AddUnlocated(L"Orders", OffTheMap(),
                   {{L"Name", L"Far"}, {L"AssignmentRule", 1}, {L"RouteName", L"Van"}, {L"Sequence", 1}});
  lmd.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"Lost"}});
  ASSERT_OK(lmd.Solve());
  EXPECT_TRUE(lmd.partial());
  EXPECT_EQ(lmd.CountMessages(L"Orders (Name = \"Far\") has an invalid location and will be ignored.  Its "
                              L"pre-assignment (RouteName = \"Van\" and Sequence = 1) will be nulled out."),
            1);
  EXPECT_EQ(lmd.CountMessages(L"Orders (Name = \"Lost\") has an invalid location and will be ignored."), 1);
  EXPECT_EQ(lmd.Visits(L"Van").size(), 2u);
  for (const Ref<Row>& order : lmd.Rows(L"Orders")) {
    const std::wstring name = order->Text(order->FindField(L"Name"));
    const bool ignored = name == L"Far" || name == L"Lost";
    EXPECT_EQ(order->IsNull(order->FindField(L"RouteName")), ignored) << ToUtf8(name);
    EXPECT_EQ(order->IsNull(order->FindField(L"Sequence")), ignored) << ToUtf8(name);
  }
}

// An order that its own rule or its route's keeps out of the solve is not looked for on the network: off it, such an
// order neither refuses the solve nor makes it partial.
TEST(LastMileSolver, AnOrderLeftOutByItsRuleIsNotCheckedForItsPlace) {
  struct Case {
    const char* name;
    std::optional<int32_t> rule;  ///< The AssignmentRule of an order Z that lies off the map.
    bool on_excluded_route;
    bool ignore_invalid_locations;
    bool partial;
  };
  const Case cases[] = {{"Z left out for its place", std::nullopt, false, true, true},
                        {"Z unassigned", 3, false, false, false},
                        {"Z unassigned, places ignored", 3, false, true, false},
                        {"Z on an excluded route", std::nullopt, true, false, false},
                        {"Z kept to an excluded route, places ignored", 2, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LastMile lmd("BC", "A");
    lmd.AddRoute(L"Van", 'A');
    lmd.AddRoute(L"Parked", 'A', {{L"AssignmentRule", 2}});
    lmd.settings()->put_IgnoreInvalidLocations(c.ignore_invalid_locations);
    const int32_t z = lmd.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"Z"}});
    if (c.rule) lmd.Edit(L"Orders", z, {{L"AssignmentRule", *c.rule}});
    if (c.on_excluded_route) lmd.Edit(L"Orders", z, {{L"RouteName", std::wstring(L"Parked")}, {L"Sequence", 1}});
    EXPECT_OK(lmd.Solve());
    EXPECT_EQ(lmd.partial(), c.partial);
    EXPECT_EQ(lmd.CountMessages(L"unlocated"), c.partial ? 1 : 0);
    EXPECT_EQ(lmd.Visits(L"Van").size(), 2u);
  }
}

// An ignored order gives up its pre-assignment only once the problem is built, its costs included: a solve cancelled
// or failed before leaves it the route and Sequence that it was to keep, and one that fails after, as it writes its
// answer, leaves it given up, as its message says.
TEST(LastMileSolver, AnIgnoredOrderGivesUpItsPreassignmentOnlyOnceTheProblemIsBuilt) {
  LastMile lmd("BC", "A");
  lmd.AddVanAlongTheStreets();
  lmd.settings()->put_IgnoreInvalidLocations(true);
  const int32_t far = lmd.AddUnlocated(
      L"Orders", OffTheMap(), {{L"Name", L"Far"}, {L"AssignmentRule", 1}, {L"RouteName", L"Van"}, {L"Sequence", 1}});
  const Ref<Table> orders = lmd.table(L"Orders");
  // The context has a result from the end of the problem's building on.
  ASSERT_FALSE(Get(&lmd.context(), &IRZContext::get_Result));
  std::atomic<bool> built_when_given_up = false;
  EXPECT_EQ(lmd.Solve(Make<PollWatch>([&] {
    if (!orders->GetRow(far)->IsNull(orders->FindField(L"RouteName"))) return true;
    built_when_given_up = Get(&lmd.context(), &IRZContext::get_Result) != nullptr;
    return false;
  })),
            E_ABORT);
  EXPECT_TRUE(built_when_given_up);

  // The way from C back to A takes two minutes.
  lmd.Edit(L"Orders", far, {{L"RouteName", L"Van"}, {L"Sequence", 1}});
  lmd.Override(L"RouteCutoff", 1.5);
  EXPECT_EQ(lmd.Solve(), solver_error::kInternalRouteFailure);
  EXPECT_EQ(lmd.CountMessages(L"will be nulled out"), 1);
  EXPECT_TRUE(orders->GetRow(far)->IsNull(orders->FindField(L"RouteName")));
  EXPECT_TRUE(orders->GetRow(far)->IsNull(orders->FindField(L"Sequence")));
}

TEST(LastMileSolver, NamesTheRowAndTheReasonOfAnInvalidValue) {
  const auto zone = [](std::wstring name) {
    return [name](LastMile& lmd) { lmd.Edit(L"Routes", 1, {{L"ZoneName", name}}); };
  };
  const auto specialty = [](std::wstring_view table, std::wstring_view owner_field, std::wstring owner,
                            std::wstring name) {
    return [=](LastMile& lmd) {
      if (owner.empty()) {
        lmd.table(table)->Insert({{L"SpecialtyName", name}});
      } else if (name.empty()) {
        lmd.table(table)->Insert({{owner_field, owner}});
      } else {
        lmd.table(table)->Insert({{owner_field, owner}, {L"SpecialtyName", name}});
      }
    };
  };
  const auto route_value = [](std::wstring field, double value) {
    return [=](LastMile& lmd) { lmd.Edit(L"Routes", 1, {{field, value}}); };
  };
  // An order off the network, whose place alone would leave it out of a solve that ignores invalid locations.
  const auto unplaced = [](LastMile& lmd, const Ref<Geometry>& shape = OffTheMap()) {
    lmd.settings()->put_IgnoreInvalidLocations(true);
    return lmd.AddUnlocated(L"Orders", shape, {{L"Name", L"Z"}});
  };
  const struct {
    std::function<void(LastMile&)> spoil;
    std::wstring warning;
  } cases[] = {
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"MaxViolationTime", 5.0}});
       },
       L"Orders (Name = \"B\") has a MaxViolationTime value but does not have a TimeWindowEnd value."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"TimeWindowEnd", OleDate{Date(5, 4, 12)}}, {L"MaxViolationTime", 600000.0}});
       },
       L"Orders (Name = \"B\") has a MaxViolationTime value longer than one year."},
      {zone(L"Nowhere"), L"A route has a ZoneName field value for an unknown zone.  Routes: Name = \"Van\"."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"IsHardZone", 1}});
       },
       L"A route does not have a ZoneName field value but has an IsHardZone field value.  Routes: Name = \"Van\"."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"StartFlexibility", 600000.0}});
       },
       L"A route has a StartFlexibility field value longer than one year.  Routes: Name = \"Van\"."},
      {[](LastMile& lmd) {
         lmd.AddRoute(L"Parked", 'A', {{L"AssignmentRule", 2}});
         lmd.Edit(L"Orders", 1, {{L"AssignmentRule", 3}, {L"RouteName", std::wstring(L"Parked")}});
       },
       L"An order has an AssignmentRule field value of Unassign but has a RouteName field value for an excluded "
       L"route.  Orders: Name = \"B\"."},
      {zone(L" Nowhere"),
       L"A route has a ZoneName field value with leading or trailing spaces.  Routes: Name = \"Van\"."},
      {[](LastMile& lmd) {
         lmd.table(L"Zones")->Insert({{L"Name", std::wstring(L"Near ")}});
       },
       L"A zone has a Name field value with leading or trailing spaces.  Zones: Name = \"Near \"."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"AssignmentRule", 2}, {L"RouteName", std::wstring(L" Van")}});
       },
       L"An order has a RouteName field value with leading or trailing spaces.  Orders: Name = \"B\"."},
      // A RouteName that no rule keeps still may not have surrounding blanks.
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"RouteName", std::wstring(L"Van ")}});
       },
       L"An order has a RouteName field value with leading or trailing spaces.  Orders: Name = \"B\"."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"AssignmentRule", 3}, {L"RouteName", std::wstring(L" Van")}});
       },
       L"An order has a RouteName field value with leading or trailing spaces.  Orders: Name = \"B\"."},
      // Fields with messages of their own for a time out of range.
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"ServiceTime", 600000.0}});
       },
       L"Orders (Name = \"B\") has a ServiceTime value longer than one year."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"TimeWindowEnd", OleDate{100.0}}});
       },
       L"Orders (Name = \"B\") has a TimeWindowEnd value before Jan. 1, 1970."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"InboundArriveTime", OleDate{100.0}}});
       },
       L"Orders (Name = \"B\") has an InboundArriveTime value before Jan. 1, 1970."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"OutboundDepartTime", OleDate{2958465.5}}});
       },
       L"Orders (Name = \"B\") has a OutboundDepartTime value after Dec. 30, 9999."},
      // Arriving at the depot after the order is to have left it is named, not handed to the engine.
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1,
                  {{L"InboundArriveTime", OleDate{Date(5, 4, 12)}}, {L"OutboundDepartTime", OleDate{Date(5, 4, 10)}}});
       },
       L"Orders (Name = \"B\") has an InboundArriveTime value that is later than its OutboundDepartTime value."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"StartDepotName", std::wstring(L"A ")}});
       },
       L"A route has a StartDepotName field value with leading or trailing spaces.  Routes: Name = \"Van\"."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"EndDepotName", std::wstring(L" A")}});
       },
       L"A route has an EndDepotName field value with leading or trailing spaces.  Routes: Name = \"Van\"."},
      {specialty(L"OrderSpecialties", L"OrderName", L"Z", L"Fridge"),
       L"Order Specialties (OrderName = \"Z\", SpecialtyName = \"Fridge\") has an OrderName value for an unknown "
       L"order."},
      {specialty(L"RouteSpecialties", L"RouteName", L"Lorry", L"Fridge"),
       L"Route Specialties (RouteName = \"Lorry\", SpecialtyName = \"Fridge\") has a RouteName value for an unknown "
       L"route."},
      {specialty(L"OrderSpecialties", L"OrderName", L"", L"Fridge"),
       L"Order Specialties (ObjectID = 1) does not have an OrderName value."},
      {specialty(L"OrderSpecialties", L"OrderName", L"B", L"Fridge "),
       L"An order specialty has a SpecialtyName field value with leading or trailing spaces.  Order Specialties: "
       L"OrderName = \"B\", SpecialtyName = \"Fridge \"."},
      {specialty(L"RouteSpecialties", L"RouteName", L"Van", L""),
       L"Route Specialties (ObjectID = 1) does not have a SpecialtyName value."},
      {specialty(L"OrderSpecialties", L"OrderName", L"B", L"Cold Chain"),
       L"Order Specialties (OrderName = \"B\", SpecialtyName = \"Cold Chain\") has a SpecialtyName value that "
       L"contains white space."},
      // A side that no code names, whether the order was placed or not, and whatever the other faults of its row.
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"CurbApproach", 4}});
       },
       L"Orders (Name = \"B\") has an invalid CurbApproach value."},
      {[](LastMile& lmd) {
         lmd.settings()->put_IgnoreInvalidLocations(true);
         lmd.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"Z"}, {L"CurbApproach", -1}});
       },
       L"Orders (Name = \"Z\") has an invalid CurbApproach value."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"CurbApproach", 7}, {L"ServiceTime", -1.0}});
       },
       L"Orders (Name = \"B\") has a negative ServiceTime value."},
      // The rest of the row of an order off the network is read as well.
      {[&](LastMile& lmd) {
         lmd.Edit(L"Orders", unplaced(lmd), {{L"ServiceTime", -1.0}});
       },
       L"Orders (Name = \"Z\") has a negative ServiceTime value."},
      {[&](LastMile& lmd) {
         lmd.Edit(L"Orders", unplaced(lmd),
                  {{L"TimeWindowStart", OleDate{Date(5, 4, 10)}}, {L"TimeWindowEnd", OleDate{Date(5, 4, 9)}}});
       },
       L"Orders (Name = \"Z\") has a TimeWindowStart value later than its TimeWindowEnd value."},
      {[&](LastMile& lmd) {
         lmd.Edit(L"Orders", unplaced(lmd), {{L"DeliveryQuantity_1", -2.0}});
       },
       L"Orders (Name = \"Z\") has a negative DeliveryQuantity value."},
      {[&](LastMile& lmd) { unplaced(lmd, nullptr); }, L"Orders (Name = \"Z\") has an empty geometry."},
      // A limit of the workday of zero or less is refused, neither handed to the engine nor taken for no limit.
      {route_value(L"MaxTotalTime", 0.0), L"Routes (Name = \"Van\") has a zero or negative MaxTotalTime value."},
      {route_value(L"MaxTotalTime", -5.0), L"Routes (Name = \"Van\") has a zero or negative MaxTotalTime value."},
      {route_value(L"MaxTotalTravelTime", 0.0),
       L"Routes (Name = \"Van\") has a zero or negative MaxTotalTravelTime value."},
      {route_value(L"MaxTotalDistance", 0.0),
       L"Routes (Name = \"Van\") has a zero or negative MaxTotalDistance value."},
      {route_value(L"MaxTotalDistance", -3.0),
       L"Routes (Name = \"Van\") has a zero or negative MaxTotalDistance value."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"OvertimeStartTime", 0.0}, {L"CostPerUnitOvertime", 2.0}});
       },
       L"Routes (Name = \"Van\") has a zero or negative OvertimeStartTime value."},
      // Over a year, each limit has its own words.
      {[](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"OvertimeStartTime", 600000.0}, {L"CostPerUnitOvertime", 2.0}});
       },
       L"Routes (Name = \"Van\") has an OvertimeStartTime value longer than one year."},
      {route_value(L"MaxTotalTravelTime", 600000.0),
       L"Routes (Name = \"Van\") has a MaxTotalTravelTime value longer than one year."},
      {route_value(L"MaxTotalTime", 600000.0),
       L"Routes (Name = \"Van\") has a MaxTotalTime value longer than one year."},
      {route_value(L"MaxTotalDistance", 2e9),
       L"Routes (Name = \"Van\") has a MaxTotalDistance value greater than one million kilometers."},
      // Each cost out of range is named by its own words.
      {route_value(L"FixedCost", -1.0), L"Routes (Name = \"Van\") has a negative FixedCost value."},
      {route_value(L"FixedCost", 2e9), L"Routes (Name = \"Van\") has a FixedCost value greater than one billion."},
      {route_value(L"CostPerUnitTime", 2e9),
       L"Routes (Name = \"Van\") has a CostPerUnitTime value greater than one billion."},
      {route_value(L"CostPerUnitOvertime", 0.0),
       L"Routes (Name = \"Van\") has a zero or negative CostPerUnitOvertime value."},
      {route_value(L"CostPerUnitOvertime", 3e9),
       L"Routes (Name = \"Van\") has a CostPerUnitOvertime value greater than one billion."},
      {route_value(L"CostPerUnitDistance", -1.0), L"Routes (Name = \"Van\") has a negative CostPerUnitDistance value."},
      // A service time needs the depot of its end.
      {[](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"EndDepotName", L""}, {L"EndDepotServiceTime", 0.0}});
       },
       L"Routes (Name = \"Van\") does not have an EndDepotName value but has an EndDepotServiceTime value."},
      {route_value(L"StartDepotServiceTime", -1.0),
       L"Routes (Name = \"Van\") has a negative StartDepotServiceTime value."},
      {route_value(L"ArriveDepartDelay", 600000.0),
       L"Routes (Name = \"Van\") has an ArriveDepartDelay value longer than one year."},
      {route_value(L"CostPerUnitDistance", 2e9),
       L"Routes (Name = \"Van\") has a CostPerUnitDistance value greater than one billion."},
      {[](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"MaxOrderCount", 0}});
       },
       L"Routes (Name = \"Van\") has a zero or negative MaxOrderCount value."},
  };
  for (const auto& test : cases) {
    LastMile lmd("BC", "A");
    lmd.AddRoute(L"Van", 'A');
    test.spoil(lmd);
    const Outcome outcome = OutcomeOf([&] { return lmd.Solve(); });
    EXPECT_EQ(outcome.code, solver_error::kInvalidInputRows) << ToUtf8(test.warning);
    EXPECT_EQ(lmd.CountMessages(test.warning), 1) << ToUtf8(test.warning);
  }
}

// A value at the very edge of what its field may hold is taken.
TEST(LastMileSolver, TakesEachValueAtTheEdgeOfItsRange) {
  constexpr double kOneYear = 525960;  // minutes
  const struct {
    std::function<void(LastMile&)> edit;
    bool served;  ///< Whether both orders fit on the route, so that the solve warns of nothing.
  } cases[] = {
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"ServiceTime", 0.0}});
       },
       true},
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"ServiceTime", kOneYear}});
       },
       false},
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1,
                  {{L"TimeWindowStart", OleDate{Date(5, 4, 10)}}, {L"TimeWindowEnd", OleDate{Date(5, 4, 10)}}});
       },
       true},
      {[](LastMile& lmd) {
         lmd.Edit(L"Orders", 1,
                  {{L"InboundArriveTime", OleDate{Date(5, 4, 9)}}, {L"OutboundDepartTime", OleDate{Date(5, 4, 9)}}});
       },
       false},
      {[](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"FixedCost", 1e9}});
       },
       true},
      {[](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"MaxOrderCount", 5000}});
       },
       true},
      {[](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"MaxTotalTime", kOneYear}});
       },
       true},
      {[](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"MaxTotalTime", 300.0}, {L"MaxTotalTravelTime", 300.0}});
       },
       true},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(k);
    LastMile lmd("BC", "A");
    lmd.AddRoute(L"Van", 'A');
    cases[k].edit(lmd);
    EXPECT_EQ(OutcomeOf([&] { return lmd.Solve(); }).code, S_OK);
    if (cases[k].served) {
      EXPECT_EQ(lmd.messages().MaxSeverity(), Severity::kInformative);
      EXPECT_EQ(lmd.Visits(L"Van").size(), 2U);
    }
  }
}

// A route is kept to its orders (1) or left out (2); any other rule is warned of and the default taken.
TEST(LastMileSolver, ARouteRuleOtherThanKeepingOrExcludingIsWarnedOf) {
  const std::wstring warning =
      L"A route has an invalid AssignmentRule field value.  This value is ignored and the default value is used.  "
      L"Routes: Name = \"Van\".";
  for (const auto& [rule, warned] : {std::pair(1, 0), {2, 0}, {3, 1}, {0, 1}}) {
    SCOPED_TRACE(rule);
    LastMile lmd("BC", "A");
    lmd.AddRoute(L"Van", 'A', {{L"AssignmentRule", rule}});
    lmd.AddRoute(L"Spare", 'A');
    OutcomeOf([&] { return lmd.Solve(); });
    EXPECT_EQ(lmd.CountMessages(warning), warned);
  }
}

// A name of blanks alone is no name: a row whose Name it is is told of as having none, and a field that names another
// row names none, which is refused only where a name is needed.
TEST(LastMileSolver, ANameOfBlanksAloneIsNoName) {
  const std::wstring blanks = L"  ";
  const struct {
    const char* name;
    std::function<void(LastMile&)> edit;
    std::wstring warning;  ///< What refuses the solve, or empty where it goes through.
  } cases[] = {
      {"an order's Name",
       [&](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"Name", blanks}});
       },
       L"Orders (ObjectID = 1) does not have a Name value."},
      {"the RouteName of an order that keeps none",
       [&](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"RouteName", blanks}});
       },
       L""},
      {"the RouteName of an order that keeps its route",
       [&](LastMile& lmd) {
         lmd.Edit(L"Orders", 1, {{L"AssignmentRule", 2}, {L"RouteName", blanks}});
       },
       L"Orders (Name = \"B\") has an AssignmentRule value of PreserveRoute or PreserveRouteAndRelativeSequence but "
       L"does not have a RouteName value."},
      {"a route's ZoneName",
       [&](LastMile& lmd) {
         lmd.Edit(L"Routes", 1, {{L"ZoneName", blanks}});
       },
       L""},
      {"the SpecialtyName of an order",
       [&](LastMile& lmd) {
         lmd.table(L"OrderSpecialties")->Insert({{L"OrderName", std::wstring(L"B")}, {L"SpecialtyName", blanks}});
       },
       L"Order Specialties (ObjectID = 1) does not have a SpecialtyName value."},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    LastMile lmd("BC", "A");
    lmd.AddRoute(L"Van", 'A');
    test.edit(lmd);
    const Outcome outcome = OutcomeOf([&] { return lmd.Solve(); });
    if (test.warning.empty()) {
      EXPECT_EQ(outcome.code, S_OK);
      EXPECT_EQ(lmd.messages().MaxSeverity(), Severity::kInformative);
      EXPECT_EQ(lmd.Visits(L"Van"), L"BC");
    } else {
      EXPECT_EQ(outcome.code, solver_error::kInvalidInputRows);
      EXPECT_EQ(lmd.CountMessages(test.warning), 1);
    }
  }
}

// A solve spans one year at most. The warning names the row and field whose time lies on the last day, and those of
// the first day; where two times share a day, the one read first names it.
TEST(LastMileSolver, RefusesTimesMoreThanAYearApartNamingTheRowsOfBothEnds) {
  const double start_day = std::floor(Date(5, 4, 0));
  const auto at = [](int32_t order, std::wstring field, double date) {
    return [=](LastMile& lmd) { lmd.Edit(L"Orders", order, {{field, OleDate{date}}}); };
  };
  // A second route, some days after the first, that may start up to two hours late.
  const auto late_route = [=](int days, OleDate time) {
    return [=](LastMile& lmd) {
      lmd.AddRoute(L"Late", 'A',
                   {{L"EarliestStartDate", OleDate{start_day + days}},
                    {L"EarliestStartTime", time},
                    {L"StartFlexibility", 120.0}});
    };
  };
  const struct {
    std::function<void(LastMile&)> spread;
    std::wstring warning;  ///< None where the solve goes ahead.
  } cases[] = {
      {at(2, L"TimeWindowEnd", start_day + 365.5), L""},
      // Of a route only its date's day counts: neither the time of day nor the flexibility after it moves the range.
      {late_route(365, Clock(23, 59)), L""},
      {late_route(366, Clock(0)),
       L"Routes (Name = \"Late\") has a EarliestStartDate value that is more than one year after the EarliestStartDate "
       L"value of Routes (Name = \"Van\")."},
      {at(2, L"TimeWindowEnd", start_day + 366.5),
       L"Orders (Name = \"C\") has a TimeWindowEnd value that is more than one year after the EarliestStartDate value "
       L"of Routes (Name = \"Van\")."},
      {[&](LastMile& lmd) {
         at(1, L"InboundArriveTime", start_day - 400.5)(lmd);
         at(2, L"TimeWindowStart", start_day - 400.2)(lmd);
       },
       L"Routes (Name = \"Van\") has a EarliestStartDate value that is more than one year after the InboundArriveTime "
       L"value of Orders (Name = \"B\")."},
      {[&](LastMile& lmd) {
         at(1, L"OutboundDepartTime", start_day + 800.5)(lmd);
         at(2, L"InboundArriveTime", start_day + 800.7)(lmd);
         at(2, L"OutboundDepartTime", start_day + 801.5)(lmd);
         at(1, L"TimeWindowStart", start_day - 1.5)(lmd);
       },
       L"Orders (Name = \"C\") has a OutboundDepartTime value that is more than one year after the TimeWindowStart "
       L"value of Orders (Name = \"B\")."},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(ToUtf8(test.warning));
    LastMile lmd("BC", "A");
    lmd.AddRoute(L"Van", 'A');
    test.spread(lmd);
    const Outcome outcome = OutcomeOf([&] { return lmd.Solve(); });
    if (test.warning.empty()) {
      EXPECT_EQ(outcome.code, S_OK);
      EXPECT_EQ(lmd.CountMessages(L"more than one year after"), 0);
    } else {
      EXPECT_EQ(outcome.code, solver_error::kInvalidInputRows);
      EXPECT_EQ(lmd.CountMessages(test.warning), 1);
    }
  }
}

// A route's start date out of range is told of once, in the words of the route's own field; the day that enters the
// range is the date's, so that a start late on the last day is still on it.
TEST(LastMileSolver, ARouteStartDateOutOfRangeIsToldOfOnceAndALateStartOnTheLastDayIsOnIt) {
  const struct {
    double date;
    OleDate time;
    std::wstring warning;  ///< None where the date is taken.
  } cases[] = {
      {25568.0, Clock(8),
       L"A route has an EarliestStartDate field value before Jan. 1, 1970.  Routes: Name = \"Van\"."},
      {2958465.0, Clock(8),
       L"A route has an EarliestStartDate field value after Dec. 30, 9999.  Routes: Name = \"Van\"."},
      {2958464.0, OleDate{(86399.5) / 86400}, L""},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(ToUtf8(test.warning));
    LastMile lmd("B", "A");
    lmd.AddRoute(L"Van", 'A', {{L"EarliestStartDate", OleDate{test.date}}, {L"EarliestStartTime", test.time}});
    const Outcome outcome = OutcomeOf([&] { return lmd.Solve(); });
    if (test.warning.empty()) {
      EXPECT_EQ(outcome.code, S_OK) << outcome.description;
      EXPECT_EQ(lmd.CountMessages(L"Dec. 30, 9999"), 0);
    } else {
      EXPECT_EQ(outcome.code, solver_error::kInvalidInputRows);
      EXPECT_EQ(lmd.CountMessages(test.warning), 1);
      EXPECT_EQ(lmd.CountMessages(L"1970") + lmd.CountMessages(L"9999"), 1);
    }
  }
}

// A route without a start depot starts in the time zone of its first order, which is known only where the orders lie
// in one zone, or where the input's times are UTC and no zone is needed.
TEST(LastMileSolver, ARouteWithoutAStartDepotNeedsItsOrdersInOneTimeZoneUnlessTimesAreUtc) {
  static const TestNetwork zones = TwoZones();
  const std::wstring ambiguous =
      L"Orders has orders that are in different time zones and Routes has routes with virtual start depots.  The time "
      L"zone for the start time of each of those routes is ambiguous since it depends on the first assigned order.";
  for (const bool utc : {false, true}) {
    for (const std::string_view orders : {"AC", "C"}) {
      for (const bool start_depot : {false, true}) {
        SCOPED_TRACE(testing::Message() << "utc " << utc << ", orders " << orders << ", start depot " << start_depot);
        LastMile lmd(orders, "A", zones);
        Check(lmd.solver()->put_InputDateTimeFieldsAreUTC(utc));
        const int32_t van = lmd.AddRoute(L"Van", 'A');
        if (!start_depot) lmd.Edit(L"Routes", van, {{L"StartDepotName", Variant::Null()}});
        const bool refused = !utc && orders == "AC" && !start_depot;
        const Outcome outcome = OutcomeOf([&] { return lmd.Solve(); });
        EXPECT_EQ(outcome.code, refused ? solver_error::kInvalidInputRows : S_OK);
        EXPECT_EQ(lmd.CountMessages(ambiguous), refused ? 1 : 0);
        if (!refused) {
          EXPECT_EQ(lmd.Visits(L"Van").size(), orders.size());
        }
      }
    }
  }
}

// Zones that agree at the earliest start but change their clocks apart would still start such a route in the time of
// whichever order comes first on a later day: only zones that keep the same clocks all year are one.
TEST(LastMileSolver, ARouteWithoutAStartDepotNeedsItsOrdersInZonesWithTheSameClocksAllYear) {
  const auto two_zones = [](std::wstring_view first, std::wstring_view second) {
    return Streets("A---B---C")
        .Minutes("AB", 120)
        .Minutes("BC", 60)
        .TimeZone(std::wstring(first))
        .Adapt([second = std::wstring(second)](NetworkSchema& schema, Workspace&) {
          schema.time_zones.push_back(second);
          std::ranges::find(schema.attributes, L"TimeZone", &NetworkAttribute::name)
              ->evaluators.push_back(
                  {.source = L"Streets", .evaluator = FieldEvaluator{L"1 if !Name! == 'AB' else 2"}});
        })
        .Build();
  };
  const struct {
    std::wstring_view first, second;
    bool refused;
  } cases[] = {
      // One hour ahead of UTC on the day, but only one of them keeps summer time.
      {L"Europe/London", L"Africa/Lagos", true},
      // The same clocks under two names.
      {L"Europe/London", L"Europe/Lisbon", false},
      {L"Europe/Vaduz", L"Europe/Berlin", false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << std::string(test.first.begin(), test.first.end()) << " and "
                                    << std::string(test.second.begin(), test.second.end()));
    const TestNetwork zones = two_zones(test.first, test.second);
    LastMile lmd("AC", "A", zones);
    const int32_t van = lmd.AddRoute(L"Van", 'A');
    lmd.Edit(L"Routes", van, {{L"StartDepotName", Variant::Null()}});
    const Outcome outcome = OutcomeOf([&] { return lmd.Solve(); });
    EXPECT_EQ(outcome.code, test.refused ? solver_error::kInvalidInputRows : S_OK);
    EXPECT_EQ(lmd.CountMessages(L"routes with virtual start depots"), test.refused ? 1 : 0);
    if (!test.refused) {
      EXPECT_EQ(lmd.Visits(L"Van").size(), 2U);
    }
  }
}

// Overtime needs both its start and its cost: a start without a cost refuses the route, a cost without a start is
// only warned of, as it has nothing to charge.
TEST(LastMileSolver, AnOvertimeStartNeedsItsCostAndACostWithoutAStartIsWarnedOf) {
  const std::wstring no_cost =
      L"Routes (Name = \"Van\") has an OvertimeStartTime value but does not have a CostPerUnitOvertime value.";
  const std::wstring no_start =
      L"Routes (Name = \"Van\") has a CostPerUnitOvertime value but does not have an "
      L"OvertimeStartTime.  The CostPerUnitOvertime value will be ignored.";
  const struct {
    Variant start, cost;
    HRESULT code;
    int no_cost, no_start;
  } cases[] = {
      {Variant(30.0), Variant(), solver_error::kInvalidInputRows, 1, 0},
      {Variant(), Variant(2.0), S_OK, 0, 1},
      {Variant(30.0), Variant(2.0), S_OK, 0, 0},
      {Variant(), Variant(), S_OK, 0, 0},
      // An overtime cost equal to the cost per unit time (1 where none is given) is a valid one.
      {Variant(30.0), Variant(1.0), S_OK, 0, 0},
      {Variant(), Variant(1.0), S_OK, 0, 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.start.HasValue() * 2 + test.cost.HasValue());
    LastMile lmd("BC", "A");
    lmd.AddRoute(L"Van", 'A', {{L"OvertimeStartTime", test.start}, {L"CostPerUnitOvertime", test.cost}});
    const Outcome outcome = OutcomeOf([&] { return lmd.Solve(); });
    EXPECT_EQ(outcome.code, test.code);
    EXPECT_EQ(lmd.CountMessages(no_cost), test.no_cost);
    EXPECT_EQ(lmd.CountMessages(no_start), test.no_start);
    if (test.code == S_OK) {
      EXPECT_EQ(lmd.Visits(L"Van").size(), 2U) << "both orders";
    }
  }
}

// A zone is soft at 0 and hard at 1; any other hardness, or none, is warned of and hard.
TEST(LastMileSolver, AZoneOfAnotherHardnessIsWarnedOfAndHard) {
  const std::wstring warning =
      L"A route has an invalid IsHardZone field value.  This value is ignored and the zone is treated as hard.  "
      L"Routes: Name = \"Van\".";
  for (const Variant& hardness : {Variant(0), Variant(1), Variant(5), Variant()}) {
    SCOPED_TRACE(hardness.HasValue() ? hardness.ToInt32() : -1);
    LastMile lmd("C", "A");
    AddZoneNear(lmd, 'B');
    lmd.AddRoute(L"Van", 'A', {{L"ZoneName", std::wstring(L"Near")}, {L"IsHardZone", hardness}});
    const bool soft = hardness.HasValue() && hardness.ToInt32() == 0;
    const bool hard = hardness.HasValue() && hardness.ToInt32() == 1;
    ASSERT_OK(lmd.Solve());
    EXPECT_EQ(lmd.CountMessages(warning), soft || hard ? 0 : 1);
    // C lies outside the zone, so only a soft zone lets the van reach it.
    EXPECT_EQ(lmd.Visits(L"Van"), soft ? L"C" : L"");
  }
}

// The deliveries that the streets serve are refused when they would ride public transit.
TEST(LastMileSolver, RefusesAnImpedanceThatPublicTransitGives) {
  const TestNetwork town = Streets(kStreet).TimeZone(L"Europe/Vaduz").Adapt(AddTransitMode).Build();
  LastMile lmd("BC", "A", town);
  lmd.AddRoute(L"Van", 'A');
  ASSERT_OK(lmd.Solve());
  lmd.UseTravelMode(L"Riding Transit");
  // No solve here evaluates the timetables of public transit, so its travel mode is refused before it is planned.
  EXPECT_EQ(lmd.Solve(), solver_error::kInvalidContext);
  EXPECT_EQ(lmd.CountMessages(L"The travel mode uses an attribute \"Bus\" configured with an unsupported evaluator."),
            1);
}

TEST(LastMileSolver, RefusesAtTheSolveSettingsThatTheEngineCannotTake) {
  struct Case {
    std::string_view name;
    std::function<void(LastMile&)> set;
    std::wstring message;
  };
  const Case cases[] = {
      {"no distance to accumulate", [](LastMile& lmd) { lmd.Accumulate({}); }, L"An accumulate attribute is required."},
      {"a time to accumulate", [](LastMile& lmd) { lmd.Accumulate({L"Minutes"}); },
       L"Accumulate attribute is not distance-based."},
      {"a distance for impedance", [](LastMile& lmd) { Check(lmd.solver()->put_ImpedanceAttributeName(L"Meters")); },
       L"Impedance attribute is not time-based."},
      {"routes longer than a year", [](LastMile& lmd) { Check(lmd.solver()->put_MaxRouteTotalTime(366.0 * 24 * 60)); },
       L"Maximum route total time cannot be longer than one year."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    LastMile lmd("BC", "A");
    lmd.AddRoute(L"Van", 'A');
    test.set(lmd);
    EXPECT_EQ(lmd.Solve(), solver_error::kInvalidContext);
    EXPECT_EQ(lmd.CountMessages(test.message), 1);
    EXPECT_THAT(lmd.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(-1, -1));
  }
  // More than one distance is refused as it is set.
  LastMile lmd("BC", "A");
  EXPECT_EQ(
      lmd.solver()->put_AccumulateAttributeNames(Make<StringArray>(std::vector<std::wstring>{L"Meters", L"Meters"})),
      MakeHResult(0x800450CC));
}

TEST(LastMileSolver, RefusesBadSettings) {
  auto solver = Make<RZLastMileDeliverySolver>();
  struct Case {
    std::function<HRESULT()> put;
    HRESULT code;
  };
  const Case cases[] = {
      {[&] { return solver->put_EarliestRouteStartDate(Variant(OleDate{25568.0})); }, MakeHResult(0x80045145)},
      {[&] { return solver->put_EarliestRouteStartDate(Variant(OleDate{2958465.0})); }, MakeHResult(0x80045146)},
      {[&] { return solver->put_EarliestRouteStartDate(Variant(OleDate{45000.5})); }, MakeHResult(0x80045144)},
      {[&] { return solver->put_EarliestRouteStartDate(Variant(45000.0)); }, MakeHResult(0x80045143)},
      {[&] { return solver->put_EarliestRouteStartDate(Variant(OleDate{25569.0})); }, S_OK},
      {[&] { return solver->put_EarliestRouteStartTime(Variant(OleDate{1.0})); }, MakeHResult(0x80045148)},
      {[&] { return solver->put_EarliestRouteStartTime(Variant(OleDate{0.0})); }, S_OK},
      {[&] { return solver->put_MaxRouteTotalTime(Variant(L"90")); }, S_OK},
      {[&] { return solver->put_MaxRouteTotalTime(Variant(0.0)); }, MakeHResult(0x8004514A)},
      {[&] { return solver->put_OutputLines(OutputLineType::kTrueShape); }, MakeHResult(0x8004514D)},
      {[&] { return solver->put_OutputLines(static_cast<OutputLineType>(4)); }, E_INVALIDARG},
      {[&] { return solver->put_OutputLines(OutputLineType::kTrueShapeWithMeasure); }, S_OK},
      {[&] { return solver->put_TimeUnits(Units::kMeters); }, MakeHResult(0x800450C9)},
      {[&] { return solver->put_DistanceUnits(Units::kDecimalDegrees); }, MakeHResult(0x800450CA)},
      {[&] { return solver->put_SequenceGap(0); }, MakeHResult(0x8004514C)},
  };
  for (const Case& test : cases) EXPECT_EQ(test.put(), test.code);
  EXPECT_EQ(solver->settings().time_units, Units::kMinutes);
  EXPECT_EQ(solver->settings().max_route_total_time.ToDouble(), 90.0);
  EXPECT_TRUE(solver->UsesTimeOfDay());
}

}  // namespace
}  // namespace kovu::test
