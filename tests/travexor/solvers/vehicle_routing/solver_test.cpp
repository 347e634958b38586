// Vehicle routing solves on drawn streets whose blocks take a minute each.

#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include "platform/framework/settings.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/database_file_links.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/basics/private_settings.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/solving/routing_result.h"
#include "tests/support/solving/text_numbers.h"
#include "tests/support/solving/transit.h"
#include "tests/support/solving/two_zones.h"
#include "tests/support/solving/unwritable_search_logs.h"
#include "tests/travexor/solvers/vehicle_routing/fleet.h"
#include "tests/travexor/solvers/vehicle_routing/forwarding_engine.h"
#include "travexor/context/class_table.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/vrp_result.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/vehicle_routing/engine_adapters.h"
#include "travexor/solvers/vehicle_routing/errors.h"
#include "travexor/solvers/vehicle_routing/messages.h"
#include "travexor/solvers/vehicle_routing/road_connections.h"
#include "travexor/solvers/vehicle_routing/vrp_solver.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

/// A point that no street comes near, where an order has no place.
Ref<Geometry> OffTheMap() { return MakePoint({1e6, 1e6}, Town()->GetSpatialReference()); }

// The MediumDensity engine asks whether to stop only every few milliseconds; a cancel is still seen soon after it
// comes, not only after hundreds of questions.
// Users look a text up by its number, so the texts of the settings keep theirs.
TEST(VRPSolver, TextsKeepTheirNumbers) {
  const std::pair<ResourceString, int> cases[] = {
      {Message::VRPSolverName, 8150},
      {Message::TimeFieldUnitsNotTime, 8151},
      {Message::DistanceFieldUnitsNotDistance, 8152},
      {Message::VrpImpedanceNotTime, 8153},
      {Message::VrpOneAccumulateAttribute, 8154},
      {Message::VrpAccumulateNotDistance, 8155},
      {Message::VRPNoInternalMatrix, 8157},
      {Message::DefaultDateTooEarly, 8159},
      {Message::DefaultDateTooLate, 8160},
      {Message::VrpInvalidInput, 8165},
      {Message::VRPNegativeRevenue, 8211},
      {Message::VrpStartServiceWithoutDepot, 8215},
      {Message::VrpEndServiceWithoutDepot, 8217},
      {Message::VrpNegativeStartService, 8219},
      {Message::VrpEndServiceOverYear, 8222},
      {Message::VrpNegativeDelay, 8451},
      {Message::VrpDelayOverYear, 8452},
      {Message::VRPNegativeRenewalService, 8275},
      {Message::VRPRenewalServiceOverYear, 8276},
  };
  ExpectNumbers(cases);
}

TEST(VRPSolver, SeesACancelSoonEvenWhereTheEngineAsksSeldom) {
  const auto cancel = Make<TrackCancel>();
  const vrp::TrackCancelInterrupt interrupt(cancel.get());
  EXPECT_FALSE(interrupt.is_interrupted());
  cancel->Cancel();
  std::this_thread::sleep_for(vrp::TrackCancelInterrupt::kLongestWithoutCheck + std::chrono::milliseconds(5));
  bool seen = false;
  for (int question = 0; question < 8 && !seen; ++question) seen = interrupt.is_interrupted();
  EXPECT_TRUE(seen);
}

TEST(VRPSolver, ASolvedContextIsSavedAndLoadedWithItsResult) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  ASSERT_OK(fleet.Solve());
  const Ref<IRZContext> loaded = As<IRZContext>(LoadObject(SaveObject(&fleet.context())));
  ASSERT_TRUE(loaded);
  const Ref<IRZResult> result = Get(loaded, &IRZContext::get_Result);
  ASSERT_TRUE(As<IRZVRPResult>(result));
  EXPECT_TRUE(Get(result, &IRZResult::get_HasValidResult));
  const auto saved = Require<IRZVRPResult>(Get(&fleet.context(), &IRZContext::get_Result));
  const Ref<IRZContext> routes = Get(Require<IRZVRPResult>(result), &IRZVRPResult::get_InternalRouteContext);
  ASSERT_TRUE(Get(saved, &IRZVRPResult::get_InternalRouteContext));
  ASSERT_TRUE(routes);

  // Bound to the network, the context binds its route context too, which then solves and traverses it again.
  Check(Require<IRZContextEdit>(loaded)->Bind(Town().network(), nullptr));
  EXPECT_EQ(Get(routes, &IRZContext::get_NetworkDataset), Town().network());
  bool partial = false;
  ASSERT_OK(Get(routes, &IRZContext::get_Solver)->Solve(routes, Make<Messages>(), nullptr, &partial));
  const auto traversal = Require<IRZTraversalResultQuery>(Get(routes, &IRZContext::get_Result));
  EXPECT_GT(Get(traversal, &IRZTraversalResultQuery::get_ElementClass, ElementType::kEdge)->RowCount(), 0);
}

TEST(VRPSolver, ServesAStreetInOneRoundTrip) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van", L"Van", L"Van"));
  const std::vector<int32_t> sequence = fleet.Column<int32_t>(L"Orders", L"Sequence");
  EXPECT_TRUE(sequence == std::vector({2, 3, 4, 5}) || sequence == std::vector({5, 4, 3, 2}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({8}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTime"), AreNear({8}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"OrderCount"), AreNear({4}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalCost"), AreNear({8}));
  EXPECT_THAT(fleet.Column<int32_t>(L"DepotVisits", L"VisitType"), ElementsAre(1, 2));
  EXPECT_THAT(fleet.Column<double>(L"DepotVisits", L"CumulTravelTime"), AreNear({0, 8}));
  EXPECT_FALSE(fleet.partial());
}

TEST(VRPSolver, TellsOnceOfSearchLogsThatItsCostMatrixCannotWrite) {
  const UnwritableSearchLogs logs;
  Fleet fleet("BCDE");
  fleet.UsePath(SolvePath::kClassic);
  fleet.Van(L"Van", 10);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({8}));
  EXPECT_EQ(fleet.CountMessages(logs.Warning()), 1);
}

TEST(VRPSolver, ServesWithATravelModeThatMeasuresNoDistance) {
  Fleet fleet("BC");
  TravelModeSettings timed = *Town()->schema().FindTravelMode(L"Driving Time");
  timed.distance_attribute.clear();
  ASSERT_OK(
      fleet.settings<IRZSolverTravelModeDefinition>()->ApplyTravelMode(&fleet.context(), Make<TravelMode>(timed)));
  fleet.Van(L"Van", 10);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({4}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalDistance"), AreNear({0}));
}

TEST(VRPSolver, WaitsForAWindowAndCountsTheTimeInTheFieldUnits) {
  Fleet fleet("E");
  fleet.Edit(L"Orders", 1, {{L"TimeWindowStart", Variant(OleDate{Date(6, 1, 9)})}, {L"ServiceTime", 10.0}});
  // It must leave at 8:00, so it waits from 8:04 to 9:00, serves for ten hours and is back four minutes later.
  fleet.Van(
      L"Van", 10,
      {{L"EarliestStartTime", Variant(OleDate{Date(6, 1, 8)})}, {L"LatestStartTime", Variant(OleDate{Date(6, 1, 8)})}});
  fleet.settings<RZVRPSolver>()->put_TimeFieldUnits(Units::kHours);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Orders", L"WaitTime"), AreNear({56.0 / 60}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTime"), AreNear({1 + 10 + 4.0 / 60}));
  const Ref<Row> order = fleet.Rows(L"Orders").front();
  EXPECT_NEAR(order->Value(L"ArriveTime").ToDouble(), Date(6, 1, 8, 4), 1e-6);
  EXPECT_NEAR(order->Value(L"DepartTime").ToDouble(), Date(6, 1, 19), 1e-6);

  // Free to start later, it does not wait at all.
  fleet.Edit(L"Routes", 1, {{L"LatestStartTime", Variant(OleDate{Date(6, 1, 10)})}});
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Orders", L"WaitTime"), AreNear({0}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTime"), AreNear({10 + 8.0 / 60}));
  EXPECT_NEAR(fleet.Rows(L"Routes").front()->Value(L"StartTime").ToDouble(), Date(6, 1, 8, 56), 1e-6);
}

TEST(VRPSolver, ARouteStartsWhenItReachesItsDepotThoughItWaitsThereForTheDepotsSecondWindow) {
  Fleet fleet("E");
  fleet.Edit(L"Depots", 1,
             {{L"TimeWindowStart", Variant(OleDate{Date(6, 1, 7)})},
              {L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 7, 30)})},
              {L"TimeWindowStart2", Variant(OleDate{Date(6, 1, 8, 10)})},
              {L"TimeWindowEnd2", Variant(OleDate{Date(6, 1, 12)})}});
  // It must be at home at 8:00, where it waits until 8:10, and it is back eight minutes later.
  fleet.Van(
      L"Van", 10,
      {{L"EarliestStartTime", Variant(OleDate{Date(6, 1, 8)})}, {L"LatestStartTime", Variant(OleDate{Date(6, 1, 8)})}});
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"DepotVisits", L"WaitTime"), AreNear({10, 0}));
  EXPECT_NEAR(fleet.Rows(L"DepotVisits").front()->Value(L"ArriveTime").ToDouble(), Date(6, 1, 8), 1e-6);
  const Ref<Row> route = fleet.Rows(L"Routes").front();
  EXPECT_NEAR(route->Value(L"TotalTime").ToDouble(), 18, 1e-6);
  EXPECT_NEAR(route->Value(L"StartTime").ToDouble(), Date(6, 1, 8), 1e-6);
  EXPECT_NEAR(route->Value(L"StartTimeUTC").ToDouble(), Date(6, 1, 8), 1e-6);
  EXPECT_NEAR(route->Value(L"EndTime").ToDouble(), Date(6, 1, 8, 18), 1e-6);
  // A depot has no MaxViolationTime to miss.
  EXPECT_EQ(fleet.CountMessages(L"second time window"), 0);
}

// A start depot that opens only after the route's latest start still serves it, as it opens: the route starts then,
// and does not wait there from its latest start.
TEST(VRPSolver, ARouteStartsAsItsDepotOpensWhereThatIsAfterItsLatestStart) {
  Fleet fleet("E");
  fleet.Edit(
      L"Depots", 1,
      {{L"TimeWindowStart", Variant(OleDate{Date(6, 1, 9)})}, {L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 9, 30)})}});
  fleet.Van(L"Van", 10,
            {{L"EarliestStartTime", Variant(OleDate{Date(6, 1, 8)})},
             {L"LatestStartTime", Variant(OleDate{Date(6, 1, 8, 30)})}});
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"DepotVisits", L"WaitTime"), AreNear({0, 0}));
  const Ref<Row> route = fleet.Rows(L"Routes").front();
  EXPECT_NEAR(route->Value(L"StartTime").ToDouble(), Date(6, 1, 9), 1e-6);
  EXPECT_NEAR(route->Value(L"TotalTime").ToDouble(), 8, 1e-6);
}

TEST(VRPSolver, AnOrderOfTwoWindowsWithoutAViolationTimeIsToldThatItsFirstWindowIsHard) {
  Fleet fleet("BC");
  const Variant eight(OleDate{Date(6, 1, 8)});
  const Variant nine(OleDate{Date(6, 1, 9)});
  const Variant ten(OleDate{Date(6, 1, 10)});
  const Variant twelve(OleDate{Date(6, 1, 12)});
  for (int32_t id = 1; id <= 2; ++id) {
    fleet.Edit(L"Orders", id,
               {{L"TimeWindowStart", eight},
                {L"TimeWindowEnd", nine},
                {L"TimeWindowStart2", ten},
                {L"TimeWindowEnd2", twelve}});
  }
  fleet.Edit(L"Orders", 2, {{L"MaxViolationTime", 0.0}});
  fleet.Van(L"Van", 10, {{L"EarliestStartTime", eight}, {L"LatestStartTime", eight}});
  ASSERT_OK(fleet.Solve());
  EXPECT_EQ(fleet.CountMessages(L"Orders (Name = \"B\") has a second time window but does not have a MaxViolationTime "
                                L"value. The first time window will be interpreted as having a hard end time."),
            1);
  EXPECT_EQ(fleet.CountMessages(L"second time window"), 1);
}

TEST(VRPSolver, TakesABreakWithinItsWindow) {
  Fleet fleet("BCDE");
  for (int32_t id = 1; id <= 4; ++id) fleet.Edit(L"Orders", id, {{L"ServiceTime", 10.0}});
  fleet.Van(
      L"Van", 10,
      {{L"EarliestStartTime", Variant(OleDate{Date(6, 1, 8)})}, {L"LatestStartTime", Variant(OleDate{Date(6, 1, 8)})}});
  fleet.table(L"Breaks")->Insert({{L"RouteName", L"Van"},
                                  {L"ServiceTime", 15.0},
                                  {L"TimeWindowStart", Variant(OleDate{Date(6, 1, 8, 20)})},
                                  {L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 8, 30)})},
                                  {L"MaxViolationTime", 0.0}});
  ASSERT_OK(fleet.Solve());
  const Ref<Row> rest = fleet.Rows(L"Breaks").front();
  const double begins = rest->Value(L"ArriveTime").ToDouble() + rest->Value(L"WaitTime").ToDouble() / 1440;
  EXPECT_GE(begins, Date(6, 1, 8, 20) - 1e-7);
  EXPECT_LE(begins, Date(6, 1, 8, 30) + 1e-7);
  EXPECT_NEAR(rest->Value(L"DepartTime").ToDouble() - begins, 15.0 / 1440, 1e-7);
  EXPECT_GT(rest->Value(kSequenceField).ToInt32(), 1);
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalBreakServiceTime"), AreNear({15}));
  // Four orders of ten minutes, eight minutes of driving and the break: the break fits between orders without a wait.
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTime"), AreNear({63}, 1e-6));
  EXPECT_THAT(fleet.Violations(), ElementsAre(-1, -1, -1, -1));
}

TEST(VRPSolver, ARouteWithoutAnEndDepotEndsWithAVisitThatHasNoDepot) {
  Fleet fleet("C");
  fleet.Van(L"Van", 10, {{L"EndDepotName", Variant::Null()}});
  ASSERT_OK(fleet.Solve());
  const std::vector<Ref<Row>> visits = fleet.Rows(L"DepotVisits");
  ASSERT_EQ(visits.size(), 2u);
  EXPECT_EQ(visits[0]->Value(L"DepotName").ToString(), L"Home");
  EXPECT_TRUE(visits[1]->Value(L"DepotName").IsNull());
  EXPECT_TRUE(!visits[1]->Shape() || visits[1]->Shape()->IsEmpty());
  EXPECT_THAT(fleet.Column<int32_t>(L"DepotVisits", L"VisitType"), ElementsAre(1, 2));
  EXPECT_THAT(fleet.Column<int32_t>(L"DepotVisits", L"Sequence"), ElementsAre(1, 3));
  // The route ends where its last order is served, at the time it leaves there.
  const Ref<Row> order = fleet.Rows(L"Orders").front();
  for (const std::wstring_view field : {L"ArriveTime", L"ArriveTimeUTC"}) {
    EXPECT_NEAR(visits[1]->Value(field).ToDouble(),
                order->Value(std::wstring(L"Depart") + std::wstring(field.substr(6))).ToDouble(), 1e-9)
        << ToUtf8(field);
  }
}

// A van without a start depot starts at its first order, and one without an end depot ends at its last: a break that
// it takes before its first order or after its last lies there, whether or not its route is drawn along the streets.
TEST(VRPSolver, ABreakAtAnEndWithoutADepotLiesAtTheOrderThere) {
  struct Case {
    std::string_view name;
    std::wstring_view missing_depot;
    double window_start;  ///< Hours after midnight; the window lasts five minutes.
    bool first;           ///< Whether the break comes before the first order, rather than after the last.
  };
  // The orders take ten minutes each, so that a break due at 08:00 must come first.
  static constexpr Case kCases[] = {{"before the first order", L"StartDepotName", 8, true},
                                    {"after the last order", L"EndDepotName", 10, false}};
  for (const Case& c : kCases) {
    for (const OutputLineType lines : {OutputLineType::kTrueShape, OutputLineType::kNone}) {
      SCOPED_TRACE(testing::Message() << c.name << ", lines " << static_cast<int>(lines));
      Fleet fleet("BC");
      for (int32_t id = 1; id <= 2; ++id) fleet.Edit(L"Orders", id, {{L"ServiceTime", 10.0}});
      const auto eight = Variant(OleDate{Date(6, 1, 8)});
      fleet.Van(L"Van", 10,
                {{std::wstring(c.missing_depot), Variant::Null()},
                 {L"EarliestStartTime", eight},
                 {L"LatestStartTime", eight}});
      fleet.table(L"Breaks")->Insert({{L"RouteName", L"Van"},
                                      {L"ServiceTime", 15.0},
                                      {L"TimeWindowStart", Variant(OleDate{Date(6, 1, c.window_start)})},
                                      {L"TimeWindowEnd", Variant(OleDate{Date(6, 1, c.window_start, 5)})},
                                      {L"MaxViolationTime", 0.0}});
      ASSERT_OK(fleet.settings<RZVRPSolver>()->put_OutputLines(lines));
      ASSERT_OK(fleet.Solve());
      const Ref<Row> rest = fleet.Rows(L"Breaks").front();
      // The visit of the missing depot is the first stop or the last, and the break is next to it: the order beside
      // the break is the third stop either way.
      constexpr int32_t beside = 3;
      EXPECT_EQ(rest->Value(kSequenceField).ToInt32(), c.first ? 2 : 4);
      const std::vector<Ref<Row>> orders = fleet.Rows(L"Orders");
      const auto order =
          std::ranges::find(orders, beside, [](const Ref<Row>& row) { return row->Value(kSequenceField).ToInt32(); });
      ASSERT_NE(order, orders.end());
      ASSERT_TRUE(rest->Shape());
      EXPECT_NEAR(rest->Shape()->ToPoint().x, (*order)->Shape()->ToPoint().x, 1e-9);
      EXPECT_NEAR(rest->Shape()->ToPoint().y, (*order)->Shape()->ToPoint().y, 1e-9);
    }
  }
}

// Names match without regard to case in every script, and whatever locale the host runs in.
TEST(VRPSolver, ADepotIsNamedInAnyCase) {
  Fleet fleet("BC");
  fleet.Edit(L"Depots", 1, {{L"Name", L"Höhe"}});
  fleet.Van(L"Van", 10, {{L"StartDepotName", L"HÖHE"}, {L"EndDepotName", L"höhe"}});
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van"));
}

TEST(VRPSolver, TheRouteThatDirectionsDescribeStopsForEachBreakAndReachesEachStopWhenTheSolveDoes) {
  struct Case {
    const char* name;
    std::function<void(Fleet&, int32_t)> rest;
  };
  const Case kCases[] = {
      {"on the road, within four minutes of travel",
       [](Fleet& f, int32_t rest) {
         f.Edit(L"Breaks", rest, {{L"ServiceTime", 5.0}, {L"MaxTravelTimeBetweenBreaks", 4.0}, {L"IsPaid", 1}});
       }},
      {"at the order, once its window opens",
       [](Fleet& f, int32_t rest) {
         f.Edit(L"Breaks", rest,
                {{L"ServiceTime", 5.0},
                 {L"TimeWindowStart", OleDate{Date(6, 1, 8, 10)}},
                 {L"TimeWindowEnd", OleDate{Date(6, 1, 8, 11)}},
                 {L"MaxViolationTime", 0.0}});
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Two minutes to park and leave again at each place; it starts on the day of the break's window.
    Fleet fleet("E");
    fleet.Van(L"Van", 10,
              {{L"EndDepotName", Variant::Null()},
               {L"ArriveDepartDelay", 2.0},
               {L"EarliestStartTime", OleDate{Date(6, 1, 8)}},
               {L"LatestStartTime", OleDate{Date(6, 1, 10)}}});
    const int32_t rest = fleet.AddUnlocated(L"Breaks", nullptr, {{L"RouteName", L"Van"}});
    c.rest(fleet, rest);
    fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShape);
    ASSERT_OK(fleet.Solve());
    const auto result = As<IRZVRPResult>(Get(&fleet.context(), &IRZContext::get_Result));
    ASSERT_TRUE(result);
    const Ref<IRZContext> paths = Get(result, &IRZVRPResult::get_InternalRouteContext);
    ASSERT_TRUE(paths);
    std::map<StopRole, std::pair<int32_t, double>> reached;
    for (Row& stop : GetContextClassTable(paths, kStopsClass)->Search()) {
      StopRole role{};
      int32_t role_id = 0;
      Check(result->GetStopRole(stop.Id32(), &role, &role_id));
      reached[role] = {role_id, stop.Value(L"ArriveTimeUTC").ToDouble()};
    }
    ASSERT_TRUE(reached.contains(StopRole::kBreak));
    for (const auto& [role, class_name] :
         {std::pair(StopRole::kBreak, L"Breaks"), std::pair(StopRole::kOrder, L"Orders")}) {
      const Ref<Row> row = fleet.Rows(class_name).front();
      EXPECT_EQ(reached[role].first, row->Id32()) << ToUtf8(class_name);
      EXPECT_NEAR(reached[role].second, row->Value(L"ArriveTimeUTC").ToDouble(), 1e-6) << ToUtf8(class_name);
    }
  }
}

/// From 08:00 to 09:00 the two blocks from A to C take eight minutes, and the four around take four.
const TestNetwork& RushHourTown() {
  static const TestNetwork town = [] {
    std::array<double, 24> speeds;
    speeds.fill(1);
    speeds[8] = 0.25;
    return Streets(R"(
      A---B---C
      |       |
      D---E---F)")
        .Traffic("ABC", speeds)
        .TrafficEveryDay()
        .Build();
  }();
  return town;
}

/// An order at C in the rush-hour town, for a van that leaves home at eight and does not come back.
class RushHourFleet : public Fleet {
 public:
  explicit RushHourFleet(SolvePath path) : Fleet(RushHourTown(), "C") {
    UsePath(path);
    settings()->put_ImpedanceAttributeName(L"TravelTime");
    const Variant eight = OleDate{Date(6, 1, 8)};
    Van(L"Van", 10, {{L"EarliestStartTime", eight}, {L"LatestStartTime", eight}, {L"EndDepotName", Variant::Null()}});
  }
};

// The plan prices every leg without a time of day, so the route drawn along the streets keeps its way and its times
// also where the rush hour would send it around.
TEST(VRPSolver, TheDrawnRouteKeepsTheWaysAndTimesOfThePlanInTheRushHour) {
  const TestNetwork& town = RushHourTown();
  for (const SolvePath path : kBothPaths) {
    SCOPED_TRACE(path);
    RushHourFleet fleet(path);
    ASSERT_OK(fleet.Solve());
    const Ref<Row> order = fleet.Rows(L"Orders").front();
    EXPECT_NEAR(order->Value(L"ArriveTimeUTC").ToDouble(), Date(6, 1, 8, 2), 1e-6);
    EXPECT_EQ(town.LettersOn(*fleet.Rows(L"Routes").front()->Shape()), "ABC");
    const auto result = As<IRZVRPResult>(Get(&fleet.context(), &IRZContext::get_Result));
    const Ref<IRZContext> paths = Get(result, &IRZVRPResult::get_InternalRouteContext);
    ASSERT_TRUE(paths);
    for (Row& stop : GetContextClassTable(paths, kStopsClass)->Search()) {
      StopRole role{};
      int32_t role_id = 0;
      Check(result->GetStopRole(stop.Id32(), &role, &role_id));
      if (role != StopRole::kOrder) continue;
      EXPECT_NEAR(stop.Value(L"ArriveTimeUTC").ToDouble(), Date(6, 1, 8, 2), 1e-6) << "where the path reaches C";
    }
  }
}

// A rest taken partway lies on the way of the plan, where the drive of the plan reaches it, also in the rush hour.
TEST(VRPSolver, ABreakTakenPartwayInTheRushHourLiesOnTheWayOfThePlan) {
  for (const SolvePath path : kBothPaths) {
    SCOPED_TRACE(path);
    RushHourFleet fleet(path);
    fleet.table(L"Breaks")->Insert(
        {{L"RouteName", L"Van"}, {L"ServiceTime", 5.0}, {L"MaxTravelTimeBetweenBreaks", 1.5}, {L"IsPaid", 1}});
    fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShape);
    ASSERT_OK(fleet.Solve());
    const Ref<Row> rest = fleet.Rows(L"Breaks").front();
    // A minute and a half from home.
    EXPECT_NEAR(rest->Value(L"ArriveTimeUTC").ToDouble(), Date(6, 1, 8, 1) + 30 / 86400.0, 1e-6);
    const Vertex at = rest->Shape()->Position();
    const Vertex midway = RushHourTown().Point("BC")->Position();
    EXPECT_LT(std::hypot(at.x - midway.x, at.y - midway.y), 0.01) << "midway from B to C";
    EXPECT_NEAR(fleet.Rows(L"Orders").front()->Value(L"ArriveTimeUTC").ToDouble(), Date(6, 1, 8, 7), 1e-6);
  }
}

TEST(VRPSolver, ABreakTakenPartwayAlongADriveLiesOnTheRoad) {
  // After two and a half minutes of the four to E, where the route ends, the driver must rest: midway from C to D.
  Fleet fleet("E");
  fleet.Van(L"Van", 10, {{L"EndDepotName", Variant::Null()}});
  fleet.table(L"Breaks")->Insert(
      {{L"RouteName", L"Van"}, {L"ServiceTime", 5.0}, {L"MaxTravelTimeBetweenBreaks", 2.5}, {L"IsPaid", 1}});
  const auto place = [&] {
    const Ref<Row> rest = fleet.Rows(L"Breaks").front();
    EXPECT_NEAR(rest->Value(L"RelativePosition").ToDouble(), 0.625, 1e-9);
    return rest->ShapeCopy();
  };
  const auto near = [](const Ref<Geometry>& a, const Ref<Geometry>& b) {
    return std::hypot(a->Position().x - b->Position().x, a->Position().y - b->Position().y) < 0.01;
  };
  // Without the paths of the routes it lies at the nearer stop, here the order.
  fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kNone);
  ASSERT_OK(fleet.Solve());
  EXPECT_TRUE(near(place(), Town().Point('E')));

  fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShape);
  ASSERT_OK(fleet.Solve());
  EXPECT_TRUE(near(place(), Town().Point("CD")));

  // Two orders at E and two minutes of delay on each leg: the rest begins halfway through the delay between them, on
  // a drive of no length, and lies where that drive begins.
  Fleet twice("E");
  twice.AddPlace(L"Orders", Town(), Town().At('E'), {{L"Name", L"E2"}, {L"DeliveryQuantity_1", 1.0}});
  twice.Van(L"Van", 10, {{L"EndDepotName", Variant::Null()}, {L"ArriveDepartDelay", 2.0}});
  twice.table(L"Breaks")->Insert(
      {{L"RouteName", L"Van"}, {L"ServiceTime", 5.0}, {L"MaxTravelTimeBetweenBreaks", 7.0}, {L"IsPaid", 1}});
  twice.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShape);
  ASSERT_OK(twice.Solve());
  const Ref<Row> rest = twice.Rows(L"Breaks").front();
  EXPECT_NEAR(rest->Value(L"RelativePosition").ToDouble(), 0.5, 1e-9);
  EXPECT_TRUE(near(rest->ShapeCopy(), Town().Point('E')));
}

// The failure sends the user to the messages that name the routes, so each break limit that an empty route cannot
// keep has one.
TEST(VRPSolver, ARouteWhoseBreaksCannotKeepTheirLimitsEvenWithoutOrdersIsNamed) {
  struct Case {
    const char* limit;
    std::function<void(Fleet&)> van;
    const wchar_t* field;
    int32_t code;
  };
  const Case kCases[] = {
      {"work before the break",
       [](Fleet& f) {
         f.Van(L"Van", 10, {{L"StartDepotServiceTime", 5.0}});
       },
       L"MaxCumulWorkTime", 14},
      {"travel between breaks",
       [](Fleet& f) {
         f.Van(L"Van", 10, {{L"EndDepotName", L"End"}});
       },
       L"MaxTravelTimeBetweenBreaks", 13},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.limit);
    Fleet fleet("B");
    fleet.AddPlace(L"Depots", Town(), Town().At('E'), {{L"Name", L"End"}});
    c.van(fleet);
    fleet.table(L"Breaks")->Insert({{L"RouteName", L"Van"}, {L"ServiceTime", 5.0}, {c.field, 1.0}});
    EXPECT_EQ(fleet.Solve(), solver_error::kRoutesViolateConstraints);
    EXPECT_EQ(fleet.CountMessages(std::wstring(L"Routes (Name = \"Van\") has a Breaks ") + c.field +
                                  L" violation in its empty state."),
              1);
    EXPECT_THAT(fleet.Column<int32_t>(L"Routes", L"ViolatedConstraint_1"), ElementsAre(c.code));
  }
}

TEST(VRPSolver, ASmallVanServesAStreetByRenewingOnItsWay) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 2);
  fleet.table(L"RouteRenewals")->Insert({{L"RouteName", L"Van"}, {L"DepotName", L"Home"}, {L"ServiceTime", 5.0}});
  for (int solve = 0; solve < 2; ++solve) {
    ASSERT_OK(fleet.Solve());
    EXPECT_THAT(fleet.Violations(), ElementsAre(-1, -1, -1, -1));
    EXPECT_THAT(fleet.Column<int32_t>(L"DepotVisits", L"VisitType"), testing::UnorderedElementsAre(1, 3, 2));
    EXPECT_THAT(fleet.Column<double>(L"Routes", L"RenewalCount"), AreNear({1}));
    EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalRenewalServiceTime"), AreNear({5}));
    // Two there and back, and two more: 2 + 2 + 4 + 4 minutes of driving.
    EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({12}));
    const std::vector<std::wstring> sequences = fleet.Column<std::wstring>(L"RouteRenewals", L"Sequences");
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_EQ(sequences.front().find(L' '), std::wstring::npos) << "one visit, listed once";
  }
}

TEST(VRPSolver, BreaksAreRefusedOutOfOrder) {
  Fleet fleet("B");
  fleet.Van(L"Van", 10);
  for (const double precedence : {1.0, 3.0}) {
    fleet.table(L"Breaks")->Insert({{L"RouteName", L"Van"},
                                    {L"Precedence", precedence},
                                    {L"ServiceTime", 5.0},
                                    {L"MaxCumulWorkTime", 60.0 * precedence}});
  }
  fleet.ExpectRefused(L"Breaks does not have a row with RouteName = Van and Precedence = 2.");
}

// A refused break is told of for its own fault alone: its route's breaks are not checked together without it, as if
// its precedence had no row.
TEST(VRPSolver, ARefusedBreakIsNotToldOfAsMissingFromItsRoute) {
  Fleet fleet("B");
  fleet.Van(L"Van", 10);
  for (const double precedence : {1.0, 2.0}) {
    fleet.table(L"Breaks")->Insert({{L"RouteName", L"Van"},
                                    {L"Precedence", precedence},
                                    {L"ServiceTime", precedence == 1 ? -5.0 : 5.0},
                                    {L"MaxCumulWorkTime", 60.0 * precedence}});
  }
  fleet.ExpectRefused(L"Breaks (RouteName = \"Van\", Precedence = 1) has a zero or negative ServiceTime value.");
  EXPECT_EQ(fleet.CountMessages(L"does not have a row with RouteName"), 0);
}

TEST(VRPSolver, SharesTheOrdersAmongVansByCapacity) {
  Fleet fleet("BCDE");
  fleet.Van(L"Small", 2);
  fleet.Van(L"Other", 2);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"OrderCount"), AreNear({2, 2}));
  EXPECT_THAT(fleet.Violations(), ElementsAre(-1, -1, -1, -1));
}

TEST(VRPSolver, AnchoredOrdersGoFirstAndLastOnTheRouteThatTheSolveChooses) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  // An anchored order takes no RouteName or Sequence, so that even an unknown route is not looked at.
  fleet.Edit(L"Orders", 2, {{L"AssignmentRule", 4}});
  fleet.Edit(L"Orders", 3, {{L"AssignmentRule", 5}, {L"RouteName", L"Nowhere"}, {L"Sequence", 7}});
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Violations(), ElementsAre(-1, -1, -1, -1));
  // Home, C, B, E, D, home: two blocks more than the drive along the street and back.
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(3, 2, 5, 4));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({10}));
}

/// Each case keeps one order out for one reason, and the order names it.
TEST(VRPSolver, AnOrderLeftOutSaysWhy) {
  struct Case {
    const char* cause;
    std::string_view orders;
    std::function<void(Fleet&)> setup;
    int32_t code;
    int left_out = 1;
  };
  const Case kCases[] = {
      {"capacity", "BCD", [](Fleet& f) { f.Van(L"Van", 2); }, 1},
      {"order count", "BCD",
       [](Fleet& f) {
         f.Van(L"Van", 10, {{L"MaxOrderCount", 2}});
       },
       0},
      {"hard window", "BCD",
       [](Fleet& f) {
         f.Van(L"Van", 10,
               {{L"EarliestStartTime", OleDate{Date(6, 1, 8)}}, {L"LatestStartTime", OleDate{Date(6, 1, 10)}}});
         f.Edit(L"Orders", 3,
                {{L"TimeWindowStart", Variant(OleDate{Date(6, 1, 7)})},
                 {L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 7, 30)})},
                 {L"MaxViolationTime", 0.0}});
       },
       5},
      {"unreachable", "BCF", [](Fleet& f) { f.Van(L"Van", 10); }, 10},
      {"specialty", "BCD",
       [](Fleet& f) {
         f.Van(L"Van", 10);
         f.table(L"OrderSpecialties")->Insert({{L"OrderName", L"D"}, {L"SpecialtyName", L"Fridge"}});
         f.table(L"RouteSpecialties")->Insert({{L"RouteName", L"Van"}, {L"SpecialtyName", L"Crane"}});
       },
       6},
      {"hard zone", "BCE",
       [](Fleet& f) {
         f.Van(L"Van", 10);
         const Vertex a = Town().Point('A')->Position();
         const Vertex d = Town().Point('D')->Position();
         const Vertex e = Town().Point('E')->Position();
         const double x = (d.x + e.x) / 2;
         const double margin = (e.x - d.x) / 2;
         f.table(L"RouteZones")
             ->Insert({{L"Shape", MakePolygon({{a.x - margin, a.y - margin},
                                               {x, a.y - margin},
                                               {x, a.y + margin},
                                               {a.x - margin, a.y + margin},
                                               {a.x - margin, a.y - margin}},
                                              Town().Point('A')->GetSpatialReference())},
                       {L"RouteName", L"Van"}});
       },
       7},
      {"pair that cannot make its transit time", "BCD",
       [](Fleet& f) {
         f.Van(L"Van", 10);
         f.Edit(L"Orders", 1, {{L"DeliveryQuantity_1", Variant::Null()}, {L"PickupQuantity_1", 1.0}});
         f.table(L"OrderPairs")
             ->Insert({{L"FirstOrderName", L"B"}, {L"SecondOrderName", L"D"}, {L"MaxTransitTime", 1.0}});
       },
       8, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cause);
    Fleet fleet(c.orders);
    c.setup(fleet);
    ASSERT_OK(fleet.Solve());
    EXPECT_TRUE(fleet.partial());
    // The warning that says so carries a success, as the solve is one.
    EXPECT_THAT(fleet.messages().All(),
                testing::Contains(GPMessage{Severity::kWarning, solver_error::kSomeOrdersNotRouted,
                                            L"Some or all orders could not be routed due to violated constraints."}));
    const std::vector<int32_t> codes = fleet.Violations();
    EXPECT_EQ(std::ranges::count(codes, -1), std::ssize(codes) - c.left_out);
    EXPECT_EQ(std::ranges::count(codes, c.code), c.left_out) << testing::PrintToString(codes);
  }
}

// The pickup B can be served by no route in its window, so the pair is left out. Code 9 is the reason of an order that
// broke nothing itself: the delivery D says 9 where only van Big, with room, tried the pair. Where van Small, allowed
// one order, had no room for the pair, both orders broke its order count, and that is what each says.
TEST(VRPSolver, AnOrderLeftOutWithItsPairSaysSoWhereItBrokeNothingItself) {
  struct Case {
    const char* fleet;
    bool small_van;
    std::vector<int32_t> pickup, delivery;
  };
  const Case kCases[] = {
      {"a van with room", false, {5}, {9}},
      {"and a full van", true, {0, 5}, {0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fleet);
    Fleet fleet("BCD");
    fleet.Van(L"Big", 10,
              {{L"EarliestStartTime", OleDate{Date(6, 1, 8)}}, {L"LatestStartTime", OleDate{Date(6, 1, 10)}}});
    if (c.small_van) {
      fleet.Van(L"Small", 10,
                {{L"EarliestStartTime", OleDate{Date(6, 1, 8)}},
                 {L"LatestStartTime", OleDate{Date(6, 1, 10)}},
                 {L"MaxOrderCount", 1}});
    }
    fleet.Edit(L"Orders", 1,
               {{L"DeliveryQuantity_1", Variant::Null()},
                {L"PickupQuantity_1", 1.0},
                {L"TimeWindowStart", Variant(OleDate{Date(6, 1, 7)})},
                {L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 7, 30)})},
                {L"MaxViolationTime", 0.0}});
    fleet.table(L"OrderPairs")->Insert({{L"FirstOrderName", L"B"}, {L"SecondOrderName", L"D"}});
    ASSERT_OK(fleet.Solve());
    std::vector<std::vector<int32_t>> codes(3);
    for (int k = 1; k <= 4; ++k) {
      const std::vector<int32_t> column = fleet.Column<int32_t>(L"Orders", L"ViolatedConstraint_" + std::to_wstring(k));
      for (size_t i = 0; i < codes.size(); ++i) {
        if (column[i] >= 0) codes[i].push_back(column[i]);
      }
    }
    EXPECT_THAT(codes[0], testing::UnorderedElementsAreArray(c.pickup));
    EXPECT_THAT(codes[1], testing::IsEmpty());
    EXPECT_THAT(codes[2], testing::UnorderedElementsAreArray(c.delivery));
  }
}

// A zone holds the points inside it, not those on its edge: C, on the edge that the hard zones of vans West and East
// share, is in neither and is left out, with either engine, until the zones overlap at C. On the edge of a soft zone it
// costs nothing, and is served.
TEST(VRPSolver, AnOrderOnTheEdgeThatTwoHardZonesShareIsInNeither) {
  const Ref<SpatialReference> reference = Town().Point('A')->GetSpatialReference();
  const Vertex a = Town().Point('A')->Position();
  const Vertex c = Town().Point('C')->Position();
  const Vertex e = Town().Point('E')->Position();
  const double margin = (c.x - a.x) / 4;
  const auto zone = [&](double west, double east) {
    const double south = a.y - margin, north = a.y + margin;
    return MakePolygon({{west, south}, {east, south}, {east, north}, {west, north}, {west, south}}, reference);
  };
  const struct {
    const char* name;
    double overlap;  ///< How far the zone of West reaches past C.
    int32_t hard;
    std::vector<int32_t> violations;
  } cases[] = {
      {"hard zones that share C's edge", 0, 1, {-1, 7, -1}},
      {"hard zones that overlap at C", margin, 1, {-1, -1, -1}},
      {"soft zones that share C's edge", 0, 0, {-1, -1, -1}},
  };
  for (const std::wstring_view engine : {L"", L"MediumDensity"}) {
    for (const auto& test : cases) {
      SCOPED_TRACE(testing::Message() << ToUtf8(engine) << ": " << test.name);
      Fleet fleet("BCD");
      fleet.Van(L"West", 10);
      fleet.Van(L"East", 10);
      if (!engine.empty()) fleet.Override(L"VrpEngine", Variant(std::wstring(engine)));
      fleet.table(L"RouteZones")
          ->Insert({{L"Shape", zone(a.x - margin, c.x + test.overlap)},
                    {L"RouteName", L"West"},
                    {L"IsHardZone", test.hard}});
      fleet.table(L"RouteZones")
          ->Insert({{L"Shape", zone(c.x, e.x + margin)}, {L"RouteName", L"East"}, {L"IsHardZone", test.hard}});
      ASSERT_OK(fleet.Solve());
      EXPECT_EQ(fleet.Violations(), test.violations);
      // Soft zones let one van, which costs less than two, take all three.
      if (!test.hard) continue;
      const std::vector<std::wstring> routes = fleet.Column<std::wstring>(L"Orders", L"RouteName");
      EXPECT_EQ(routes.front(), L"West");
      EXPECT_EQ(routes.back(), L"East");
    }
  }
}

// The expected times are Python's zoneinfo's: Europe changes to summer time at 01:00 UTC on 29 March 2026.
TEST(VRPSolver, TimesAreLocalToEachStopAcrossAChangeOfDaylightSavingTime) {
  static const TestNetwork zones = TwoZones();
  Analysis fleet(zones.network(), Make<RZVRPSolver>());
  fleet.UseTravelMode(L"Driving Time");
  fleet.AddPlace(L"Depots", zones, zones.At('A'), {{L"Name", L"Vaduz"}});
  // Opens at 04:00 in London, 03:00 UTC.
  fleet.AddPlace(L"Orders", zones, zones.At('C'),
                 {{L"Name", L"London"}, {L"TimeWindowStart", Variant(OleDate{Date(3, 29, 4)})}});
  const auto start = Variant(OleDate{Date(3, 29, 0, 30)});
  fleet.AddUnlocated(L"Routes", nullptr,
                     {{L"Name", L"Van"},
                      {L"StartDepotName", L"Vaduz"},
                      {L"EndDepotName", L"Vaduz"},
                      {L"EarliestStartTime", start},
                      {L"LatestStartTime", start}});
  ASSERT_OK(fleet.Solve());
  const Ref<Row> order = fleet.Rows(L"Orders").front();
  const Ref<Row> route = fleet.Rows(L"Routes").front();
  const auto at = [](const Ref<Row>& row, std::wstring_view field) { return row->Value(field).ToDouble(); };
  EXPECT_NEAR(at(route, L"StartTimeUTC"), Date(3, 28, 23, 30), 1e-7);
  EXPECT_NEAR(at(order, L"ArriveTimeUTC"), Date(3, 29, 2, 30), 1e-7);
  EXPECT_NEAR(at(order, L"ArriveTime"), Date(3, 29, 3, 30), 1e-7);
  EXPECT_NEAR(at(order, L"DepartTime"), Date(3, 29, 4), 1e-7);
  EXPECT_NEAR(at(order, L"WaitTime"), 30, 1e-7);
  EXPECT_NEAR(at(route, L"EndTimeUTC"), Date(3, 29, 6), 1e-7);
  EXPECT_NEAR(at(route, L"EndTime"), Date(3, 29, 8), 1e-7);
  EXPECT_NEAR(at(route, L"StartTime"), Date(3, 29, 0, 30), 1e-7);
}

// A cost matrix that cannot be solved fails the fleet's solve as the failure of its internal cost matrix, and the
// matrix's own reason is told: with a time of day, depots and orders in two zones are origins that it refuses. It
// refuses them as it locates them, right after the orders, so a bad row of a later class is never read; a bad order
// refuses the input before its places are located at all.
TEST(VRPSolver, ACostMatrixThatCannotBeSolvedFailsAsTheInternalCostMatrix) {
  struct Case {
    const char* name;
    /// Adds a bad row; none for a sound input.
    std::function<void(Analysis&)> add;
    std::wstring untold;
    bool refused = false;  ///< The input is refused before its places are located.
  };
  const Case cases[] = {
      {"sound", nullptr, L""},
      {"a bad break",
       [](Analysis& f) {
         f.table(L"Breaks")->Insert(
             {{L"RouteName", L"Nobody"}, {L"Precedence", 1}, {L"ServiceTime", 5.0}, {L"MaxCumulWorkTime", 60.0}});
       },
       L"Breaks (RouteName = \"Nobody\", Precedence = 1) has a RouteName value for an unknown route."},
      {"a bad pair",
       [](Analysis& f) {
         f.table(L"OrderPairs")->Insert({{L"SecondOrderName", L"London"}});
       },
       L"OrderPairs (ObjectID = 1) does not have a FirstOrderName value."},
      {"a bad order",
       [](Analysis& f) {
         f.Edit(L"Orders", 1, {{L"ServiceTime", -1.0}});
       },
       L"in different time zones", true}};
  static const TestNetwork zones = TwoZones();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analysis fleet(zones.network(), Make<RZVRPSolver>());
    fleet.UseTravelMode(L"Driving Time");
    fleet.AddPlace(L"Depots", zones, zones.At('A'), {{L"Name", L"Vaduz"}});
    fleet.AddPlace(L"Orders", zones, zones.At('C'), {{L"Name", L"London"}});
    fleet.AddUnlocated(L"Routes", nullptr,
                       {{L"Name", L"Van"}, {L"StartDepotName", L"Vaduz"}, {L"EndDepotName", L"Vaduz"}});
    if (c.add) c.add(fleet);
    const auto timed = fleet.settings<IRZTimeAwareSolverSettings>();
    ASSERT_OK(timed->put_TimeOfDay(Date(6, 1, 8)));
    ASSERT_OK(timed->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
    const HRESULT failure = c.refused ? vrp_error::kInvalidInput : solver_error::kInternalODFailure;
    EXPECT_EQ(fleet.Solve(), failure);
    EXPECT_EQ(ErrorDescription(failure), c.refused ? L"Invalid input in the RZ classes."
                                                   : L"Failure while working with internal OD cost matrix problem "
                                                     L"instance.");
    if (c.refused) {
      EXPECT_EQ(fleet.CountMessages(L"Orders (Name = \"London\") has a negative ServiceTime value."), 1);
    } else {
      EXPECT_EQ(fleet.CountMessages(L"\"Origins\" has origins that are in different time zones."), 1);
    }
    if (!c.untold.empty()) {
      EXPECT_EQ(fleet.CountMessages(c.untold), 0) << c.untold;
    }
  }
}

// A window of times alone that ends on the clock before it starts ends at that time of the next day, also where the
// clocks change overnight: 04:00 in Vaduz on 29 March 2026 is 02:00 UTC, not the 03:00 UTC that comes a day after
// 04:00 of the 28th. The van leaves at 22:00 and takes 6.5 hours at its depot, so that it comes at 03:30 UTC.
TEST(VRPSolver, AWindowThatEndsOnTheNextDayEndsThereAtThatTimeAcrossAChangeOfTheClocks) {
  static const TestNetwork zones = TwoZones();
  Analysis fleet(zones.network(), Make<RZVRPSolver>());
  fleet.UseTravelMode(L"Driving Time");
  ASSERT_OK(fleet.settings<RZVRPSolver>()->put_DefaultDate(Date(3, 28, 0)));
  fleet.AddPlace(L"Depots", zones, zones.At('A'), {{L"Name", L"Vaduz"}});
  fleet.AddPlace(L"Orders", zones, zones.At('A'),
                 {{L"Name", L"Night"},
                  {L"TimeWindowStart", Variant(Clock(22))},
                  {L"TimeWindowEnd", Variant(Clock(4))},
                  {L"MaxViolationTime", Variant()}});
  fleet.AddUnlocated(L"Routes", nullptr,
                     {{L"Name", L"Van"},
                      {L"StartDepotName", L"Vaduz"},
                      {L"EndDepotName", L"Vaduz"},
                      {L"StartDepotServiceTime", 390.0},
                      {L"EarliestStartTime", Variant(Clock(22))},
                      {L"LatestStartTime", Variant(Clock(22))}});
  ASSERT_OK(fleet.Solve());
  const Ref<Row> order = fleet.Rows(L"Orders").front();
  EXPECT_NEAR(order->Value(L"ArriveTimeUTC").ToDouble(), Date(3, 29, 3, 30), 1e-7);
  EXPECT_NEAR(order->Value(L"ViolationTime").ToDouble(), 90, 1e-7);
}

// An order at `other`, in the other zone than those of `fleet`, makes the start times of a route without a start
// depot ambiguous.
void ExpectStartZoneAmbiguous(const TestNetwork& zones, const std::function<void(Analysis&)>& fleet, char other) {
  Analysis both(zones.network(), Make<RZVRPSolver>());
  fleet(both);
  both.AddPlace(L"Orders", zones, zones.At(other), {{L"Name", L"Elsewhere"}});
  EXPECT_EQ(both.Solve(), vrp_error::kInvalidInput);
  EXPECT_EQ(both.CountMessages(
                L"Orders has orders that are in different time zones and Routes has routes with virtual start depots."),
            1);
}

// A route may start at its first order or end at its last, but one that names no depot at all is refused.
TEST(VRPSolver, RefusesARouteWithoutADepotAtEitherEnd) {
  Fleet fleet("BC");
  fleet.Van(L"Van", 10, {{L"StartDepotName", Variant::Null()}, {L"EndDepotName", L" "}});
  fleet.ExpectRefused(L"Routes (Name = \"Van\") does not have a StartDepotName value nor an EndDepotName value.");
  fleet.Edit(L"Routes", 1, {{L"EndDepotName", L"Home"}});
  ASSERT_OK(fleet.Solve());
}

// A route that ends at a depot but has none to start from starts at its first order, so its start times are local to
// the orders, not to its end depot; where the orders lie in two zones that is ambiguous.
TEST(VRPSolver, ARouteWithOnlyAnEndDepotStartsInTheTimeOfItsOrders) {
  static const TestNetwork zones = TwoZones();
  const auto van_to_vaduz = [](Analysis& fleet) {
    fleet.UseTravelMode(L"Driving Time");
    fleet.AddPlace(L"Depots", zones, zones.At('A'), {{L"Name", L"Vaduz"}});
    fleet.AddPlace(L"Orders", zones, zones.At('C'), {{L"Name", L"London"}});
    const auto start = Variant(OleDate{Date(6, 1, 8)});
    fleet.AddUnlocated(
        L"Routes", nullptr,
        {{L"Name", L"Van"}, {L"EndDepotName", L"Vaduz"}, {L"EarliestStartTime", start}, {L"LatestStartTime", start}});
  };
  Analysis london(zones.network(), Make<RZVRPSolver>());
  van_to_vaduz(london);
  ASSERT_OK(london.Solve());
  const Ref<Row> order = london.Rows(L"Orders").front();
  const Ref<Row> route = london.Rows(L"Routes").front();
  // 08:00 in London is 07:00 UTC in summer; in Vaduz it would be 06:00. The drive back takes three hours.
  const std::tuple<const Ref<Row>&, std::wstring_view, double> kTimes[] = {{order, L"ArriveTimeUTC", Date(6, 1, 7)},
                                                                           {order, L"ArriveTime", Date(6, 1, 8)},
                                                                           {route, L"StartTime", Date(6, 1, 8)},
                                                                           {route, L"EndTimeUTC", Date(6, 1, 10)},
                                                                           {route, L"EndTime", Date(6, 1, 12)}};
  for (const auto& [row, field, date] : kTimes)
    EXPECT_NEAR(row->Value(field).ToDouble(), date, 1e-7) << std::wstring(field);

  ExpectStartZoneAmbiguous(zones, van_to_vaduz, 'A');
}

// A break may be taken at any depot or order of its route, so the window of a time-window break is local to them all:
// where they lie in two zones it is ambiguous, unless the input's times are UTC.
TEST(VRPSolver, RefusesATimeWindowBreakWhereDepotsAndOrdersLieInTwoZones) {
  static const TestNetwork zones = TwoZones();
  for (const bool utc : {false, true}) {
    SCOPED_TRACE(utc);
    const auto solver = Make<RZVRPSolver>();
    solver->put_InputDateTimeFieldsAreUTC(utc);
    Analysis fleet(zones.network(), solver);
    fleet.UseTravelMode(L"Driving Time");
    fleet.AddPlace(L"Depots", zones, zones.At('A'), {{L"Name", L"Vaduz"}});
    fleet.AddPlace(L"Orders", zones, zones.At('C'), {{L"Name", L"London"}});
    fleet.AddUnlocated(L"Routes", nullptr, {{L"Name", L"Van"}, {L"StartDepotName", L"Vaduz"}});
    // From 09:00 to 12:00.
    fleet.table(L"Breaks")->Insert(
        {{L"RouteName", L"Van"}, {L"ServiceTime", 5.0}, {L"TimeWindowStart", 0.375}, {L"TimeWindowEnd", 0.5}});
    const std::wstring ambiguous =
        L"Depots and Orders have depots and orders that are in different time zones and Breaks has breaks with time "
        L"windows.";
    if (utc) {
      ASSERT_OK(fleet.Solve());
      EXPECT_EQ(fleet.CountMessages(ambiguous), 0);
    } else {
      EXPECT_EQ(fleet.Solve(), vrp_error::kInvalidInput);
      EXPECT_EQ(fleet.CountMessages(ambiguous), 1);
    }
  }
}

// A route whose depots are unknown or unlocated is refused by its own message also where stops keep local times; its
// start time, which no depot places in a zone, must not fail the solve first.
TEST(VRPSolver, ARouteWithoutAPlacedDepotIsRefusedOnANetworkOfTimeZones) {
  static const TestNetwork zones = TwoZones();
  for (const bool unlocated : {false, true}) {
    SCOPED_TRACE(unlocated);
    Analysis fleet(zones.network(), Make<RZVRPSolver>());
    fleet.UseTravelMode(L"Driving Time");
    fleet.AddPlace(L"Depots", zones, zones.At('A'), {{L"Name", L"Vaduz"}});
    if (unlocated) fleet.AddUnlocated(L"Depots", nullptr, {{L"Name", L"Nowhere"}});
    fleet.AddPlace(L"Orders", zones, zones.At('C'), {{L"Name", L"London"}});
    fleet.AddUnlocated(L"Routes", nullptr, {{L"Name", L"Van"}, {L"StartDepotName", L"Vaduz"}});
    // Its default start times are times of day, which only a depot's zone turns into moments.
    fleet.AddUnlocated(L"Routes", nullptr,
                       {{L"Name", L"Lost"}, {L"StartDepotName", L"Nowhere"}, {L"EndDepotName", L"Nowhere"}});
    EXPECT_EQ(fleet.Solve(), MakeHResult(0x800450D2));
    EXPECT_EQ(fleet.CountMessages(L"The network has no junction"), 0);
    // A depot that cannot be placed is refused by its own message; the route that names it is not told it is unknown.
    EXPECT_EQ(fleet.CountMessages(L"Depots (Name = \"Nowhere\") is unlocated."), unlocated ? 1 : 0);
    EXPECT_EQ(fleet.CountMessages(L"has a StartDepotName value for an unknown depot."), unlocated ? 0 : 1);
    EXPECT_EQ(fleet.CountMessages(L"has an EndDepotName value for an unknown depot."), unlocated ? 0 : 1);
  }
}

// The failure sends the user to the orders' ViolatedConstraint fields, so they say why each order was left out.
TEST(VRPSolver, FailsWhenNoOrderCanBeRoutedAndSaysWhyOfEachOrder) {
  Fleet unreachable("F");
  unreachable.Van(L"Van", 10);
  EXPECT_EQ(unreachable.Solve(), MakeHResult(0x800450E6));
  EXPECT_THAT(unreachable.Violations(), ElementsAre(10));

  Fleet small("BC");
  small.Van(L"Van", 0.5);
  EXPECT_EQ(small.Solve(), MakeHResult(0x800450E6));
  EXPECT_THAT(small.Violations(), ElementsAre(1, 1));
  const int32_t not_reached = static_cast<int32_t>(LocationStatus::kNotReached);
  EXPECT_THAT(small.Column<int32_t>(L"Orders", L"Status"), ElementsAre(not_reached, not_reached));
}

// A solve that fails once it has written its plan, where the streets cannot follow a route within the route cutoff,
// leaves no order on a route and no visit, as any failed solve does; the orders keep the routes and places they had,
// and the next solve gives the whole answer.
TEST(VRPSolver, ASolveThatCannotFollowItsRoutesLeavesNoOrderOnARoute) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  fleet.Edit(L"Orders", 1, {{L"AssignmentRule", 1}, {L"RouteName", L"Van"}, {L"Sequence", 7}});
  ASSERT_OK(fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
  // The way between home and E takes four minutes.
  fleet.Override(L"RouteCutoff", 2.5);
  EXPECT_EQ(fleet.Solve(), solver_error::kInternalRouteFailure);
  EXPECT_EQ(fleet.CountMessages(L"No solution found."), 1);
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"", L"", L""));
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(7, -1, -1, -1));
  EXPECT_THAT(fleet.Column<double>(L"Orders", L"ArriveTime"), AreNear({-1, -1, -1, -1}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"OrderCount"), AreNear({-1}));
  EXPECT_TRUE(fleet.Rows(L"DepotVisits").empty());

  fleet.Override(L"RouteCutoff", 100.0);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"OrderCount"), AreNear({4}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalCost"), AreNear({8}));
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van", L"Van", L"Van"));
}

TEST(VRPSolver, ABadValueFailsTheSolveAfterEveryRowIsRead) {
  Fleet fleet("BC");
  fleet.Edit(L"Orders", 1, {{L"ServiceTime", -1.0}});
  fleet.Edit(
      L"Orders", 2,
      {{L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 9)})}, {L"TimeWindowStart2", Variant(OleDate{Date(6, 1, 10)})}});
  fleet.Van(L"Van", 10, {{L"StartDepotName", L"Nowhere"}});
  EXPECT_EQ(fleet.Solve(), MakeHResult(0x800450D2));
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Status"), ElementsAre(4, 4));
  for (const wchar_t* text :
       {L"has a negative ServiceTime value.", L"has a TimeWindowEnd value but does not have a TimeWindowStart value.",
        L"has a StartDepotName value for an unknown depot."}) {
    EXPECT_EQ(fleet.CountMessages(text), 1) << text;
  }
}

/// One bad value, and the message that the row gets for it.
struct BadValue {
  const wchar_t* class_name;
  std::vector<Table::NamedValue> values;
  const wchar_t* text;
};

TEST(VRPSolver, EachBadValueIsNamedByItsOwnMessage) {
  const Variant nine(OleDate{Date(6, 1, 9)});
  const Variant ten(OleDate{Date(6, 1, 10)});
  // A date in 1900, the last day of 9999, and a time before the default date, which is no time of day.
  const Variant before_1970(OleDate{100});
  const Variant after_9999(OleDate{2958465.5});
  const Variant negative(OleDate{-0.5});
  const BadValue cases[] = {
      {L"Orders", {{L"MaxViolationTime", -1.0}}, L"Orders (Name = \"B\") has a negative MaxViolationTime value."},
      {L"Orders", {{L"ServiceTime", 600000.0}}, L"Orders (Name = \"B\") has a ServiceTime value longer than one year."},
      {L"Orders",
       {{L"TimeWindowStart", ten}, {L"TimeWindowEnd", nine}},
       L"Orders (Name = \"B\") has a TimeWindowStart value later than its TimeWindowEnd value."},
      {L"Orders",
       {{L"TimeWindowStart", nine}, {L"TimeWindowEnd", ten}, {L"TimeWindowStart2", ten}},
       L"Orders (Name = \"B\") has a first time window that ends after the beginning of the second time window."},
      {L"Orders",
       {{L"TimeWindowEnd2", ten}},
       L"Orders (Name = \"B\") has a TimeWindowEnd2 value but does not have a TimeWindowStart2 value."},
      {L"Orders",
       {{L"AssignmentRule", 1}},
       L"Orders (Name = \"B\") has an AssignmentRule value of PreserveRoute or PreserveRouteAndRelativeSequence but "
       L"does not have a RouteName value."},
      {L"Orders",
       {{L"InboundArriveTime", ten}, {L"OutboundDepartTime", nine}},
       L"Orders (Name = \"B\") has an InboundArriveTime value that is later than its OutboundDepartTime value."},
      {L"Orders", {{L"DeliveryQuantity_1", -1.0}}, L"Orders (Name = \"B\") has a negative DeliveryQuantity value."},
      {L"Orders", {{L"Name", L"C"}}, L"Orders (ObjectID = 2) has the same Name value as (ObjectID = 1)."},
      {L"Orders",
       {{L"RouteName", L"Truck"}, {L"AssignmentRule", 1}, {L"Sequence", 1}},
       L"Orders (Name = \"B\") has a RouteName value for an unknown route."},
      {L"Routes",
       {{L"CostPerUnitTime", 0.0}},
       L"Routes (Name = \"Van\") has a zero or negative CostPerUnitTime value."},
      {L"Routes",
       {{L"MaxOrderCount", 2000}},
       L"Routes (Name = \"Van\") has a MaxOrderCount value greater than one thousand."},
      {L"Routes",
       {{L"EarliestStartTime", ten}, {L"LatestStartTime", nine}},
       L"Routes (Name = \"Van\") has an EarliestStartTime value later than its LatestStartTime value."},
      // A start time out of range is refused alone; the other start time, left at its default, is not compared with it.
      {L"Routes",
       {{L"EarliestStartTime", before_1970}},
       L"Routes (Name = \"Van\") has an EarliestStartTime value before Jan. 1, 1970."},
      {L"Routes",
       {{L"EarliestStartTime", after_9999}},
       L"Routes (Name = \"Van\") has an EarliestStartTime value after Dec. 30, 9999."},
      {L"Routes",
       {{L"LatestStartTime", negative}},
       L"Routes (Name = \"Van\") has a LatestStartTime value before Jan. 1, 1970."},
      {L"Routes",
       {{L"LatestStartTime", after_9999}},
       L"Routes (Name = \"Van\") has a LatestStartTime value after Dec. 30, 9999."},
      // Beside the other start time's default, a time of day.
      {L"Routes",
       {{L"LatestStartTime", ten}},
       L"Routes (Name = \"Van\") has an EarliestStartTime value without date but a LatestStartTime value with date."},
      {L"Routes",
       {{L"EarliestStartTime", nine}},
       L"Routes (Name = \"Van\") has a LatestStartTime value without date but an EarliestStartTime value with date."},
      {L"Routes",
       {{L"EndDepotName", L"Nowhere"}},
       L"Routes (Name = \"Van\") has an EndDepotName value for an unknown depot."},
      {L"Routes",
       {{L"EndDepotName", L""}, {L"EndDepotServiceTime", 0.0}},
       L"Routes (Name = \"Van\") does not have an EndDepotName value but has an EndDepotServiceTime value."},
      {L"Routes",
       {{L"StartDepotServiceTime", -1.0}},
       L"Routes (Name = \"Van\") has a negative StartDepotServiceTime value."},
      {L"Routes",
       {{L"ArriveDepartDelay", 600000.0}},
       L"Routes (Name = \"Van\") has an ArriveDepartDelay value longer than one year."},
      {L"Routes", {{L"MaxTotalTime", 0.0}}, L"Routes (Name = \"Van\") has a zero or negative MaxTotalTime value."},
      {L"Routes", {{L"MaxTotalTime", -5.0}}, L"Routes (Name = \"Van\") has a zero or negative MaxTotalTime value."},
      {L"Routes",
       {{L"MaxTotalTravelTime", 0.0}},
       L"Routes (Name = \"Van\") has a zero or negative MaxTotalTravelTime value."},
      {L"Routes",
       {{L"MaxTotalTravelTime", 600.0}, {L"MaxTotalTime", 480.0}},
       L"Routes (Name = \"Van\") has a MaxTotalTime value smaller than its MaxTotalTravelTime value."},
      {L"Routes",
       {{L"MaxTotalDistance", 0.0}},
       L"Routes (Name = \"Van\") has a zero or negative MaxTotalDistance value."},
      {L"Routes",
       {{L"MaxTotalDistance", -3.0}},
       L"Routes (Name = \"Van\") has a zero or negative MaxTotalDistance value."},
      {L"Routes",
       {{L"MaxTotalDistance", 1e10}},
       L"Routes (Name = \"Van\") has a MaxTotalDistance value greater than one million kilometers."},
      {L"Routes",
       {{L"OvertimeStartTime", -1.0}, {L"CostPerUnitOvertime", 2.0}},
       L"Routes (Name = \"Van\") has a zero or negative OvertimeStartTime value."},
      {L"Routes",
       {{L"OvertimeStartTime", 60.0}},
       L"Routes (Name = \"Van\") has an OvertimeStartTime value but does not have a CostPerUnitOvertime value."},
      {L"Routes",
       {{L"CostPerUnitOvertime", 0.0}, {L"OvertimeStartTime", 60.0}},
       L"Routes (Name = \"Van\") has a zero or negative CostPerUnitOvertime value."},
      {L"Routes",
       {{L"CostPerUnitOvertime", 3e9}, {L"OvertimeStartTime", 60.0}},
       L"Routes (Name = \"Van\") has a CostPerUnitOvertime value greater than one billion."},
      {L"Routes", {{L"FixedCost", 2e9}}, L"Routes (Name = \"Van\") has a FixedCost value greater than one billion."},
      {L"Routes",
       {{L"CostPerUnitTime", 2e9}},
       L"Routes (Name = \"Van\") has a CostPerUnitTime value greater than one billion."},
      {L"Routes",
       {{L"CostPerUnitDistance", 2e9}},
       L"Routes (Name = \"Van\") has a CostPerUnitDistance value greater than one billion."},
      {L"Orders",
       {{L"TimeWindowStart", before_1970}},
       L"Orders (Name = \"B\") has a TimeWindowStart value before Jan. 1, 1970."},
      {L"Orders",
       {{L"TimeWindowStart", nine}, {L"TimeWindowEnd", after_9999}},
       L"Orders (Name = \"B\") has a TimeWindowEnd value after Dec. 30, 9999."},
      {L"Orders",
       {{L"TimeWindowStart2", negative}},
       L"Orders (Name = \"B\") has a TimeWindowStart2 value before Jan. 1, 1970."},
      {L"Orders",
       {{L"InboundArriveTime", before_1970}},
       L"Orders (Name = \"B\") has an InboundArriveTime value before Jan. 1, 1970."},
      {L"Orders",
       {{L"InboundArriveTime", after_9999}},
       L"Orders (Name = \"B\") has an InboundArriveTime value after Dec. 30, 9999."},
      {L"Orders",
       {{L"OutboundDepartTime", negative}},
       L"Orders (Name = \"B\") has a OutboundDepartTime value before Jan. 1, 1970."},
      {L"Orders",
       {{L"OutboundDepartTime", after_9999}},
       L"Orders (Name = \"B\") has a OutboundDepartTime value after Dec. 30, 9999."},
      {L"Orders", {{L"Revenue", 2e9}}, L"Orders (Name = \"B\") has a Revenue value greater than one billion."},
      {L"Orders", {{L"CurbApproach", 4}}, L"Orders (Name = \"B\") has an invalid CurbApproach value."},
      {L"Orders", {{L"CurbApproach", -1}}, L"Orders (Name = \"B\") has an invalid CurbApproach value."},
      {L"Depots",
       {{L"TimeWindowEnd", before_1970}},
       L"Depots (Name = \"Home\") has a TimeWindowEnd value before Jan. 1, 1970."},
      {L"Depots",
       {{L"TimeWindowStart2", after_9999}},
       L"Depots (Name = \"Home\") has a TimeWindowStart2 value after Dec. 30, 9999."},
      {L"Orders",
       {{L"AssignmentRule", 0}, {L"RouteName", L"Van"}},
       L"Orders (Name = \"B\") has an AssignmentRule value of ExcludeFromSolve but has a RouteName value for a "
       L"non-excluded route."},
      {L"Orders",
       {{L"AssignmentRule", 0}, {L"RouteName", L"Truck"}},
       L"Orders (Name = \"B\") has a RouteName value for an unknown route."},
      {L"Orders",
       {{L"TimeWindowStart", nine}, {L"TimeWindowEnd", Variant(OleDate{0.5})}},
       L"Orders (Name = \"B\") has a mix of values with dates and without dates in its time window fields."},
      {L"Orders",
       {{L"TimeWindowStart", nine}, {L"MaxViolationTime", 30.0}},
       L"Orders (Name = \"B\") has a MaxViolationTime value but does not have a TimeWindowEnd value."},
      {L"Orders",
       {{L"TimeWindowStart", nine},
        {L"TimeWindowEnd", ten},
        {L"TimeWindowStart2", Variant(OleDate{Date(6, 1, 11)})},
        {L"MaxViolationTime2", 30.0}},
       L"Orders (Name = \"B\") has a MaxViolationTime2 value but does not have a TimeWindowEnd2 value."},
      {L"Breaks",
       {{L"MaxViolationTime", 30.0}},
       L"Breaks (RouteName = \"Van\", Precedence = 1) has a MaxViolationTime value but does not have a TimeWindowEnd "
       L"value."},
      {L"Orders",
       {{L"AssignmentRule", 0}, {L"Sequence", 2}},
       L"Orders (Name = \"B\") has a Sequence value but does not have a RouteName value."},
      {L"Orders",
       {{L"AssignmentRule", 2}, {L"Sequence", 2}},
       L"Orders (Name = \"B\") has a Sequence value but does not have a RouteName value."},
      {L"Orders",
       {{L"AssignmentRule", 0}, {L"RouteName", L"Van"}, {L"Sequence", -1}},
       L"Orders (Name = \"B\") has a negative Sequence value."},
      {L"Orders",
       {{L"TimeWindowStart", nine},
        {L"TimeWindowEnd", ten},
        {L"TimeWindowStart2", Variant(OleDate{Date(6, 1, 11)})},
        {L"MaxViolationTime", 90.0}},
       L"Orders (Name = \"B\") has a first time window that ends after the beginning of the second time window."},
      {L"Breaks",
       {{L"ServiceTime", -1.0}},
       L"Breaks (RouteName = \"Van\", Precedence = 1) has a zero or negative ServiceTime value."},
      {L"Breaks",
       {{L"MaxTravelTimeBetweenBreaks", -5.0}},
       L"Breaks (RouteName = \"Van\", Precedence = 1) has a zero or negative MaxTravelTimeBetweenBreaks value."},
      {L"Breaks",
       {{L"MaxTravelTimeBetweenBreaks", Variant()}, {L"MaxCumulWorkTime", -5.0}},
       L"Breaks (RouteName = \"Van\", Precedence = 1) has a zero or negative MaxCumulWorkTime value."},
      {L"Breaks",
       {{L"MaxTravelTimeBetweenBreaks", Variant()}, {L"TimeWindowStart", before_1970}, {L"TimeWindowEnd", nine}},
       L"Breaks (RouteName = \"Van\", Precedence = 1) has a TimeWindowStart value before Jan. 1, 1970."},
      {L"OrderPairs",
       {{L"MaxTransitTime", -1.0}},
       L"OrderPairs (FirstOrderName = \"B\", SecondOrderName = \"C\") has a zero or negative MaxTransitTime value."},
      {L"RouteSpecialties",
       {{L"RouteName", L"Truck"}},
       L"RouteSpecialties (RouteName = \"Truck\", SpecialtyName = \"Cold\") has a RouteName value for an unknown "
       L"route."},
  };
  for (const BadValue& bad : cases) {
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    // Orders: the first; Routes: the van; Depots: the only one; in the other classes, a row that would be accepted.
    const std::wstring_view name = bad.class_name;
    if (name == L"Breaks") {
      fleet.table(name)->Insert(
          {{L"RouteName", L"Van"}, {L"ServiceTime", 5.0}, {L"MaxTravelTimeBetweenBreaks", 240.0}});
    } else if (name == L"OrderPairs") {
      fleet.Edit(L"Orders", 1, {{L"DeliveryQuantity_1", 0.0}, {L"PickupQuantity_1", 1.0}});
      fleet.table(name)->Insert({{L"FirstOrderName", L"B"}, {L"SecondOrderName", L"C"}});
    } else if (name == L"RouteSpecialties") {
      fleet.table(name)->Insert({{L"RouteName", L"Van"}, {L"SpecialtyName", L"Cold"}});
    }
    const Ref<Row> row = fleet.table(bad.class_name)->GetRow(1);
    for (const auto& [field, value] : bad.values) row->Set(field, value);
    row->Store();
    fleet.ExpectRefused(bad.text);
  }
}

// The pickup, with one limit or the other, and the delivery, with a departure limit, are each told of.
TEST(VRPSolver, PairedOrdersTakeNoArrivalOrDepartureLimit) {
  for (const wchar_t* field : {L"InboundArriveTime", L"OutboundDepartTime"}) {
    SCOPED_TRACE(field);
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.Edit(L"Orders", 1,
               {{L"DeliveryQuantity_1", 0.0}, {L"PickupQuantity_1", 1.0}, {field, Variant(OleDate{Date(6, 1, 9)})}});
    fleet.Edit(L"Orders", 2, {{L"OutboundDepartTime", Variant(OleDate{Date(6, 1, 23)})}});
    fleet.table(L"OrderPairs")->Insert({{L"FirstOrderName", L"B"}, {L"SecondOrderName", L"C"}});
    fleet.ExpectRefused(
        L"OrderPairs (FirstOrderName = \"B\", SecondOrderName = \"C\") has a FirstOrderName value for an order with "
        L"an InboundArriveTime or an OutboundDepartTime value.");
    EXPECT_EQ(fleet.CountMessages(L"OrderPairs (FirstOrderName = \"B\", SecondOrderName = \"C\") has a "
                                  L"SecondOrderName value for an order with an InboundArriveTime or an "
                                  L"OutboundDepartTime value."),
              1);
  }
}

// The first of two windows ends hard: a violation time of it that stops short of the second window is told of, and
// the order is served in a window as before.
TEST(VRPSolver, AViolationOfTheFirstOfTwoWindowsIsWarnedOfAndIgnored) {
  Fleet fleet("BC");
  fleet.Van(L"Van", 10,
            {{L"EarliestStartTime", OleDate{Date(6, 1, 8)}}, {L"LatestStartTime", OleDate{Date(6, 1, 10)}}});
  fleet.Edit(L"Orders", 1,
             {{L"TimeWindowStart", Variant(OleDate{Date(6, 1, 9)})},
              {L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 10)})},
              {L"TimeWindowStart2", Variant(OleDate{Date(6, 1, 11)})},
              {L"TimeWindowEnd2", Variant(OleDate{Date(6, 1, 12)})},
              {L"MaxViolationTime", 30.0}});
  ASSERT_OK(fleet.Solve());
  EXPECT_EQ(
      fleet.CountMessages(L"Orders (Name = \"B\") has a second time window and a positive MaxViolationTime value. "
                          L"This combination has been deprecated and the MaxViolationTime value will be treated as "
                          L"zero. The first time window is regarded as having a hard end time."),
      1);
}

// An order whose window has a date and another whose window is a time of day on the default date may each be fine,
// but the user meant one of the two for both.
TEST(VRPSolver, OrdersWithAndWithoutDatesDoNotMix) {
  Fleet fleet("BC");
  fleet.Van(L"Van", 10);
  fleet.Edit(L"Orders", 1, {{L"TimeWindowStart", Variant(OleDate{Date(6, 1, 9)})}});
  fleet.Edit(L"Orders", 2, {{L"TimeWindowStart", Variant(OleDate{0.375})}});
  fleet.ExpectRefused(L"Orders time window fields have a mix of values with dates and without dates.");
  EXPECT_EQ(fleet.CountMessages(L"has a mix of values with dates and without dates in its time window fields."), 0);
}

// So do routes: a route whose own start times mix the two is told of by its row, the class only beside another route.
TEST(VRPSolver, RoutesWithAndWithoutDatesDoNotMix) {
  const Variant eight(OleDate{Date(6, 1, 8)});
  const Variant ten(OleDate{Date(6, 1, 10)});
  const std::wstring row_mix =
      L"Routes (Name = \"Mixed\") has an EarliestStartTime value without date but a LatestStartTime value with date.";
  const std::wstring class_mix = L"Routes time window fields have a mix of values with dates and without dates.";
  struct Case {
    std::string_view name;
    bool dated_van;    ///< Van starts on a date, else at its times of day.
    bool mixed_van;    ///< A second van, Mixed, starts at 8:00 on no date and at 10:00 on a date.
    int row_messages;  ///< Of Mixed's own mixture.
    int class_messages;
  };
  const Case cases[] = {
      {"a dated van beside one at its times of day", true, false, 0, 1},
      {"a van that mixes the two beside one without dates", false, true, 1, 1},
      {"a van that mixes the two beside one with dates", true, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    if (c.dated_van) fleet.Edit(L"Routes", 1, {{L"EarliestStartTime", eight}, {L"LatestStartTime", ten}});
    if (c.mixed_van) {
      fleet.Van(L"Mixed", 10, {{L"LatestStartTime", ten}});
    } else {
      fleet.Van(L"Other", 10);
    }
    EXPECT_EQ(fleet.Solve(), vrp_error::kInvalidInput);
    EXPECT_EQ(fleet.CountMessages(row_mix), c.row_messages);
    EXPECT_EQ(fleet.CountMessages(class_mix), c.class_messages);
  }

  // One van alone that mixes them is told of once, by its row.
  Fleet alone("BC");
  alone.Van(L"Mixed", 10, {{L"LatestStartTime", ten}});
  alone.ExpectRefused(row_mix);
  EXPECT_EQ(alone.CountMessages(class_mix), 0);
}

// A route that stays out of the solve is known by its name: the rows of other classes that name it are passed over,
// and an order is told that it may not keep to it.
TEST(VRPSolver, TheRowsOfAnExcludedRouteArePassedOver) {
  for (const bool kept_to_it : {false, true}) {
    SCOPED_TRACE(kept_to_it);
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.Van(L"Spare", 10, {{L"AssignmentRule", 0}});
    fleet.table(L"Breaks")->Insert(
        {{L"RouteName", L"Spare"}, {L"ServiceTime", 5.0}, {L"MaxTravelTimeBetweenBreaks", 240.0}});
    fleet.table(L"RouteRenewals")->Insert({{L"RouteName", L"Spare"}, {L"DepotName", L"Home"}});
    fleet.table(L"RouteSpecialties")->Insert({{L"RouteName", L"spare"}, {L"SpecialtyName", L"Cold"}});
    fleet.Edit(L"Orders", 2, {{L"AssignmentRule", 0}, {L"RouteName", L"Spare"}});
    if (!kept_to_it) {
      ASSERT_OK(fleet.Solve());
      EXPECT_EQ(fleet.CountMessages(L"unknown route"), 0);
      continue;
    }
    fleet.Edit(L"Orders", 1, {{L"AssignmentRule", 2}, {L"RouteName", L"Spare"}});
    fleet.ExpectRefused(
        L"Orders (Name = \"B\") does not have an AssignmentRule value of ExcludeFromSolve but has a RouteName value "
        L"for an excluded route.");
  }
}

/// The names of the fields whose values in `row` are not `values`, those of a row of the same table; the shape aside.
std::vector<std::wstring> ChangedFields(const Row& row, const std::vector<Variant>& values) {
  std::vector<std::wstring> changed;
  const Fields& fields = row.GetFields();
  for (int field = 0; field < fields.Count(); ++field) {
    if (field != fields.ShapeIndex() && !(row.Value(field) == values[static_cast<size_t>(field)]))
      changed.push_back(fields[field].name);
  }
  return changed;
}

/// A row of a table of fleets: what it is called, what it does to the fleet, and the code that the solve then gives.
struct FleetCase {
  std::string_view name;
  std::function<void(Fleet&)> setup;
  HRESULT code;
};

// A route and an order that their AssignmentRule excludes keep what the solve before wrote in them, the route's line
// included, whether the solve succeeds, fails before its answer or fails as it writes it; the solve's own routes and
// orders are emptied as ever. The break of the excluded route gives up its times, as every break does, but keeps its
// Sequence, and the route has no visits.
TEST(VRPSolver, AnExcludedRouteAndOrderKeepWhatTheSolveBeforeWrote) {
  const FleetCase cases[] = {
      {"the solve succeeds", [](Fleet&) {}, S_OK},
      {"the solve fails before its answer",
       [](Fleet& fleet) {
         fleet.Edit(L"Orders", 1, {{L"ServiceTime", -1.0}});
       },
       vrp_error::kInvalidInput},
      // The way between home and E takes four minutes.
      {"the solve fails as it writes its answer", [](Fleet& fleet) { fleet.Override(L"RouteCutoff", 2.5); },
       solver_error::kInternalRouteFailure},
  };
  for (const FleetCase& test : cases) {
    SCOPED_TRACE(test.name);
    Fleet fleet("BCDE");
    fleet.Van(L"Van", 10);
    const int32_t spare = fleet.Van(L"Spare", 10);
    for (const int32_t id : {1, 2, 4}) fleet.Edit(L"Orders", id, {{L"AssignmentRule", 2}, {L"RouteName", L"Van"}});
    fleet.Edit(L"Orders", 3, {{L"AssignmentRule", 1}, {L"RouteName", L"Spare"}, {L"Sequence", 1}});
    fleet.table(L"Breaks")->Insert({{L"RouteName", L"Spare"},
                                    {L"ServiceTime", 5.0},
                                    {L"TimeWindowStart", Variant(Clock(8))},
                                    {L"TimeWindowEnd", Variant(Clock(9))}});
    ASSERT_OK(fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
    ASSERT_OK(fleet.Solve());
    ASSERT_THAT(fleet.Column<double>(L"Routes", L"OrderCount"), AreNear({3, 1}));
    ASSERT_THAT(fleet.Column<int32_t>(L"Breaks", kSequenceField), ElementsAre(testing::Gt(1)));
    const Ref<Table> routes = fleet.table(L"Routes");
    const Ref<Table> orders = fleet.table(L"Orders");
    const Ref<Geometry> line = routes->GetRow(spare)->ShapeCopy();
    ASSERT_TRUE(line && !line->IsEmpty());
    fleet.Edit(L"Routes", spare, {{L"AssignmentRule", 0}});
    fleet.Edit(L"Orders", 3, {{L"AssignmentRule", 0}});
    const std::vector<Variant> route_written = routes->GetRow(spare)->Values();
    const std::vector<Variant> order_written = orders->GetRow(3)->Values();
    const std::vector<int32_t> break_sequence = fleet.Column<int32_t>(L"Breaks", kSequenceField);

    test.setup(fleet);
    EXPECT_EQ(fleet.Solve(), test.code);
    EXPECT_THAT(ChangedFields(*routes->GetRow(spare), route_written), testing::IsEmpty());
    EXPECT_THAT(ChangedFields(*orders->GetRow(3), order_written), testing::IsEmpty());
    const Ref<Geometry> kept_line = routes->GetRow(spare)->Shape();
    EXPECT_TRUE(kept_line && kept_line->Equals(*line));
    EXPECT_EQ(fleet.Column<int32_t>(L"Breaks", kSequenceField), break_sequence);
    EXPECT_THAT(fleet.Column<double>(L"Breaks", L"ArriveTime"), AreNear({-1}));
    EXPECT_THAT(fleet.Column<std::wstring>(L"DepotVisits", L"RouteName"), testing::Each(L"Van"));
    if (test.code == S_OK) {
      EXPECT_THAT(fleet.Column<double>(L"Routes", L"OrderCount"), AreNear({3, 1}));
      EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van", L"Spare", L"Van"));
    } else {
      EXPECT_THAT(fleet.Column<double>(L"Routes", L"OrderCount"), AreNear({-1, 1}));
      EXPECT_THAT(fleet.Column<double>(L"Orders", L"ArriveTime"), ElementsAre(-1, -1, testing::Gt(0), -1));
      EXPECT_TRUE(fleet.Rows(L"DepotVisits").empty());
    }
  }
}

// An excluded order keeps the status that an earlier solve gave it, as "not reached", but not that of values refused
// by a solve before once the solve finds them sound: an excluded order may name only an excluded route.
TEST(VRPSolver, AnExcludedOrderGivesUpTheStatusOfARefusalThatNoLongerHolds) {
  Fleet fleet("BCD");
  fleet.Van(L"Van", 10);
  fleet.Edit(L"Orders", 3, {{L"DeliveryQuantity_1", 20.0}});
  ASSERT_OK(fleet.Solve());
  ASSERT_THAT(fleet.Column<int32_t>(L"Orders", kStatusField), ElementsAre(0, 0, 5));
  fleet.Edit(L"Orders", 3, {{L"AssignmentRule", 0}});
  fleet.Edit(L"Orders", 2, {{L"AssignmentRule", 0}, {L"RouteName", L"Van"}});
  EXPECT_EQ(fleet.Solve(), vrp_error::kInvalidInput);
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", kStatusField), ElementsAre(0, 4, 5));

  fleet.Edit(L"Orders", 2, {{L"RouteName", Variant::Null()}, {kSequenceField, Variant::Null()}});
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", kStatusField), ElementsAre(0, 0, 5));
}

// An AssignmentRule out of range is warned of and taken for the default: the order is placed by the solve, and the
// route is solved.
TEST(VRPSolver, AnAssignmentRuleOutOfRangeIsWarnedOfAndTakenForTheDefault) {
  Fleet fleet("BC");
  fleet.Van(L"Van", 10, {{L"AssignmentRule", 2}});
  fleet.Edit(L"Orders", 1, {{L"AssignmentRule", 7}});
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van"));
  EXPECT_EQ(fleet.CountMessages(L"An order has an invalid AssignmentRule field value.  This value is ignored and the "
                                L"default value is used.  Orders: Name = \"B\"."),
            1);
  EXPECT_EQ(fleet.CountMessages(L"A route has an invalid AssignmentRule field value.  This value is ignored and the "
                                L"default value is used.  Routes: Name = \"Van\"."),
            1);
}

// Passed over, the rows of an excluded route are still checked as any other: only their route stays out. Each row is
// named by the names that it holds.
TEST(VRPSolver, TheRowsOfAnExcludedRouteAreStillChecked) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"Breaks", L"Breaks (RouteName = \"Spare\", Precedence = 1) has a zero or negative ServiceTime value."},
      {L"RouteRenewals",
       L"RouteRenewals (RouteName = \"Spare\", DepotName = \"Home\") has a negative ServiceTime value."},
      {L"RouteZones", L"RouteZones (RouteName = \"Spare\") has an empty geometry."},
  };
  for (const auto& [class_name, text] : cases) {
    SCOPED_TRACE(class_name);
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.Van(L"Spare", 10, {{L"AssignmentRule", 0}});
    const std::wstring_view name = class_name;
    if (name == L"Breaks") {
      fleet.table(L"Breaks")->Insert({{L"RouteName", L"Spare"},
                                      {L"Precedence", 1},
                                      {L"ServiceTime", -5.0},
                                      {L"MaxTravelTimeBetweenBreaks", 240.0}});
    } else if (name == L"RouteRenewals") {
      fleet.table(L"RouteRenewals")
          ->Insert({{L"RouteName", L"Spare"}, {L"DepotName", L"Home"}, {L"ServiceTime", -5.0}});
    } else {
      fleet.table(L"RouteZones")->Insert({{L"RouteName", L"Spare"}});
    }
    fleet.ExpectRefused(text);
  }
}

// Breaks of one kind on some routes and of another on others are refused once for the class, by its first break of
// each of the two kinds.
TEST(VRPSolver, BreaksOfTwoKindsAreRefusedOnceForTheClass) {
  Fleet fleet("BC");
  for (const wchar_t* van : {L"A", L"B", L"C"}) fleet.Van(van, 10);
  const Ref<Table> breaks = fleet.table(L"Breaks");
  breaks->Insert({{L"RouteName", L"A"},
                  {L"Precedence", 1},
                  {L"ServiceTime", 5.0},
                  {L"TimeWindowStart", Variant(OleDate{Date(6, 1, 12)})},
                  {L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 13)})}});
  for (const wchar_t* van : {L"B", L"C"}) {
    for (const int precedence : {1, 2}) {
      breaks->Insert({{L"RouteName", van},
                      {L"Precedence", precedence},
                      {L"ServiceTime", 5.0},
                      {L"MaxTravelTimeBetweenBreaks", 60.0}});
    }
  }
  fleet.ExpectRefused(
      L"Breaks (RouteName = \"A\", Precedence = 1) has a time window but (RouteName = \"B\", Precedence = 1) has a "
      L"MaxTravelTimeBetweenBreaks value.  A route cannot have both time window breaks and maximum-travel-time "
      L"breaks.");
  EXPECT_EQ(fleet.CountMessages(L"A route cannot have both"), 1);
}

// The routes' start times carry dates where the other classes' times do, and all lie within a year.
TEST(VRPSolver, RoutesAndTheOtherClassesTakeDatesAlikeWithinAYear) {
  const Variant eight(OleDate{Date(6, 1, 8)});
  const Variant ten(OleDate{Date(6, 1, 10)});
  const auto dated_van = [=](Fleet& f) {
    f.Edit(L"Routes", 1, {{L"EarliestStartTime", eight}, {L"LatestStartTime", ten}});
  };
  const std::wstring mixture =
      L"Depots, Routes, Orders and Breaks contain a mixture of time windows with dates and time windows without dates.";
  const Refusal<Fleet> refusals[] = {
      {"dated routes, an order without a date",
       [=](Fleet& f) {
         dated_van(f);
         f.Edit(L"Orders", 1, {{L"TimeWindowStart", Clock(9)}});
       },
       mixture},
      {"routes without dates, a dated depot",
       [=](Fleet& f) {
         f.Edit(L"Depots", 1, {{L"TimeWindowStart", Variant(OleDate{Date(6, 1, 7)})}});
       },
       mixture},
      {"routes without dates, a dated break",
       [=](Fleet& f) {
         f.table(L"Breaks")->Insert({{L"RouteName", L"Van"},
                                     {L"ServiceTime", 5.0},
                                     {L"TimeWindowStart", Variant(OleDate{Date(6, 1, 9)})},
                                     {L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 10)})}});
       },
       mixture},
      {"a window that ends 400 days after the route starts",
       [=](Fleet& f) {
         dated_van(f);
         f.Edit(L"Orders", 1, {{L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 12) + 400})}});
       },
       L"Orders (Name = \"B\") has a TimeWindowEnd value that is more than one year after the EarliestStartTime value "
       L"of Routes (Name = \"Van\").  The VRP solver does not support solving across a time span that exceeds one "
       L"year."},
  };
  ExpectEachRefused<Fleet>(refusals);

  // A span of exactly a year is taken, and so is a van left out of the solve at its start times of day, whose times
  // are not read.
  const std::function<void(Fleet&)> accepted[] = {
      [=](Fleet& f) {
        dated_van(f);
        f.Edit(L"Orders", 1, {{L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 12) + 365})}});
      },
      [=](Fleet& f) {
        dated_van(f);
        f.Edit(L"Orders", 1, {{L"TimeWindowStart", Variant(OleDate{Date(6, 1, 9)})}});
        f.Van(L"Spare", 10, {{L"AssignmentRule", 0}});
      },
  };
  for (const auto& setup : accepted) {
    Fleet fleet("BCD");
    fleet.Van(L"Van", 10);
    setup(fleet);
    ASSERT_OK(fleet.Solve());
  }
}

// A MaxOrderCount is a whole number, a fraction taken to the nearest and a half to the even one.
TEST(VRPSolver, AMaxOrderCountIsTakenAsAWholeNumber) {
  const Refusal<Fleet> refusals[] = {
      {"1000.6",
       [](Fleet& f) {
         f.Edit(L"Routes", 1, {{L"MaxOrderCount", 1000.6}});
       },
       L"Routes (Name = \"Van\") has a MaxOrderCount value greater than one thousand."},
      {"0.5",
       [](Fleet& f) {
         f.Edit(L"Routes", 1, {{L"MaxOrderCount", 0.5}});
       },
       L"Routes (Name = \"Van\") has a zero or negative MaxOrderCount value."},
  };
  ExpectEachRefused<Fleet>(refusals);
  for (const double count : {1000.5, 1.5}) {
    SCOPED_TRACE(count);
    Fleet fleet("BCD");
    fleet.Van(L"Van", 10, {{L"MaxOrderCount", count}});
    ASSERT_OK(fleet.Solve());
    // 1.5 is two orders, so one of the three is left out.
    EXPECT_THAT(fleet.Column<double>(L"Routes", L"OrderCount"), AreNear({count < 2 ? 2.0 : 3.0}));
  }
}

// A Sequence of 0 puts an order before those of 1 and more.
TEST(VRPSolver, AnOrderWithSequence0ComesFirstOnItsRoute) {
  Fleet fleet("BCD");
  fleet.Van(L"Van", 10);
  fleet.Edit(L"Orders", 3, {{L"AssignmentRule", 1}, {L"RouteName", L"Van"}, {kSequenceField, 0}});
  fleet.Edit(L"Orders", 1, {{L"AssignmentRule", 1}, {L"RouteName", L"Van"}, {kSequenceField, 1}});
  ASSERT_OK(fleet.Solve());
  const std::vector<int32_t> sequence = fleet.Column<int32_t>(L"Orders", kSequenceField);
  ASSERT_EQ(sequence.size(), 3u);
  EXPECT_LT(sequence[2], sequence[0]);
}

/// A break of `route` at `precedence`, of the kind that `kind` gives it.
void AddBreak(Fleet& fleet, const wchar_t* route, int precedence, Table::NamedValue kind,
              std::optional<int32_t> sequence = std::nullopt) {
  const int64_t id =
      fleet.table(L"Breaks")->Insert({{L"RouteName", route}, {L"Precedence", precedence}, {L"ServiceTime", 5.0}, kind});
  if (sequence) fleet.Edit(L"Breaks", static_cast<int32_t>(id), {{kSequenceField, *sequence}});
}

// A solve that fails once it has written its plan, where the streets cannot follow a route, also takes back the
// statuses that its plan gave the orders, and puts back the Sequences given to the breaks and renewals, which the
// plan had cleared.
TEST(VRPSolver, ASolveThatCannotFollowItsRoutesKeepsTheStatusesAndSequencesGiven) {
  const int32_t not_reached = static_cast<int32_t>(LocationStatus::kNotReached);
  for (const bool renews : {false, true}) {
    SCOPED_TRACE(renews ? "a van that renews" : "a van too small for every order");
    Fleet fleet("BCDE");
    fleet.Van(L"Van", 3);
    AddBreak(fleet, L"Van", 1, {L"MaxCumulWorkTime", 240.0}, 2);
    if (renews) {
      const int64_t id = fleet.table(L"RouteRenewals")
                             ->Insert({{L"RouteName", L"Van"}, {L"DepotName", L"Home"}, {L"ServiceTime", 5.0}});
      fleet.Edit(L"RouteRenewals", static_cast<int32_t>(id), {{L"Sequences", L"9"}});
    }
    ASSERT_OK(fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShapeWithMeasure));
    fleet.Override(L"RouteCutoff", 2.5);
    EXPECT_EQ(fleet.Solve(), solver_error::kInternalRouteFailure);
    EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Status"), ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(fleet.Column<int32_t>(L"Breaks", kSequenceField), ElementsAre(2));
    EXPECT_EQ(fleet.Column<std::wstring>(L"RouteRenewals", L"Sequences"),
              renews ? std::vector<std::wstring>{L"9"} : std::vector<std::wstring>{});

    fleet.Override(L"RouteCutoff", 100.0);
    ASSERT_OK(fleet.Solve());
    EXPECT_EQ(std::ranges::count(fleet.Column<int32_t>(L"Orders", L"Status"), not_reached), renews ? 0 : 1);
  }
}

// A solve whose streets can follow some of its routes but not all fails as one that cannot follow them, and takes back
// what it wrote: here the van to E has legs longer than the cutoff of a path, and the van to B none. Where that is
// found as the places of breaks partway along the drives are searched for, before anything is written, it fails as an
// internal error; where none of those drives can be followed, as the route solve failed.
TEST(VRPSolver, ASolveThatCanFollowOnlySomeOfItsRoutesFails) {
  struct Case {
    const char* name;
    std::vector<std::pair<const wchar_t*, double>> breaks;  ///< Each rests on its way home after that much driving.
    HRESULT failure;
    std::wstring error;  ///< How the error info begins.
    std::wstring warning;
  };
  // Near rests halfway from B, Far a minute after E.
  const Case cases[] = {
      {"the routes",
       {},
       solver_error::kInternalRouteFailure,
       L"Failure while working with internal route problem instance.",
       L"SolveRouteContext: partial solution (SolversLib\\RZVRPSolver, line "},
      {"the drives of breaks",
       {{L"Near", 1.5}, {L"Far", 5.0}},
       E_UNEXPECTED,
       L"FindBreaksRZLocation: partial solution (SolversLib\\RZVRPSolver, line ",
       L""},
      {"the one drive of a break", {{L"Far", 5.0}}, solver_error::kNoSolution, L"No solution found.", L""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fleet fleet("BE");
    fleet.Van(L"Near", 10);
    fleet.Van(L"Far", 10);
    fleet.Edit(L"Orders", 1, {{L"AssignmentRule", 2}, {L"RouteName", L"Near"}});
    fleet.Edit(L"Orders", 2, {{L"AssignmentRule", 2}, {L"RouteName", L"Far"}});
    for (const auto& [route, limit] : c.breaks) AddBreak(fleet, route, 1, {L"MaxTravelTimeBetweenBreaks", limit});
    ASSERT_OK(fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShape));
    fleet.Override(L"RouteCutoff", 2.5);
    EXPECT_EQ(fleet.Solve(), c.failure);
    EXPECT_THAT(ErrorDescription(c.failure), testing::StartsWith(c.error));
    if (c.warning.empty()) {
      EXPECT_EQ(fleet.CountMessages(L"partial solution"), 0);
      EXPECT_EQ(fleet.CountMessages(L"Failure while working with internal route"), 0);
    } else {
      EXPECT_EQ(fleet.CountMessages(c.warning), 1);
    }
    EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Status"), ElementsAre(0, 0));
    EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(-1, -1));
    EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), ElementsAre(-1, -1));
    EXPECT_TRUE(fleet.Rows(L"DepotVisits").empty());

    fleet.Override(L"RouteCutoff", 100.0);
    ASSERT_OK(fleet.Solve());
    EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({2, 8}));
    if (c.breaks.size() == 2) {
      EXPECT_THAT(fleet.Column<double>(L"Breaks", L"RelativePosition"), AreNear({0.5, 0.25}));
    }
  }
}

Ref<Geometry> SquareAroundHome() {
  const Vertex a = Town().Point('A')->Position();
  return MakePolygon(
      {{a.x - 1, a.y - 1}, {a.x + 1, a.y - 1}, {a.x + 1, a.y + 1}, {a.x - 1, a.y + 1}, {a.x - 1, a.y - 1}},
      Town().Point('A')->GetSpatialReference());
}

// The precedences, kinds and Sequences of a route's breaks, and its one zone, are checked alike for a route that is
// solved and for one that is excluded.
TEST(VRPSolver, TheBreaksAndZoneOfARouteAreCheckedTogetherWhetherItIsSolvedOrExcluded) {
  const auto work = [](double minutes) { return Table::NamedValue{L"MaxCumulWorkTime", minutes}; };
  const auto travel = Table::NamedValue{L"MaxTravelTimeBetweenBreaks", 120.0};
  for (const wchar_t* route : {L"Van", L"Spare"}) {
    SCOPED_TRACE(route);
    const std::wstring r(route);
    const Refusal<Fleet> refusals[] = {
        {"two breaks of one precedence",
         [&](Fleet& f) {
           AddBreak(f, route, 1, work(60));
           AddBreak(f, route, 1, work(120));
         },
         L"Breaks (ObjectID = 2) has the same RouteName and Precedence values as (ObjectID = 1)."},
        {"a precedence left out",
         [&](Fleet& f) {
           AddBreak(f, route, 1, work(60));
           AddBreak(f, route, 3, work(120));
         },
         L"Breaks does not have a row with RouteName = " + r + L" and Precedence = 2."},
        {"work times out of order",
         [&](Fleet& f) {
           AddBreak(f, route, 1, work(120));
           AddBreak(f, route, 2, work(120));
         },
         L"Breaks (RouteName = \"" + r + L"\", Precedence = 1) precedes (RouteName = \"" + r +
             L"\", Precedence = 2) but has a larger or equal MaxCumulWorkTime value."},
        {"Sequences out of order",
         [&](Fleet& f) {
           AddBreak(f, route, 1, travel, 3);
           AddBreak(f, route, 2, travel, 3);
         },
         L"Breaks (RouteName = \"" + r + L"\", Precedence = 1) precedes (RouteName = \"" + r +
             L"\", Precedence = 2) but has a larger or equal Sequence value."},
        {"a time-window break without a Sequence beside one with",
         [&](Fleet& f) {
           f.table(L"Breaks")->Insert({{L"RouteName", route},
                                       {L"Precedence", 1},
                                       {L"ServiceTime", 5.0},
                                       {L"TimeWindowStart", Clock(9)},
                                       {L"TimeWindowEnd", Clock(10)}});
           f.table(L"Breaks")->Insert({{L"RouteName", route},
                                       {L"Precedence", 2},
                                       {L"ServiceTime", 5.0},
                                       {L"TimeWindowStart", Clock(11)},
                                       {L"TimeWindowEnd", Clock(12)},
                                       {kSequenceField, 4}});
         },
         L"Breaks (RouteName = \"" + r + L"\", Precedence = 2) has a Sequence value but (RouteName = \"" + r +
             L"\", Precedence = 1) does not have a Sequence value.  All time-window breaks for a route have Sequence "
             L"values or all do not have Sequence values."},
        {"a Sequence after a break without one",
         [&](Fleet& f) {
           AddBreak(f, route, 1, work(60));
           AddBreak(f, route, 2, work(120), 3);
         },
         L"Breaks (RouteName = \"" + r + L"\", Precedence = 2) has a Sequence value but (RouteName = \"" + r +
             L"\", Precedence = 1) does not have a Sequence value.  If a maximum-travel-time or a maximum-work-time "
             L"break for a route has a Sequence value, then all preceding breaks must also have Sequence values."},
        {"a second zone",
         [&](Fleet& f) {
           f.table(L"RouteZones")->Insert({{L"RouteName", route}, {L"Shape", SquareAroundHome()}});
           f.table(L"RouteZones")->Insert({{L"RouteName", route}, {L"Shape", SquareAroundHome()}});
         },
         L"RouteZones (ObjectID = 2) has the same RouteName value as (ObjectID = 1)."},
    };
    for (const Refusal<Fleet>& refusal : refusals) {
      SCOPED_TRACE(refusal.name);
      Fleet fleet("BCD");
      fleet.Van(L"Van", 10);
      fleet.Van(L"Spare", 10, {{L"AssignmentRule", 0}});
      refusal.setup(fleet);
      fleet.ExpectRefused(refusal.warning);
    }
  }
}

// Breaks in order, each with a rising Sequence or the later ones alone with one, and one zone are taken, for an
// excluded route too.
TEST(VRPSolver, BreaksInOrderAndOneZoneAreTakenForAnExcludedRoute) {
  Fleet fleet("BCD");
  fleet.Van(L"Van", 10);
  fleet.Van(L"Spare", 10, {{L"AssignmentRule", 0}});
  AddBreak(fleet, L"Spare", 1, {L"MaxCumulWorkTime", 60.0}, 2);
  AddBreak(fleet, L"Spare", 2, {L"MaxCumulWorkTime", 120.0}, 5);
  AddBreak(fleet, L"Van", 1, {L"MaxCumulWorkTime", 240.0});
  AddBreak(fleet, L"Van", 2, {L"MaxCumulWorkTime", 480.0});
  fleet.table(L"RouteZones")->Insert({{L"RouteName", L"Spare"}, {L"Shape", SquareAroundHome()}});
  ASSERT_OK(fleet.Solve());
}

TEST(VRPSolver, WithoutADistanceARouteMayNeitherPayForOneNorBeHeldToOne) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"CostPerUnitDistance",
       L"Routes (Name = \"Van\") has a non-null CostPerUnitDistance value even though there is no distance "
       L"attribute."},
      {L"MaxTotalDistance",
       L"Routes (Name = \"Van\") has a non-null MaxTotalDistance value even though there is no distance "
       L"attribute."},
  };
  for (const auto& [field, text] : cases) {
    Fleet fleet("BC");
    fleet.Accumulate({});
    fleet.Van(L"Van", 10, {{field, 0.5}});
    fleet.ExpectRefused(text);
  }
  Fleet fleet("BC");
  fleet.Accumulate({});
  fleet.Van(L"Van", 10);
  ASSERT_OK(fleet.Solve());
}

TEST(VRPSolver, AnOvertimeCostWithoutAnOvertimeStartIsWarnedOfAndCostsNothing) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10, {{L"CostPerUnitOvertime", 5.0}});
  ASSERT_OK(fleet.Solve());
  EXPECT_EQ(fleet.CountMessages(L"Routes (Name = \"Van\") has a CostPerUnitOvertime value but does not have an "
                                L"OvertimeStartTime.  The CostPerUnitOvertime value will be ignored."),
            1);
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalCost"), AreNear({8}));
}

TEST(VRPSolver, APointBarrierWithoutAShapeOffTheNetworkOrWithTheCurbApproachOfAStopIsRefused) {
  const int32_t unlocated = static_cast<int32_t>(LocationStatus::kNotLocated);
  const int32_t invalid = static_cast<int32_t>(LocationStatus::kInvalidFieldValues);
  Fleet shapeless("BC");
  shapeless.Van(L"Van", 10);
  shapeless.AddUnlocated(L"Barriers", nullptr, {{L"Name", L"Gate"}});
  // Each of its faults is told.
  shapeless.AddUnlocated(L"Barriers", nullptr, {{L"CurbApproach", 3}});
  shapeless.ExpectRefused(L"Barriers (ObjectID = 1) is unlocated.");
  EXPECT_EQ(shapeless.CountMessages(L"Barriers (ObjectID = 2) is unlocated."), 1);
  EXPECT_EQ(shapeless.CountMessages(L"Barriers (ObjectID = 2) has an invalid CurbApproach value."), 1);
  EXPECT_EQ(shapeless.CountMessages(L"is unlocated."), 2) << "told once each, by the fleet's own check";
  EXPECT_THAT(shapeless.Column<int32_t>(L"Barriers", L"Status"), ElementsAre(unlocated, invalid));

  Fleet no_u_turn("BC");
  no_u_turn.Van(L"Van", 10);
  no_u_turn.Add(L"Barriers", Town().Point("DE"), {{L"CurbApproach", 3}});
  no_u_turn.ExpectRefused(L"Barriers (ObjectID = 1) has an invalid CurbApproach value.");
  EXPECT_THAT(no_u_turn.Column<int32_t>(L"Barriers", L"Status"), ElementsAre(invalid));

  // The street that the barrier was put on is gone, and it may not be moved.
  Fleet elsewhere("BC");
  elsewhere.Van(L"Van", 10);
  elsewhere.Add(L"Barriers", Town().Point("DE"), {{L"CurbApproach", 4}});
  elsewhere.Edit(L"Barriers", elsewhere.Add(L"Barriers", Town().Point("DE")), {{L"SourceOID", 999}});
  Require<IRZLocatorDefinition>(Get(elsewhere.context(), &IRZContext::get_Locator))->put_AllowAutoRelocate(false);
  elsewhere.ExpectRefused(
      L"Barriers (ObjectID = 2) location does not have a corresponding network element.  The network dataset needs "
      L"to be rebuilt.");
  EXPECT_EQ(elsewhere.CountMessages(L"Barriers (ObjectID = 1) has an invalid CurbApproach value."), 1);
  EXPECT_EQ(elsewhere.CountMessages(L"corresponding network element"), 1) << "told once, by the fleet's own check";
  EXPECT_THAT(elsewhere.Column<int32_t>(L"Barriers", L"Status"),
              ElementsAre(invalid, static_cast<int32_t>(LocationStatus::kElementNotLocated)));

  // Either side or one side is a barrier's own.
  Fleet sides("BC");
  sides.Van(L"Van", 10);
  for (const int32_t curb : {0, 1, 2}) sides.Add(L"Barriers", Town().Point("DE"), {{L"CurbApproach", curb}});
  ASSERT_OK(sides.Solve());
  EXPECT_THAT(sides.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({4}));
}

TEST(VRPSolver, ADepotMayNotForbidUTurnsNorHaveACurbApproachOutOfRange) {
  const struct {
    int32_t curb;
    std::wstring_view warning;
  } refusals[] = {
      {3, L"Depots (Name = \"Home\") has a CurbApproach value of NoUTurn."},
      {4, L"Depots (Name = \"Home\") has an invalid CurbApproach value."},
      {-1, L"Depots (Name = \"Home\") has an invalid CurbApproach value."},
  };
  for (const auto& [curb, warning] : refusals) {
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.Edit(L"Depots", 1, {{L"CurbApproach", curb}});
    fleet.ExpectRefused(warning);
    EXPECT_EQ(fleet.CountMessages(L"Depots (Name = \"Home\")"), 1) << curb;
    // The van that names it is not told that the depot is unknown.
    EXPECT_EQ(fleet.CountMessages(L"Routes (Name = \"Van\")"), 0) << curb;
    EXPECT_THAT(fleet.Column<int32_t>(L"Depots", L"Status"),
                ElementsAre(static_cast<int32_t>(LocationStatus::kInvalidFieldValues)));
  }

  for (const Variant& curb : {Variant(0), Variant(1), Variant(2), Variant::Null()}) {
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.Edit(L"Depots", 1, {{L"CurbApproach", curb}});
    ASSERT_OK(fleet.Solve());
    EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({4}));
  }
}

// An order is served from either side, from one side or without a U-turn; any other curb approach is refused with its
// status, also for an order that would be left out for want of a place.
TEST(VRPSolver, AnOrderWithACurbApproachOutOfRangeIsRefusedWithItsStatus) {
  for (const Variant& curb : {Variant(0), Variant(1), Variant(2), Variant(3), Variant::Null()}) {
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.Edit(L"Orders", 1, {{L"CurbApproach", curb}});
    ASSERT_OK(fleet.Solve());
    EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van"));
  }

  const auto invalid = static_cast<int32_t>(LocationStatus::kInvalidFieldValues);
  for (const bool placed : {true, false}) {
    SCOPED_TRACE(placed ? "placed" : "off the map");
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.settings()->put_IgnoreInvalidLocations(true);
    if (placed) {
      fleet.Edit(L"Orders", 1, {{L"CurbApproach", 4}});
    } else {
      fleet.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"X"}, {L"DeliveryQuantity_1", 1.0}, {L"CurbApproach", 4}});
    }
    fleet.ExpectRefused(placed ? L"Orders (Name = \"B\") has an invalid CurbApproach value."
                               : L"Orders (Name = \"X\") has an invalid CurbApproach value.");
    const std::vector<int32_t> statuses = fleet.Column<int32_t>(L"Orders", L"Status");
    EXPECT_EQ(placed ? statuses.front() : statuses.back(), invalid);
  }
}

// An order that would be left out for want of a place is refused for the route that it keeps to, as a placed one is.
TEST(VRPSolver, AnOrderWithoutAPlaceIsRefusedForTheRouteThatItKeepsTo) {
  const struct {
    int32_t rule;
    const wchar_t* route;
    std::wstring warning;
  } cases[] = {
      {2, L"Truck", L"Orders (Name = \"X\") has a RouteName value for an unknown route."},
      {2, L"Spare",
       L"Orders (Name = \"X\") does not have an AssignmentRule value of ExcludeFromSolve but has a RouteName value for "
       L"an excluded route."},
      {1, L"Van", L"Orders (Name = \"X\") has a RouteName value but does not have a Sequence value."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.Van(L"Spare", 10, {{L"AssignmentRule", 0}});
    fleet.settings()->put_IgnoreInvalidLocations(true);
    fleet.AddUnlocated(
        L"Orders", OffTheMap(),
        {{L"Name", L"X"}, {L"DeliveryQuantity_1", 1.0}, {L"AssignmentRule", c.rule}, {L"RouteName", c.route}});
    fleet.ExpectRefused(c.warning);
    EXPECT_EQ(fleet.Column<int32_t>(L"Orders", L"Status").back(),
              static_cast<int32_t>(LocationStatus::kInvalidFieldValues));
  }
}

// The depot is told of, not the route: that the route would start at its orders, whose zones differ, is no fault of
// the input's.
TEST(VRPSolver, ARouteThatNamesARefusedDepotIsNotToldOfItself) {
  static const TestNetwork zones = TwoZones();
  Analysis fleet(zones.network(), Make<RZVRPSolver>());
  fleet.UseTravelMode(L"Driving Time");
  const int32_t blocked = fleet.AddPlace(L"Depots", zones, zones.At('A'), {{L"Name", L"Blocked"}});
  fleet.Edit(L"Depots", blocked, {{L"CurbApproach", 3}});
  fleet.AddPlace(L"Depots", zones, zones.At('A'), {{L"Name", L"Vaduz"}});
  fleet.AddPlace(L"Orders", zones, zones.At('A'), {{L"Name", L"Here"}});
  fleet.AddPlace(L"Orders", zones, zones.At('C'), {{L"Name", L"London"}});
  fleet.AddUnlocated(L"Routes", nullptr, {{L"Name", L"Van"}, {L"StartDepotName", L"Blocked"}});
  EXPECT_EQ(fleet.Solve(), vrp_error::kInvalidInput);
  EXPECT_EQ(fleet.CountMessages(L"Depots (Name = \"Blocked\") has a CurbApproach value of NoUTurn."), 1);
  EXPECT_EQ(fleet.CountMessages(L"Routes"), 0);
}

// Where invalid locations are ignored, an order without a place is left out, but a depot without one is refused. One
// whose curb approach is out of range, which keeps it from being placed as it is loaded, is told of that too.
TEST(VRPSolver, ADepotWithoutAPlaceFailsTheSolveEvenWhereInvalidLocationsAreIgnored) {
  const struct {
    bool named;
    Variant curb;
    LocationStatus status;
  } kCases[] = {{false, Variant::Null(), LocationStatus::kNotLocated},
                {true, Variant::Null(), LocationStatus::kNotLocated},
                {true, Variant(4), LocationStatus::kInvalidFieldValues}};
  for (const auto& [named, curb, status] : kCases) {
    SCOPED_TRACE(testing::Message() << named << (curb.IsNull() ? " without a curb approach" : " of curb approach 4"));
    Fleet fleet("BC");
    const int32_t van = fleet.Van(L"Van", 10);
    if (named) fleet.Edit(L"Routes", van, {{L"EndDepotName", L"Yard"}});
    fleet.settings()->put_IgnoreInvalidLocations(true);
    fleet.AddUnlocated(L"Depots", nullptr, {{L"Name", L"Yard"}, {L"CurbApproach", curb}});
    fleet.ExpectRefused(L"Depots (Name = \"Yard\") is unlocated.");
    EXPECT_EQ(fleet.CountMessages(L"Depots (Name = \"Yard\") has an invalid CurbApproach value."),
              curb.IsNull() ? 0 : 1);
    EXPECT_EQ(fleet.CountMessages(L"Routes (Name = \"Van\")"), 0);
    EXPECT_THAT(fleet.Column<int32_t>(L"Depots", L"Status"), ElementsAre(0, static_cast<int32_t>(status)));
  }
}

// A depot or an order on a street that a barrier closes is told of as one that cannot be travelled, with its status,
// rather than left to the cost matrix, which cannot reach it: the order is left out where invalid locations are
// ignored, else it refuses the input; the depot refuses it in either case.
TEST(VRPSolver, ADepotOrAnOrderOnAStreetThatCannotBeTravelledIsToldOfByItsStatus) {
  for (const bool ignore : {true, false}) {
    SCOPED_TRACE(ignore ? "ignored" : "not ignored");
    Fleet fleet("B");
    fleet.KeepLocations();
    fleet.Van(L"Van", 10);
    fleet.settings()->put_IgnoreInvalidLocations(ignore);
    fleet.AddPlace(L"Orders", Town(), Town().Midway("DE"), {{L"Name", L"Shop"}, {L"DeliveryQuantity_1", 1.0}});
    fleet.AddPlace(L"Barriers", Town(), Town().Midway("DE", 0.25), {{L"FullEdge", 1}});
    if (ignore) {
      ASSERT_OK(fleet.Solve());
      EXPECT_TRUE(fleet.partial());
      EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L""));
    } else {
      EXPECT_EQ(fleet.Solve(), vrp_error::kInvalidInput);
    }
    EXPECT_EQ(fleet.CountMessages(L"\"Shop\" in \"Orders\" is on a non-traversable"), 1);
    EXPECT_EQ(
        fleet.CountMessages(L"Orders (Name = \"Shop\") location is on a non-traversable network element position."), 1);
    EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Status"), ElementsAre(0, 3));

    fleet.table(L"Orders")->DeleteAllRows();
    fleet.AddPlace(L"Orders", Town(), Town().At('B'), {{L"Name", L"B"}, {L"DeliveryQuantity_1", 1.0}});
    fleet.AddPlace(L"Depots", Town(), Town().Midway("DE"), {{L"Name", L"Yard"}});
    fleet.Edit(L"Routes", 1, {{L"EndDepotName", L"Yard"}});
    EXPECT_EQ(fleet.Solve(), vrp_error::kInvalidInput);
    EXPECT_EQ(fleet.CountMessages(L"\"Yard\" in \"Depots\" is on a non-traversable"), 1);
    EXPECT_EQ(
        fleet.CountMessages(L"Depots (Name = \"Yard\") location is on a non-traversable network element position."), 1);
    EXPECT_EQ(fleet.CountMessages(L"is unlocated"), 0);
    EXPECT_THAT(fleet.Column<int32_t>(L"Depots", L"Status"), ElementsAre(0, 3));
  }
}

// A place on a one-way street is open from one side only. The check that a street can be travelled at all leaves the
// order's curb approach as its row gives it: an order that may be served from either side says so still, and one
// without U-turns is served from the side that is open.
TEST(VRPSolver, AnOrderOnAOneWayStreetKeepsTheCurbApproachItIsGiven) {
  static const TestNetwork town = Streets(R"(
      A---B---C
          |   |
          D---E)")
                                      .OneWay("BC")
                                      .Build();
  for (const int32_t curb : {0, 3}) {
    SCOPED_TRACE(curb);
    Fleet fleet(town, "");
    fleet.Van(L"Van", 10);
    const int32_t order =
        fleet.AddPlace(L"Orders", town, town.Midway("BC"), {{L"Name", L"X"}, {L"DeliveryQuantity_1", 1.0}});
    fleet.Edit(L"Orders", order, {{L"CurbApproach", curb}});
    ASSERT_OK(fleet.Solve());
    EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van"));
    EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Status"), ElementsAre(0));
    EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"CurbApproach"), ElementsAre(curb));
    EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"ArriveCurbApproach"), ElementsAre(curb == 0 ? 0 : 1));
  }
}

// A depot or an order is drawn, and placed by the engine and by zones, at its point: one without, though it has a place
// on the network, fails the solve. An order is refused for it also where it is left out for having no place, unless it
// stays out of the solve.
TEST(VRPSolver, ADepotOrAnOrderWithoutAPointFailsTheSolve) {
  // A new shape clears the place, which is then given back.
  const auto erase_point = [](Fleet& f, std::wstring_view class_name, int32_t id) {
    const Ref<Row> row = f.table(class_name)->GetRow(id);
    const Variant source = row->Value(L"SourceID"), oid = row->Value(L"SourceOID"), along = row->Value(L"PosAlong");
    row->SetShape(nullptr);
    row->Store();
    f.Edit(class_name, id, {{L"SourceID", source}, {L"SourceOID", oid}, {L"PosAlong", along}, {L"SideOfEdge", 1}});
    return id;
  };
  const auto nowhere = [](Fleet& f, int32_t rule) {
    f.settings()->put_IgnoreInvalidLocations(true);
    return f.AddUnlocated(L"Orders", nullptr, {{L"Name", L"X"}, {L"AssignmentRule", rule}});
  };
  const struct {
    const char* name;
    std::function<int32_t(Fleet&)> setup;  // the row without a point
    std::wstring_view class_name;
    std::wstring_view warning;  // none for a solve that succeeds
    LocationStatus status;
  } kCases[] = {
      // The depot's own values are good: its status stays as it is.
      {"a depot", [&](Fleet& f) { return erase_point(f, L"Depots", 1); }, L"Depots",
       L"Depots (Name = \"Home\") has an empty geometry.", LocationStatus::kOk},
      {"an order", [&](Fleet& f) { return erase_point(f, L"Orders", 1); }, L"Orders",
       L"Orders (Name = \"B\") has an empty geometry.", LocationStatus::kInvalidFieldValues},
      {"an order without a place either", [&](Fleet& f) { return nowhere(f, 3); }, L"Orders",
       L"Orders (Name = \"X\") has an empty geometry.", LocationStatus::kInvalidFieldValues},
      {"an order that stays out of the solve",
       [&](Fleet& f) {
         f.Edit(L"Orders", 1, {{L"AssignmentRule", 0}});
         return erase_point(f, L"Orders", 1);
       },
       L"Orders", L"", LocationStatus::kOk},
      {"an order without a place either that stays out of the solve", [&](Fleet& f) { return nowhere(f, 0); },
       L"Orders", L"", LocationStatus::kOk},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    const int32_t id = c.setup(fleet);
    if (c.warning.empty()) {
      ASSERT_OK(fleet.Solve());
      EXPECT_EQ(fleet.CountMessages(L"has an empty geometry."), 0);
    } else {
      fleet.ExpectRefused(c.warning);
    }
    EXPECT_EQ(fleet.table(c.class_name)->GetRow(id)->Value(L"Status").TryInt32(), static_cast<int32_t>(c.status));
  }
}

TEST(VRPSolver, BreaksOfTwoKindsAreRefusedByName) {
  Fleet fleet("B");
  fleet.Van(L"Van", 10);
  fleet.table(L"Breaks")->Insert(
      {{L"RouteName", L"Van"}, {L"Precedence", 1.0}, {L"ServiceTime", 5.0}, {L"MaxCumulWorkTime", 60.0}});
  fleet.table(L"Breaks")->Insert(
      {{L"RouteName", L"Van"}, {L"Precedence", 2.0}, {L"ServiceTime", 5.0}, {L"MaxTravelTimeBetweenBreaks", 60.0}});
  fleet.table(L"Breaks")->Insert(
      {{L"RouteName", L"Van"}, {L"Precedence", 9.0}, {L"ServiceTime", 5.0}, {L"MaxCumulWorkTime", 60.0}});
  fleet.ExpectRefused(
      L"Breaks (RouteName = \"Van\", Precedence = 2) has a MaxTravelTimeBetweenBreaks value but (RouteName = "
      L"\"Van\", Precedence = 1) has a MaxCumulWorkTime value.");
  EXPECT_EQ(fleet.CountMessages(L"Breaks (RouteName = \"Van\", Precedence = 9) has a Precedence value greater than 5."),
            1);
}

// A row of specialties is refused for its first fault alone: its order or route, then its specialty.
TEST(VRPSolver, SpecialtiesOfUnknownOrdersOrOfTwoWordsAreRefused) {
  Fleet fleet("B");
  fleet.Van(L"Van", 10);
  fleet.table(L"OrderSpecialties")->Insert({{L"OrderName", L"B"}, {L"SpecialtyName", L"two words"}});
  fleet.table(L"OrderSpecialties")->Insert({{L"OrderName", L"Z"}, {L"SpecialtyName", L"Crane"}});
  fleet.table(L"OrderSpecialties")->Insert({{L"OrderName", L"Y"}, {L"SpecialtyName", L"two words"}});
  fleet.table(L"RouteSpecialties")->Insert({{L"SpecialtyName", L"two words"}});
  fleet.ExpectRefused(
      L"OrderSpecialties (OrderName = \"B\", SpecialtyName = \"two words\") has a SpecialtyName value that contains "
      L"white space.");
  for (const wchar_t* text :
       {L"OrderSpecialties (OrderName = \"Z\", SpecialtyName = \"Crane\") has an OrderName value for an unknown order.",
        L"OrderSpecialties (OrderName = \"Y\", SpecialtyName = \"two words\") has an OrderName value for an unknown "
        L"order.",
        L"RouteSpecialties (ObjectID = 1) does not have a RouteName value."}) {
    EXPECT_EQ(fleet.CountMessages(text), 1) << text;
  }
  EXPECT_EQ(fleet.CountMessages(L"contains white space."), 1);
}

/// B picks up what D delivers, unless a case says otherwise.
class PairedFleet : public Fleet {
 public:
  explicit PairedFleet(std::string_view orders) : Fleet(orders) {
    table(L"OrderPairs")->Insert({{L"FirstOrderName", L"B"}, {L"SecondOrderName", L"D"}});
  }
};

// Each case breaks the pair in one way.
TEST(VRPSolver, AnOrderPairThatCannotHoldIsRefusedByItsRowAndWhy) {
  const auto picks_up = [](Fleet& f) {
    f.Edit(L"Orders", 1, {{L"DeliveryQuantity_1", Variant::Null()}, {L"PickupQuantity_1", 1.0}});
  };
  const auto of_pair = [](std::wstring_view second, std::wstring_view text) {
    return L"OrderPairs (FirstOrderName = \"B\", SecondOrderName = \"" + std::wstring(second) + L"\") " +
           std::wstring(text);
  };
  // An order of the pair with its AssignmentRule, and its RouteName and Sequence where it has them.
  struct Place {
    int rule;
    std::wstring route;
    std::optional<int> sequence;
  };
  const auto place = [](Fleet& f, int row, const Place& at) {
    f.Edit(L"Orders", row, {{L"AssignmentRule", at.rule}});
    if (!at.route.empty()) f.Edit(L"Orders", row, {{L"RouteName", at.route}});
    if (at.sequence) f.Edit(L"Orders", row, {{L"Sequence", *at.sequence}});
  };
  // B picks up, and the pair's orders are placed so.
  const auto placed = [&](Place pickup, Place delivery) {
    return [=](Fleet& f) {
      picks_up(f);
      place(f, 1, pickup);
      place(f, 3, delivery);
    };
  };
  // The same for orders left out of the solve, with a route that is left out too.
  const auto left_out = [&](Place pickup, Place delivery) {
    return [=](Fleet& f) {
      f.Van(L"Spare", 10, {{L"AssignmentRule", 0}});
      place(f, 1, pickup);
      place(f, 3, delivery);
    };
  };
  // B picks up, and one of the pair's orders has an AssignmentRule of its own.
  const auto ruled = [&](int row, int rule) {
    return [=](Fleet& f) {
      picks_up(f);
      f.Edit(L"Orders", row, {{L"AssignmentRule", rule}});
    };
  };
  const Refusal<PairedFleet> cases[] = {
      {"a pickup that also delivers",
       [](Fleet& f) {
         f.Edit(L"Orders", 1, {{L"PickupQuantity_1", 1.0}});
       },
       of_pair(L"D", L"has a FirstOrderName value for an order with a nonzero DeliveryQuantities value.")},
      {"a delivery that also picks up",
       [&](Fleet& f) {
         picks_up(f);
         f.Edit(L"Orders", 3, {{L"PickupQuantity_1", 1.0}});
       },
       of_pair(L"D", L"has a SecondOrderName value for an order with a nonzero PickupQuantities value.")},
      {"more picked up than delivered",
       [](Fleet& f) {
         f.Edit(L"Orders", 1, {{L"DeliveryQuantity_1", Variant::Null()}, {L"PickupQuantity_1", 2.0}});
       },
       of_pair(L"D", L"has orders where the PickupQuantities value is not equal to the DeliveryQuantities value.")},
      {"separate routes",
       [&](Fleet& f) {
         f.Van(L"Truck", 10);
         placed({2, L"Van"}, {2, L"Truck"})(f);
       },
       of_pair(L"D", L"has orders that are pre-assigned to separate routes.")},
      {"the delivery placed before the pickup", placed({1, L"Van", 2}, {1, L"Van", 1}),
       of_pair(L"D", L"has pre-assigned orders that violate order precedence.")},
      // A Sequence of 0 comes before all others.
      {"the delivery placed first, at Sequence 0", placed({1, L"Van", 1}, {1, L"Van", 0}),
       of_pair(L"D", L"has pre-assigned orders that violate order precedence.")},
      // Without a Sequence, an order keeps only its route: nothing then puts the pickup before the delivery.
      {"two orders that keep their route without Sequences", placed({2, L"Van"}, {2, L"Van"}),
       of_pair(L"D", L"has pre-assigned orders that violate order precedence.")},
      {"a pickup with a Sequence and a delivery without one", placed({2, L"Van", 1}, {2, L"Van"}),
       of_pair(L"D", L"has pre-assigned orders that violate order precedence.")},
      // Orders that stay out of the solve may name a route that does too: both then, or neither.
      {"two orders left out of the solve, only the delivery on a route", left_out({0}, {0, L"Spare", 1}),
       of_pair(L"D", L"has a pre-assigned second order but not a pre-assigned first order.")},
      {"two orders left out of the solve, only the pickup on a route", left_out({0, L"Spare"}, {0}),
       of_pair(L"D", L"has a pre-assigned first order but not a pre-assigned second order.")},
      {"two orders left out of the solve on separate routes",
       [&](Fleet& f) {
         f.Van(L"Old", 10, {{L"AssignmentRule", 0}});
         left_out({0, L"Spare", 1}, {0, L"Old", 2})(f);
       },
       of_pair(L"D", L"has orders that are pre-assigned to separate routes.")},
      {"two orders left out of the solve, the delivery placed first", left_out({0, L"Spare", 2}, {0, L"Spare", 1}),
       of_pair(L"D", L"has pre-assigned orders that violate order precedence.")},
      {"an order in two pairs",
       [&](Fleet& f) {
         picks_up(f);
         f.table(L"OrderPairs")->Insert({{L"FirstOrderName", L"B"}, {L"SecondOrderName", L"C"}});
       },
       of_pair(L"C", L"has a FirstOrderName value for an order that is already paired.")},
      // Else the delivery is served without its pickup, or the pickup without its delivery.
      {"a delivery that keeps its route while its pickup does not",
       [&](Fleet& f) {
         picks_up(f);
         f.Edit(L"Orders", 3, {{L"AssignmentRule", 1}, {L"RouteName", L"Van"}, {L"Sequence", 1}});
       },
       of_pair(L"D", L"has orders with different AssignmentRule.")},
      {"a pickup left out of the solve", ruled(1, 0), of_pair(L"D", L"has orders with different AssignmentRule.")},
      {"an anchored pickup", ruled(1, 4),
       of_pair(L"D", L"has a first order with an anchor first/last AssignmentRule.")},
      {"an anchored delivery", ruled(3, 5),
       of_pair(L"D", L"has a second order with an anchor first/last AssignmentRule.")},
      {"an anchored pickup paired with an unknown order",
       [&](Fleet& f) {
         ruled(1, 4)(f);
         f.Edit(L"OrderPairs", 1, {{L"SecondOrderName", L"Z"}});
       },
       of_pair(L"Z", L"has a first order with an anchor first/last AssignmentRule.")},
      // An order without a place keeps its rule where invalid locations are ignored.
      {"a pickup without a place whose delivery keeps its route",
       [&](Fleet& f) {
         picks_up(f);
         f.settings()->put_IgnoreInvalidLocations(true);
         f.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"X"}, {L"PickupQuantity_1", 1.0}});
         f.Edit(L"Orders", 2, {{L"AssignmentRule", 2}, {L"RouteName", L"Van"}});
         f.table(L"OrderPairs")->Insert({{L"FirstOrderName", L"X"}, {L"SecondOrderName", L"C"}});
       },
       L"OrderPairs (FirstOrderName = \"X\", SecondOrderName = \"C\") has orders with different AssignmentRule."},
      {"an anchored delivery without a place",
       [&](Fleet& f) {
         picks_up(f);
         f.settings()->put_IgnoreInvalidLocations(true);
         f.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"X"}, {L"AssignmentRule", 5}});
         f.Edit(L"Orders", 2, {{L"DeliveryQuantity_1", Variant::Null()}, {L"PickupQuantity_1", 1.0}});
         f.table(L"OrderPairs")->Insert({{L"FirstOrderName", L"C"}, {L"SecondOrderName", L"X"}});
       },
       L"OrderPairs (FirstOrderName = \"C\", SecondOrderName = \"X\") has a second order with an anchor first/last "
       L"AssignmentRule."},
  };
  ExpectEachRefused<PairedFleet>(cases);

  // The pickup before the delivery: kept to their route, without a Sequence for the pickup or with one for both, and
  // out of the solve on one route, or on none.
  using Placing = std::function<void(Fleet&)>;
  const auto kept = [&](int rule, std::optional<int> pickup_sequence, int delivery_sequence) -> Placing {
    return [=](Fleet& f) {
      const std::wstring route = rule == 0 ? L"Spare" : L"Van";
      place(f, 1, {rule, route, pickup_sequence});
      place(f, 3, {rule, route, delivery_sequence});
    };
  };
  const std::pair<std::string_view, Placing> accepted[] = {
      {"kept to its route, the pickup without a Sequence", kept(2, std::nullopt, 1)},
      {"kept to their places", kept(1, 1, 2)},
      {"out of the solve on one route", kept(0, 0, 1)},
      {"out of the solve on no route",
       [](Fleet& f) {
         f.Edit(L"Orders", 1, {{L"AssignmentRule", 0}});
         f.Edit(L"Orders", 3, {{L"AssignmentRule", 0}});
       }},
  };
  for (const auto& [name, placing] : accepted) {
    SCOPED_TRACE(name);
    PairedFleet fleet("BCD");
    fleet.Van(L"Van", 10);
    fleet.Van(L"Spare", 10, {{L"AssignmentRule", 0}});
    picks_up(fleet);
    placing(fleet);
    EXPECT_OK(fleet.Solve());
    EXPECT_EQ(fleet.CountMessages(L"OrderPairs"), 0);
  }
}

// Where invalid locations are ignored, a pair one of whose orders has no place is left out whole.
TEST(VRPSolver, APairWithAnOrderWithoutAPlaceIsLeftOutWhereInvalidLocationsAreIgnored) {
  for (const bool pickup_placed : {false, true}) {
    SCOPED_TRACE(pickup_placed);
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.settings()->put_IgnoreInvalidLocations(true);
    fleet.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"X"}, {L"DeliveryQuantity_1", 1.0}});
    fleet.Edit(L"Orders", pickup_placed ? 1 : 3,
               {{L"DeliveryQuantity_1", Variant::Null()}, {L"PickupQuantity_1", 1.0}});
    fleet.table(L"OrderPairs")
        ->Insert({{L"FirstOrderName", pickup_placed ? L"B" : L"X"}, {L"SecondOrderName", pickup_placed ? L"X" : L"C"}});
    ASSERT_OK(fleet.Solve());
    EXPECT_EQ(fleet.CountMessages(L"for an unknown order"), 0);
    // The other order of the pair is not served, and is told why; the order of no pair is.
    EXPECT_EQ(
        fleet.CountMessages(pickup_placed ? L"Orders (Name = \"B\") is paired with an order with invalid location and "
                                            L"will be ignored."
                                          : L"Orders (Name = \"C\") is paired with an order with invalid location and "
                                            L"will be ignored."),
        1);
    EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"),
                pickup_placed ? ElementsAre(L"", L"Van", L"") : ElementsAre(L"Van", L"", L""));
  }
}

// An order left out for its place, or for its partner's, is on no route: it loses the route and the place that it was
// given, and is told so.
TEST(VRPSolver, AnOrderLeftOutForAPlaceLosesTheRouteThatItWasGiven) {
  Fleet fleet("BC");
  fleet.Van(L"Van", 10);
  fleet.settings()->put_IgnoreInvalidLocations(true);
  fleet.AddUnlocated(L"Orders", OffTheMap(),
                     {{L"Name", L"X"}, {L"AssignmentRule", 1}, {L"RouteName", L"Van"}, {L"Sequence", 5}});
  fleet.AddUnlocated(L"Orders", OffTheMap(),
                     {{L"Name", L"Y"}, {L"DeliveryQuantity_1", Variant::Null()}, {L"PickupQuantity_1", 1.0}});
  fleet.Edit(L"Orders", 2, {{L"AssignmentRule", 2}, {L"RouteName", L"Van"}});
  fleet.Edit(L"Orders", 4, {{L"AssignmentRule", 2}, {L"RouteName", L"Van"}});
  fleet.table(L"OrderPairs")->Insert({{L"FirstOrderName", L"Y"}, {L"SecondOrderName", L"C"}});
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"", L"", L""));
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(2, -1, -1, -1));
  for (const wchar_t* text :
       {L"Orders (Name = \"X\") has an invalid location and will be ignored.  Its pre-assignment (RouteName = \"Van\" "
        L"and Sequence = 5) will be nulled out.",
        L"Orders (Name = \"Y\") has an invalid location and will be ignored.  Its pre-assignment (RouteName = \"Van\" "
        L"and Sequence = -1) will be nulled out.",
        L"Orders (Name = \"C\") is paired with an order with invalid location and will be ignored.  Its "
        L"pre-assignment (RouteName = \"Van\" and Sequence = -1) will be nulled out."}) {
    EXPECT_EQ(fleet.CountMessages(text), 1) << text;
  }
}

// A solve refused while its problem is built, as where two orders claim one place of a route or where the engine
// asks how the orders' roads are connected and a road cannot be found, leaves an order left out for its place as it
// was: it keeps its route and place, is not told of as ignored, and the analysis gets no result.
TEST(VRPSolver, ASolveRefusedWhileItsProblemIsBuiltLeavesAnOrderLeftOutForItsPlace) {
  const FleetCase refusals[] = {
      {"one place claimed twice",
       [](Fleet& f) {
         for (const int32_t order : {1, 2})
           f.Edit(L"Orders", order, {{L"AssignmentRule", 1}, {L"RouteName", L"Van"}, {L"Sequence", 2}});
       },
       vrp_error::kInvalidInput},
      // Its orders lie on junctions, which have no road of their own.
      {"a road not found",
       [](Fleet& f) {
         f.settings<RZVRPSolver>()->set_engine_maker([](std::pmr::memory_resource* resource) {
           return std::make_unique<ForwardingEngine>(resource, L"Waste Pickup");
         });
       },
       E_UNEXPECTED}};
  for (const FleetCase& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.settings()->put_IgnoreInvalidLocations(true);
    fleet.AddUnlocated(L"Orders", OffTheMap(),
                       {{L"Name", L"X"}, {L"AssignmentRule", 1}, {L"RouteName", L"Van"}, {L"Sequence", 1}});
    refusal.setup(fleet);
    EXPECT_EQ(fleet.Solve(), refusal.code);
    EXPECT_EQ(fleet.Column<std::wstring>(L"Orders", L"RouteName").back(), L"Van");
    EXPECT_EQ(fleet.Column<int32_t>(L"Orders", L"Sequence").back(), 1);
    EXPECT_EQ(fleet.CountMessages(L"will be ignored"), 0);
    EXPECT_TRUE(fleet.StatesOf({}).back().empty());
  }
}

// An order left out for its place is told of by name, and keeps no RouteName or Sequence, though one that the solve
// places does not read them; like any order it needs a name of its own, or it is refused.
TEST(VRPSolver, AnOrderLeftOutForItsPlaceIsToldOfAndNeedsAName) {
  Fleet fleet("BC");
  fleet.Van(L"Van", 10);
  fleet.settings()->put_IgnoreInvalidLocations(true);
  fleet.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"X"}, {L"RouteName", L"Van"}, {L"Sequence", 3}});
  ASSERT_OK(fleet.Solve());
  for (const wchar_t* text :
       {L"Orders (Name = \"X\") is unlocated.", L"Orders (Name = \"X\") has an invalid location and will be ignored."})
    EXPECT_EQ(fleet.CountMessages(text), 1) << text;
  EXPECT_EQ(fleet.CountMessages(L"will be nulled out"), 0);
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van", L""));
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(2, 3, -1));

  // So does one that its AssignmentRule keeps out.
  const std::tuple<Variant, int32_t, std::wstring> unnamed[] = {
      {Variant(L" "), 3, L"Orders (ObjectID = 3) does not have a Name value."},
      {Variant(L"b"), 3, L"Orders (ObjectID = 3) has the same Name value as (ObjectID = 1)."},
      {Variant::Null(), 0, L"Orders (ObjectID = 3) does not have a Name value."},
      {Variant(L"C"), 0, L"Orders (ObjectID = 3) has the same Name value as (ObjectID = 2)."}};
  for (const auto& [name, rule, refusal] : unnamed) {
    SCOPED_TRACE(ToUtf8(refusal));
    fleet.Edit(L"Orders", 3, {{L"Name", name}, {L"AssignmentRule", rule}});
    fleet.ExpectRefused(refusal);
    EXPECT_EQ(fleet.Column<int32_t>(L"Orders", L"Status").back(), 4);
  }
}

// A depot, route or order without a name of its own, excluded or not, is refused for that alone: none of its other
// values is read, so none of their faults is told of.
TEST(VRPSolver, ARowWithoutANameOfItsOwnIsRefusedForThatAlone) {
  struct Case {
    const wchar_t* class_name;
    int32_t id;
    std::vector<Table::NamedValue> values;
    std::wstring_view refusal;
    std::wstring_view unsaid;  ///< What the row's other values would be refused for, if any.
  };
  const Case cases[] = {
      {L"Depots",
       1,
       {{L"Name", Variant::Null()}, {L"CurbApproach", 3}},
       L"Depots (ObjectID = 1) does not have a Name value.",
       L"NoUTurn"},
      {L"Routes",
       1,
       {{L"Name", L" "}, {L"CostPerUnitTime", 0.0}},
       L"Routes (ObjectID = 1) does not have a Name value.",
       L"CostPerUnitTime"},
      {L"Routes", 2, {{L"Name", Variant::Null()}}, L"Routes (ObjectID = 2) does not have a Name value.", L""},
      {L"Routes", 2, {{L"Name", L"VAN"}}, L"Routes (ObjectID = 2) has the same Name value as (ObjectID = 1).", L""},
      {L"Orders",
       1,
       {{L"Name", L""}, {L"ServiceTime", -1.0}},
       L"Orders (ObjectID = 1) does not have a Name value.",
       L"ServiceTime"},
      {L"Orders",
       2,
       {{L"Name", L"b"}, {L"ServiceTime", -1.0}},
       L"Orders (ObjectID = 2) has the same Name value as (ObjectID = 1).",
       L"ServiceTime"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.refusal));
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.Van(L"Bus", 10, {{L"AssignmentRule", 0}});
    const Ref<Row> row = fleet.table(c.class_name)->GetRow(c.id);
    for (const auto& [field, value] : c.values) row->Set(field, value);
    row->Store();
    fleet.ExpectRefused(c.refusal);
    if (!c.unsaid.empty()) {
      EXPECT_EQ(fleet.CountMessages(c.unsaid), 0);
    }
  }
}

// The faults of an order left out for its place are told of in turn: its route first, then its place, its curb
// approach and its shape.
TEST(VRPSolver, AnOrderLeftOutForItsPlaceIsToldOfItsFaultsInOrder) {
  Fleet fleet("B");
  fleet.Van(L"Van", 10);
  fleet.settings()->put_IgnoreInvalidLocations(true);
  fleet.AddUnlocated(L"Orders", nullptr,
                     {{L"Name", L"X"}, {L"AssignmentRule", 2}, {L"RouteName", L"Bus"}, {L"CurbApproach", 7}});
  EXPECT_EQ(fleet.Solve(), vrp_error::kInvalidInput);
  std::vector<std::wstring> told;
  for (const GPMessage& message : fleet.messages().All()) {
    if (message.text.starts_with(L"Orders (Name = \"X\")")) told.push_back(message.text);
  }
  EXPECT_THAT(told, ElementsAre(L"Orders (Name = \"X\") has a RouteName value for an unknown route.",
                                L"Orders (Name = \"X\") is unlocated.",
                                L"Orders (Name = \"X\") has an invalid CurbApproach value.",
                                L"Orders (Name = \"X\") has an empty geometry."));
}

// A negative Sequence is a fault of its own, not told of again as a Sequence without a route.
TEST(VRPSolver, ANegativeSequenceWithoutARouteIsToldOfOnce) {
  for (const int32_t rule : {0, 2}) {
    SCOPED_TRACE(rule);
    Fleet fleet("B");
    fleet.Van(L"Van", 10);
    fleet.Edit(L"Orders", 1, {{L"AssignmentRule", rule}, {L"Sequence", -1}});
    fleet.ExpectRefused(L"Orders (Name = \"B\") has a negative Sequence value.");
    EXPECT_EQ(fleet.CountMessages(L"has a Sequence value but does not have a RouteName value."), 0);
  }
}

// Every fault of an order is told of in its turn, placed or not: what it keeps to, its place and curb approach, then
// its shape, service time, windows and loads; an unknown route too where another row is refused as well.
TEST(VRPSolver, TheFaultsOfAnOrderAreToldInTheOrderOfItsFields) {
  const Fleet::Values faults = {{L"AssignmentRule", 1},
                                {L"RouteName", L"Bus"},
                                {L"Sequence", -1},
                                {L"ServiceTime", -1.0},
                                {L"TimeWindowStart", Variant(OleDate{Date(6, 1, 10)})},
                                {L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 9)})},
                                {L"DeliveryQuantity_1", -1.0}};
  const std::vector<std::wstring> values_told = {L"has a negative ServiceTime value.",
                                                 L"has a TimeWindowStart value later than its TimeWindowEnd value.",
                                                 L"has a negative DeliveryQuantity value."};
  for (const bool placed : {true, false}) {
    SCOPED_TRACE(placed ? "placed" : "without a place");
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.settings()->put_IgnoreInvalidLocations(true);
    std::vector<std::wstring> expected = {L"has a RouteName value for an unknown route.",
                                          L"has a negative Sequence value."};
    std::wstring name = L"B";
    if (placed) {
      fleet.Edit(L"Orders", 1, faults);
    } else {
      name = L"X";
      const int32_t id = fleet.AddUnlocated(L"Orders", nullptr, {{L"Name", name}, {L"CurbApproach", 7}});
      fleet.Edit(L"Orders", id, faults);
      expected.insert(expected.end(),
                      {L"is unlocated.", L"has an invalid CurbApproach value.", L"has an empty geometry."});
    }
    expected.insert(expected.end(), values_told.begin(), values_told.end());
    fleet.Edit(L"Orders", 2, {{L"ServiceTime", -1.0}});
    EXPECT_EQ(fleet.Solve(), vrp_error::kInvalidInput);
    std::vector<std::wstring> told;
    for (const GPMessage& message : fleet.messages().All()) {
      if (message.text.starts_with(L"Orders (Name = \"")) told.push_back(message.text);
    }
    for (std::wstring& text : expected) text = L"Orders (Name = \"" + name + L"\") " + text;
    // The other order comes after the first by ObjectID, and the order without a place after both.
    const std::wstring other = L"Orders (Name = \"C\") has a negative ServiceTime value.";
    expected.insert(placed ? expected.end() : expected.begin(), other);
    EXPECT_THAT(told, testing::ElementsAreArray(expected));
  }
}

// An order that its AssignmentRule keeps out of the solve is left out as asked, so the solve is whole, wherever the
// order lies; one left out for want of a place makes the solve partial, and says so by its own message rather than as
// an order not routed.
TEST(VRPSolver, OnlyAnOrderLeftOutForItsPlaceMakesTheSolvePartial) {
  struct Case {
    const char* name;
    bool exclude_c;
    std::optional<int32_t> off_the_map;  ///< The AssignmentRule of an order X that lies off the map, if there is one.
    bool ignore_invalid_locations;
    bool partial;
  };
  const Case cases[] = {{"C excluded", true, std::nullopt, false, false},
                        {"X left out for its place", false, 3, true, true},
                        {"X excluded", false, 0, false, false},
                        {"X excluded, places ignored", false, 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    fleet.settings()->put_IgnoreInvalidLocations(c.ignore_invalid_locations);
    if (c.exclude_c) fleet.Edit(L"Orders", 2, {{L"AssignmentRule", 0}});
    if (c.off_the_map) {
      fleet.AddUnlocated(L"Orders", OffTheMap(),
                         {{L"Name", L"X"}, {L"DeliveryQuantity_1", 1.0}, {L"AssignmentRule", *c.off_the_map}});
    }
    ASSERT_OK(fleet.Solve());
    EXPECT_EQ(fleet.partial(), c.partial);
    EXPECT_EQ(fleet.CountMessages(L"Some or all orders could not be routed"), 0);
    EXPECT_EQ(fleet.CountMessages(L"Orders (Name = \"X\") is unlocated."), c.partial ? 1 : 0);
    const std::vector<std::wstring> routes =
        c.exclude_c ? std::vector<std::wstring>{L"Van", L""} : std::vector<std::wstring>{L"Van", L"Van", L""};
    EXPECT_EQ(fleet.Column<std::wstring>(L"Orders", L"RouteName"), routes);
  }
}

// Each of Depots, Routes and Orders without a row is told of, in that order, and then there is too little to solve.
TEST(VRPSolver, AnEmptyDepotsRoutesOrOrdersClassIsTooLittleToSolve) {
  struct Case {
    const char* name;
    bool depots, routes, orders;  ///< Which classes have rows.
  };
  const Case cases[] = {{"no depots", false, true, true},
                        {"no routes", true, false, true},
                        {"no orders", true, true, false},
                        {"nothing", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fleet fleet(c.orders ? "B" : "");
    if (c.routes) fleet.Van(L"Van", 10);
    if (!c.depots) {
      for (Row& depot : fleet.table(L"Depots")->Update()) depot.Delete();
    }
    EXPECT_EQ(fleet.Solve(), MakeHResult(0x800450D3));
    std::vector<GPMessage> expected;
    for (const auto& [rows, text] :
         {std::pair{c.depots, L"Depots class is empty."}, std::pair{c.routes, L"Routes class is empty."},
          std::pair{c.orders, L"Orders class is empty."}}) {
      if (!rows) expected.push_back({Severity::kWarning, E_FAIL, text});
    }
    std::vector<GPMessage> told;
    std::ranges::copy_if(fleet.messages().All(), std::back_inserter(told),
                         [](const GPMessage& message) { return message.text.ends_with(L" class is empty."); });
    EXPECT_EQ(told, expected);
    EXPECT_EQ(fleet.CountMessages(L"excluded from"), 0);
  }
}

// With every route excluded there is too little to solve; so there is where every order is excluded as well, and
// both are told of.
TEST(VRPSolver, WithEveryRouteExcludedThereIsTooLittleToSolve) {
  for (const bool orders_excluded : {false, true}) {
    SCOPED_TRACE(orders_excluded);
    Fleet fleet("B");
    fleet.Van(L"Van", 10, {{L"AssignmentRule", 0}});
    if (orders_excluded) fleet.Edit(L"Orders", 1, {{L"AssignmentRule", 0}});
    EXPECT_EQ(fleet.Solve(), MakeHResult(0x800450D3));
    EXPECT_EQ(fleet.CountMessages(L"All Routes are excluded from the solve operation."), 1);
    EXPECT_EQ(fleet.CountMessages(L"All Orders are excluded from or will be unassigned by the solve operation."),
              orders_excluded ? 1 : 0);
    EXPECT_THAT(
        fleet.messages().All(),
        testing::Contains(GPMessage{Severity::kWarning, E_FAIL, L"All Routes are excluded from the solve operation."}));
  }
}

// A solve with no order left in it, whether the orders are excluded or left out with a partner that has no place, has
// too little to solve; it is not a solve that routed none of its orders, and the orders keep what they were given.
TEST(VRPSolver, WithEveryOrderExcludedOrLeftOutThereIsTooLittleToSolve) {
  for (const bool excluded : {true, false}) {
    SCOPED_TRACE(excluded ? "excluded" : "left out with its partner");
    Fleet fleet("B");
    fleet.Van(L"Van", 10);
    if (excluded) {
      fleet.Edit(L"Orders", 1, {{L"AssignmentRule", 0}});
    } else {
      fleet.settings()->put_IgnoreInvalidLocations(true);
      fleet.AddUnlocated(L"Orders", OffTheMap(),
                         {{L"Name", L"X"}, {L"DeliveryQuantity_1", 1.0}, {L"RouteName", L"Van"}, {L"Sequence", 2}});
      fleet.Edit(L"Orders", 1, {{L"DeliveryQuantity_1", Variant::Null()}, {L"PickupQuantity_1", 1.0}});
      fleet.table(L"OrderPairs")->Insert({{L"FirstOrderName", L"B"}, {L"SecondOrderName", L"X"}});
    }
    EXPECT_EQ(fleet.Solve(), MakeHResult(0x800450D3));
    EXPECT_EQ(fleet.CountMessages(L"All Orders are excluded from or will be unassigned by the solve operation."), 1);
    EXPECT_EQ(fleet.CountMessages(L"No orders routed."), 0);
    EXPECT_EQ(fleet.CountMessages(L"will be ignored"), 0);
    if (!excluded) {
      EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"", L"Van"));
      EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(-1, 2));
    }
  }
}

// A depot or order that could not be placed is read in its turn among the others and checked as any: a bad value of
// it fails the solve and gives it the status of invalid values, and of two rows with one name the later is refused.
// Where every route is left out, the input is still checked to the end before there is too little to solve.
TEST(VRPSolver, RowsWithoutAPlaceAndFleetsWithoutARouteAreCheckedAsAnyInput) {
  const Variant ten(OleDate{Date(6, 1, 10)});
  const Variant nine(OleDate{Date(6, 1, 9)});
  using Values = std::vector<Table::NamedValue>;
  const auto set = [](Fleet& f, std::wstring_view class_name, int32_t id, const Values& values) {
    const Ref<Row> row = f.table(class_name)->GetRow(id);
    for (const auto& [field, value] : values) row->Set(field, value);
    row->Store();
  };
  // An order X off the map, and the first depot or order of the fleet moved off the network.
  const auto unplaced_order = [=](Values values) {
    return [=](Fleet& f) {
      set(f, L"Orders", f.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"X"}, {L"DeliveryQuantity_1", 1.0}}),
          values);
    };
  };
  const auto unplace = [=](std::wstring_view class_name, Values values = {}) {
    values.push_back({L"SourceID", Variant::Null()});
    return [=](Fleet& f) {
      const Ref<Row> row = f.table(class_name)->GetRow(1);
      row->SetShape(OffTheMap());
      row->Store();
      set(f, class_name, 1, values);
    };
  };
  const auto exclude_van = [](Fleet& f) { f.Edit(L"Routes", 1, {{L"AssignmentRule", 0}}); };
  struct Case {
    const char* name;
    std::vector<std::function<void(Fleet&)>> setup;
    HRESULT failure;
    std::vector<std::wstring> told;
    std::wstring untold;
    const wchar_t* status_class = nullptr;  ///< Whose statuses are expected, if any.
    std::vector<int32_t> statuses;
  };
  const Case cases[] = {
      {"an unplaced order with a negative ServiceTime",
       {unplaced_order({{L"ServiceTime", -1.0}})},
       vrp_error::kInvalidInput,
       {L"Orders (Name = \"X\") has a negative ServiceTime value."},
       L"will be ignored",
       L"Orders",
       {0, 4}},
      {"an unplaced order whose window ends before it starts",
       {unplaced_order({{L"TimeWindowStart", ten}, {L"TimeWindowEnd", nine}})},
       vrp_error::kInvalidInput,
       {L"Orders (Name = \"X\") has a TimeWindowStart value later than its TimeWindowEnd value."},
       L"will be ignored",
       L"Orders",
       {0, 4}},
      {"an unplaced order with a negative DeliveryQuantity",
       {unplaced_order({{L"DeliveryQuantity_1", -1.0}})},
       vrp_error::kInvalidInput,
       {L"Orders (Name = \"X\") has a negative DeliveryQuantity value."},
       L"will be ignored",
       L"Orders",
       {0, 4}},
      {"an unplaced order without dates among dated ones",
       {[=](Fleet& f) {
          f.Edit(L"Orders", 1, {{L"TimeWindowStart", nine}});
        },
        unplaced_order({{L"TimeWindowStart", Clock(9)}})},
       vrp_error::kInvalidInput,
       {L"Orders time window fields have a mix of values with dates and without dates."},
       L"will be ignored"},
      {"an unplaced order before a placed one of its name",
       {unplace(L"Orders"),
        [](Fleet& f) {
          f.AddPlace(L"Orders", Town(), Town().At('C'), {{L"Name", L"b"}, {L"DeliveryQuantity_1", 1.0}});
        }},
       vrp_error::kInvalidInput,
       {L"Orders (ObjectID = 2) has the same Name value as (ObjectID = 1).", L"Orders (Name = \"B\") is unlocated."},
       L"(ObjectID = 1) has the same Name value",
       L"Orders",
       {1, 4}},
      {"an unplaced depot before a placed one of its name",
       {unplace(L"Depots"),
        [](Fleet& f) {
          f.AddPlace(L"Depots", Town(), Town().At('A'), {{L"Name", L"HOME"}});
        }},
       vrp_error::kInvalidInput,
       {L"Depots (ObjectID = 2) has the same Name value as (ObjectID = 1).", L"Depots (Name = \"Home\") is unlocated."},
       L"(ObjectID = 1) has the same Name value",
       L"Depots",
       {1, 4}},
      {"an unplaced depot whose window ends before it starts",
       {unplace(L"Depots", {{L"TimeWindowStart", ten}, {L"TimeWindowEnd", nine}})},
       vrp_error::kInvalidInput,
       {L"Depots (Name = \"Home\") is unlocated.",
        L"Depots (Name = \"Home\") has a TimeWindowStart value later than its TimeWindowEnd value."},
       L"",
       L"Depots",
       {4}},
      {"every route excluded, a window that ends more than a year after it starts",
       {exclude_van,
        [=](Fleet& f) {
          f.Edit(L"Orders", 1,
                 {{L"TimeWindowStart", nine}, {L"TimeWindowEnd", Variant(OleDate{Date(6, 1, 12) + 400})}});
        }},
       vrp_error::kInvalidInput,
       {L"Orders (Name = \"B\") has a TimeWindowEnd value that is more than one year after the TimeWindowStart value"},
       L"excluded from"},
      {"every route excluded, an order kept to one",
       {exclude_van,
        [](Fleet& f) {
          f.Edit(L"Orders", 1, {{L"AssignmentRule", 2}, {L"RouteName", L"Van"}});
        }},
       vrp_error::kInvalidInput,
       {L"Orders (Name = \"B\") does not have an AssignmentRule value of ExcludeFromSolve but has a RouteName value "
        L"for an excluded route."},
       L"excluded from"},
      {"every route excluded, the only order left out with a partner without a place",
       {exclude_van,
        [](Fleet& f) {
          f.Edit(L"Orders", 1, {{L"DeliveryQuantity_1", Variant::Null()}, {L"PickupQuantity_1", 1.0}});
        },
        unplaced_order({}),
        [](Fleet& f) {
          f.table(L"OrderPairs")->Insert({{L"FirstOrderName", L"B"}, {L"SecondOrderName", L"X"}});
        }},
       solver_error::kInsufficientInput,
       {L"All Routes are excluded from the solve operation.",
        L"All Orders are excluded from or will be unassigned by the solve operation."},
       L"will be ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fleet fleet("B");
    fleet.Van(L"Van", 10);
    fleet.settings()->put_IgnoreInvalidLocations(true);
    for (const auto& step : c.setup) step(fleet);
    EXPECT_EQ(fleet.Solve(), c.failure);
    for (const std::wstring& text : c.told) EXPECT_EQ(fleet.CountMessages(text), 1) << text;
    if (!c.untold.empty()) {
      EXPECT_EQ(fleet.CountMessages(c.untold), 0) << c.untold;
    }
    if (c.status_class) {
      EXPECT_EQ(fleet.Column<int32_t>(c.status_class, L"Status"), c.statuses);
    }
  }
}

// Every class is read to its end before the input is refused, in its turn: depots, routes, their zones, orders,
// point barriers, breaks, the specialties of orders and of routes, renewals, then pairs. A row that names a depot,
// route or order refused for its own values is not told of as naming an unknown one, nor checked against it, but its
// own values are checked.
TEST(VRPSolver, EveryClassIsReadInItsTurnBeforeTheInputIsRefused) {
  const Variant ten(OleDate{Date(6, 1, 10)});
  const Variant nine(OleDate{Date(6, 1, 9)});
  const Table::NamedValue work{L"MaxCumulWorkTime", 60.0};
  const auto bad_yard = [=](Fleet& f) {
    f.AddPlace(L"Depots", Town(), Town().At('E'),
               {{L"Name", L"Yard"}, {L"TimeWindowStart", ten}, {L"TimeWindowEnd", nine}});
  };
  const auto bad_van = [](Fleet& f) { f.Van(L"Bad", -1); };
  const auto bad_b = [](Fleet& f) { f.Edit(L"Orders", 1, {{L"ServiceTime", -1.0}}); };
  struct Case {
    const char* name;
    std::vector<std::function<void(Fleet&)>> setup;
    std::vector<std::wstring> told;  ///< In this order, each once.
    std::vector<std::wstring> untold;
    std::vector<int32_t> order_statuses;  ///< Unchecked where empty.
  };
  const Case cases[] = {
      {"a bad row in every class",
       {bad_yard, bad_van,
        [](Fleet& f) {
          f.table(L"RouteZones")->Insert({{L"RouteName", L"Nowhere"}, {L"Shape", SquareAroundHome()}});
        },
        bad_b,
        [](Fleet& f) {
          f.AddUnlocated(L"Barriers", nullptr, {{L"Name", L"Gate"}});
        },
        [=](Fleet& f) { AddBreak(f, L"Nowhere", 1, work); },
        [](Fleet& f) {
          f.table(L"OrderSpecialties")->Insert({{L"SpecialtyName", L"Fridge"}});
        },
        [](Fleet& f) {
          f.table(L"RouteSpecialties")->Insert({{L"RouteName", L"Nowhere"}, {L"SpecialtyName", L"Fridge"}});
        },
        [](Fleet& f) {
          f.table(L"RouteRenewals")->Insert({{L"RouteName", L"Van"}});
        },
        [](Fleet& f) {
          f.table(L"OrderPairs")->Insert({{L"SecondOrderName", L"C"}});
        }},
       {L"Depots (Name = \"Yard\") has a TimeWindowStart value later than its TimeWindowEnd value.",
        L"Routes (Name = \"Bad\") has a negative Capacity value.",
        L"RouteZones (RouteName = \"Nowhere\") has a RouteName value for an unknown route.",
        L"Orders (Name = \"B\") has a negative ServiceTime value.", L"Barriers (ObjectID = 1) is unlocated.",
        L"Breaks (RouteName = \"Nowhere\", Precedence = 1) has a RouteName value for an unknown route.",
        L"OrderSpecialties (ObjectID = 1) does not have an OrderName value.",
        L"RouteSpecialties (RouteName = \"Nowhere\", SpecialtyName = \"Fridge\") has a RouteName value for an unknown "
        L"route.",
        L"RouteRenewals (ObjectID = 1) does not have a DepotName value.",
        L"OrderPairs (ObjectID = 1) does not have a FirstOrderName value."},
       {}},
      {"rows that name a refused route",
       {bad_van,
        [](Fleet& f) {
          f.Edit(L"Orders", 2, {{L"AssignmentRule", 2}, {L"RouteName", L"Bad"}});
        },
        [](Fleet& f) {
          f.table(L"RouteZones")->Insert({{L"RouteName", L"Bad"}, {L"Shape", SquareAroundHome()}});
        },
        [=](Fleet& f) { AddBreak(f, L"Bad", 1, work); },
        [](Fleet& f) {
          f.table(L"RouteSpecialties")->Insert({{L"RouteName", L"Bad"}, {L"SpecialtyName", L"Fridge"}});
        },
        [](Fleet& f) {
          f.table(L"RouteRenewals")->Insert({{L"RouteName", L"Bad"}, {L"DepotName", L"Home"}});
        },
        [](Fleet& f) {
          f.Edit(L"Orders", 1, {{L"DeliveryQuantity_1", Variant::Null()}, {L"PickupQuantity_1", 1.0}});
          f.table(L"OrderPairs")->Insert({{L"FirstOrderName", L"B"}, {L"SecondOrderName", L"C"}});
        }},
       {L"Routes (Name = \"Bad\") has a negative Capacity value."},
       {L"unknown route", L"Orders (", L"RouteZones (", L"Breaks (", L"RouteSpecialties (", L"RouteRenewals (",
        L"OrderPairs ("}},
      {"rows that name a refused depot or order",
       {bad_yard, bad_b,
        [](Fleet& f) {
          f.table(L"RouteRenewals")->Insert({{L"RouteName", L"Van"}, {L"DepotName", L"Yard"}, {L"ServiceTime", -1.0}});
        },
        [](Fleet& f) {
          f.table(L"OrderSpecialties")->Insert({{L"OrderName", L"B"}, {L"SpecialtyName", L"Fridge"}});
        },
        [](Fleet& f) {
          f.Edit(L"Orders", 1, {{L"DeliveryQuantity_1", Variant::Null()}, {L"PickupQuantity_1", 1.0}});
          f.table(L"OrderPairs")
              ->Insert({{L"FirstOrderName", L"B"}, {L"SecondOrderName", L"C"}, {L"MaxTransitTime", -1.0}});
        }},
       {L"Depots (Name = \"Yard\") has a TimeWindowStart value later than its TimeWindowEnd value.",
        L"Orders (Name = \"B\") has a negative ServiceTime value.",
        L"RouteRenewals (RouteName = \"Van\", DepotName = \"Yard\") has a negative ServiceTime value.",
        L"OrderPairs (FirstOrderName = \"B\", SecondOrderName = \"C\") has a zero or negative MaxTransitTime value."},
       {L"unknown", L"OrderSpecialties (", L"different AssignmentRule"}},
      {"an order without a place, where invalid locations are not ignored",
       {[](Fleet& f) {
          f.settings()->put_IgnoreInvalidLocations(false);
          f.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"X"}, {L"DeliveryQuantity_1", 1.0}});
          f.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"Y"}, {L"ServiceTime", -1.0}});
        },
        [=](Fleet& f) { AddBreak(f, L"Nowhere", 1, work); }},
       {L"Orders (Name = \"X\") is unlocated.", L"Orders (Name = \"Y\") is unlocated.",
        L"Orders (Name = \"Y\") has a negative ServiceTime value.",
        L"Breaks (RouteName = \"Nowhere\", Precedence = 1) has a RouteName value for an unknown route."},
       {L"Invalid locations detected.", L"will be ignored"},
       {0, 0, 1, 4}},
      {"rows that name what no row has, beside a refused depot and order",
       {bad_yard, bad_b,
        [](Fleet& f) {
          f.table(L"RouteRenewals")->Insert({{L"RouteName", L"Van"}, {L"DepotName", L"Nowhere"}});
          f.table(L"OrderSpecialties")->Insert({{L"OrderName", L"Nowhere"}, {L"SpecialtyName", L"Fridge"}});
          f.table(L"OrderPairs")->Insert({{L"FirstOrderName", L"Nowhere"}, {L"SecondOrderName", L"C"}});
        }},
       {L"Depots (Name = \"Yard\") has a TimeWindowStart value later than its TimeWindowEnd value.",
        L"Orders (Name = \"B\") has a negative ServiceTime value.",
        L"OrderSpecialties (OrderName = \"Nowhere\", SpecialtyName = \"Fridge\") has an OrderName value for an unknown "
        L"order.",
        L"RouteRenewals (RouteName = \"Van\", DepotName = \"Nowhere\") has a DepotName value for an unknown depot.",
        L"OrderPairs (FirstOrderName = \"Nowhere\", SecondOrderName = \"C\") has a FirstOrderName value for an unknown "
        L"order."},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    for (const auto& step : c.setup) step(fleet);
    EXPECT_EQ(fleet.Solve(), vrp_error::kInvalidInput);
    std::vector<std::wstring> told;
    for (const GPMessage& message : fleet.messages().All()) {
      if (std::ranges::any_of(c.told, [&](const std::wstring& text) { return message.text == text; }))
        told.push_back(message.text);
    }
    EXPECT_EQ(told, c.told);
    for (const std::wstring& text : c.untold) EXPECT_EQ(fleet.CountMessages(text), 0) << text;
    if (!c.order_statuses.empty()) {
      EXPECT_EQ(fleet.Column<int32_t>(L"Orders", L"Status"), c.order_statuses);
    }
  }
}

// The problem has as many capacity dimensions as the highest that a route in the solve gives a capacity, even 0, or
// that an order in the solve, with a place or without, gives a quantity other than 0; a depot visit tells the loads
// of each.
TEST(VRPSolver, TheCapacityDimensionsAreThoseThatRoutesAndNonZeroQuantitiesOfOrdersInTheSolveUse) {
  struct Case {
    const char* name;
    std::function<void(Fleet&)> setup;
    int dimensions;
  };
  const Case cases[] = {
      {"a PickupQuantity_5 of 0",
       [](Fleet& f) {
         f.Edit(L"Orders", 1, {{L"PickupQuantity_5", 0.0}});
       },
       1},
      {"a PickupQuantity_5 of 0.5",
       [](Fleet& f) {
         f.Edit(L"Orders", 1, {{L"PickupQuantity_5", 0.5}});
       },
       5},
      {"a route's Capacity_4 of 0",
       [](Fleet& f) {
         f.Edit(L"Routes", 1, {{L"Capacity_4", 0.0}});
       },
       4},
      {"an order without a place",
       [](Fleet& f) {
         f.settings()->put_IgnoreInvalidLocations(true);
         f.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"X"}, {L"DeliveryQuantity_3", 2.0}});
       },
       3},
      {"an excluded order and an excluded route",
       [](Fleet& f) {
         f.AddPlace(L"Orders", Town(), Town().At('C'),
                    {{L"Name", L"C"}, {L"AssignmentRule", 0}, {L"DeliveryQuantity_8", 1.0}});
         f.Van(L"Spare", 10, {{L"AssignmentRule", 0}, {L"Capacity_7", 5.0}});
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fleet fleet("B");
    fleet.Van(L"Van", 10);
    c.setup(fleet);
    ASSERT_OK(fleet.Solve());
    const Ref<Row> start = fleet.Rows(L"DepotVisits").front();
    int dimensions = 0;
    for (int k = 1; k <= 9; ++k) {
      if (!start->Value(fmt::format(L"LoadedQuantity_{}", k)).IsNull()) dimensions = k;
    }
    EXPECT_EQ(dimensions, c.dimensions);
  }
}

// An order without a place that keeps to a route refused for its own values is not told of as keeping to an unknown
// route, whether or not another route follows the refused one.
TEST(VRPSolver, AnUnplacedOrderOfARefusedRouteIsNotToldOfAnUnknownRoute) {
  for (const bool refused_last : {true, false}) {
    SCOPED_TRACE(refused_last ? "the refused route last" : "a sound route after the refused one");
    Fleet fleet("B");
    if (!refused_last) fleet.Van(L"Bad", -1);
    fleet.Van(L"Van", 10);
    if (refused_last) fleet.Van(L"Bad", -1);
    fleet.settings()->put_IgnoreInvalidLocations(true);
    fleet.AddUnlocated(L"Orders", OffTheMap(), {{L"Name", L"X"}, {L"AssignmentRule", 2}, {L"RouteName", L"bad"}});
    fleet.ExpectRefused(L"Routes (Name = \"Bad\") has a negative Capacity value.");
    EXPECT_EQ(fleet.CountMessages(L"unknown route"), 0);
    EXPECT_EQ(fleet.CountMessages(L"Orders (Name = \"X\") is unlocated."), 1);
  }
}
// The fleet that the streets serve is refused when it would ride public transit.
TEST(VRPSolver, RefusesAnImpedanceThatPublicTransitGives) {
  const TestNetwork town = Streets("A---B---C").Adapt(AddTransitMode).Build();
  Fleet fleet(town, "BC");
  fleet.Van(L"Van", 10);
  ASSERT_OK(fleet.Solve());
  fleet.UseTravelMode(L"Riding Transit");
  // No solve here evaluates the timetables of public transit, so its travel mode is refused before it is planned.
  EXPECT_EQ(fleet.Solve(), solver_error::kInvalidContext);
  EXPECT_EQ(fleet.CountMessages(L"The travel mode uses an attribute \"Bus\" configured with an unsupported evaluator."),
            1);
}

TEST(VRPSolver, AnOrderWithoutUTurnsIsServedFromOneSideAndPassed) {
  // Midway from B to C. Served from either side, the van turns there: 1.5 minutes out and back.
  Fleet fleet("");
  const int32_t order = fleet.AddPlace(L"Orders", Town(), Town().Midway("BC"), {{L"Name", L"X"}});
  fleet.Van(L"Van", 10);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({3}));

  // Without a U-turn there it drives on to C, turns and passes X again on the way home.
  fleet.Edit(L"Orders", order, {{L"CurbApproach", 3}});
  fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShape);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({4}));
  const int32_t side = fleet.Column<int32_t>(L"Orders", L"ArriveCurbApproach").front();
  EXPECT_TRUE(side == 1 || side == 2) << side;
  EXPECT_EQ(fleet.Column<int32_t>(L"Orders", L"CurbApproach").front(), 3);
  const Ref<Row> route = fleet.Rows(L"Routes").front();
  ASSERT_TRUE(route->Shape());
  EXPECT_EQ(Town().LettersOn(*route->Shape()), "ABCBA");
}

TEST(VRPSolver, StraightRoutesKeepTheirLinesAndFollowTheStreetsForTheirDirectionsOnly) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  ASSERT_OK(fleet.Solve());
  const std::string streets = Town().LettersOn(*fleet.Rows(L"Routes").front()->Shape());
  fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kStraight);
  // The line of the route solve that directions describe; null without one.
  const auto followed = [&]() -> Ref<Geometry> {
    const auto result = As<IRZVRPResult>(Get(&fleet.context(), &IRZContext::get_Result));
    const Ref<IRZContext> routes = result ? Get(result, &IRZVRPResult::get_InternalRouteContext) : nullptr;
    const Ref<Table> table = routes ? GetContextClassTable(routes, kRoutesClass) : nullptr;
    if (!table) return nullptr;
    for (Row& row : table->Search()) return row.ShapeCopy();
    return nullptr;
  };
  ASSERT_OK(fleet.Solve());
  const Ref<Row> route = fleet.Rows(L"Routes").front();
  ASSERT_TRUE(route->Shape());
  EXPECT_EQ(Town().LettersOn(*route->Shape()), "ABCDEA");
  const Ref<Geometry> path = followed();
  ASSERT_TRUE(path);
  EXPECT_EQ(Town().LettersOn(*path), streets);

  Check(fleet.settings<RZVRPSolver>()->put_DirectionsEnabled(false));
  ASSERT_OK(fleet.Solve());
  EXPECT_FALSE(followed());
  EXPECT_EQ(Town().LettersOn(*fleet.Rows(L"Routes").front()->Shape()), "ABCDEA");
}

// Lines along the streets carry their measures only where they are asked for with them.
TEST(VRPSolver, TrueShapesCarryMeasuresOnlyWhereAskedFor) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  for (const auto& [lines, measured] :
       {std::pair{OutputLineType::kTrueShape, false}, std::pair{OutputLineType::kTrueShapeWithMeasure, true}}) {
    SCOPED_TRACE(static_cast<int>(lines));
    Check(fleet.settings<RZVRPSolver>()->put_OutputLines(lines));
    ASSERT_OK(fleet.Solve());
    const Ref<Row> route = fleet.Rows(L"Routes").front();
    const Ref<Geometry> shape = route->Shape();
    ASSERT_TRUE(shape);
    bool any_measure = false;
    for (size_t part = 0; part < shape->PartCount(); ++part) {
      for (const Vertex& vertex : shape->Part(part)) any_measure |= !std::isnan(vertex.m);
    }
    EXPECT_EQ(any_measure, measured);
  }
}

// The internal route context comes only with lines along the streets or with directions; asking for it otherwise is
// answered with a warning.
TEST(VRPSolver, AskingForAnInternalRouteContextThatTheSolveDoesNotMakeIsWarnedOf) {
  const std::wstring deprecated =
      L"The solver property GenerateInternalRouteContext has been deprecated.  An internal route context is generated "
      L"only when there is an internal OD cost matrix and the output line type is not None.";
  struct Case {
    bool generate;
    OutputLineType lines;
    bool directions;
    int warnings;
  };
  for (const auto& [generate, lines, directions, warnings] :
       {Case{true, OutputLineType::kStraight, false, 1}, Case{true, OutputLineType::kNone, false, 1},
        Case{true, OutputLineType::kStraight, true, 0}, Case{true, OutputLineType::kTrueShape, false, 0},
        Case{false, OutputLineType::kNone, false, 0}}) {
    SCOPED_TRACE(testing::Message() << generate << " " << static_cast<int>(lines) << " " << directions);
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    RZVRPSolver* solver = fleet.settings<RZVRPSolver>();
    Check(solver->put_GenerateInternalRouteContext(generate));
    Check(solver->put_OutputLines(lines));
    Check(solver->put_DirectionsEnabled(directions));
    ASSERT_OK(fleet.Solve());
    EXPECT_EQ(fleet.CountMessages(deprecated), warnings);
  }
}

// What the internal solves say of the route index comes at the end: the cost matrix's under a heading, then the route
// solve's where it does not repeat the matrix's message at its place.
TEST(VRPSolver, PassesOnWhatTheInternalSolvesSayOfTheRouteIndex) {
  const ScopedSetting explain(settings_key::kRouteIndex, L"LogIndexUsage", 1);
  Fleet fleet("BC");
  fleet.UsePath(SolvePath::kClassic);
  fleet.Van(L"Van", 10);
  Check(fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShape));
  ASSERT_OK(fleet.Solve());
  std::vector<std::wstring> texts;
  for (const GPMessage& message : fleet.messages().All()) {
    if (message.code == solver_error::kRouteIndexNotUsed) texts.push_back(message.text);
  }
  // The route solve finds the same as the matrix, so it adds nothing.
  EXPECT_THAT(
      texts, ElementsAre(L"Route index messages for VRP solver: ", L"This network does not have any route index files.",
                         L"The route index was not used."));
}

TEST(VRPSolver, OrdersWithoutUTurnsOnOneStreetAreServedBeforeTheVanTurnsBeyondThem) {
  // Midway from B to C and from C to D: the van turns at D, whichever way it serves each, and at neither order.
  Fleet fleet("");
  for (const std::string_view street : {"BC", "CD"}) {
    const int32_t order = fleet.AddPlace(L"Orders", Town(), Town().Midway(street),
                                         {{L"Name", std::wstring(street.begin(), street.end())}});
    fleet.Edit(L"Orders", order, {{L"CurbApproach", 3}});
  }
  fleet.Van(L"Van", 10);
  fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShape);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({6}));
  EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van"));
  for (const int32_t side : fleet.Column<int32_t>(L"Orders", L"ArriveCurbApproach"))
    EXPECT_TRUE(side == 1 || side == 2) << side;
  EXPECT_EQ(Town().LettersOn(*fleet.Rows(L"Routes").front()->Shape()), "ABCDCBA");
}

TEST(VRPSolver, TheEngineLibraryOfTheInstallationSolvesWhenAnEngineIsNamed) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  fleet.Override(L"VrpEngine", L"MediumDensity");
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({8}));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"OrderCount"), AreNear({4}));

  // A name that VrpEngines.json does not list.
  fleet.Override(L"VrpEngine", L"mediumdensity");
  EXPECT_EQ(fleet.Solve(), MakeHResult(0x800450D5));
}

// The engine's threads share one search, so that it does not go on with fewer: the solve says that one could not
// start, where it said that the engine failed with status 3.
TEST(VRPSolver, TheEngineLibrarySaysWhereItCannotStartAThreadForItsSearch) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  fleet.Override(L"VrpEngine", L"MediumDensity");
  fleet.Override(L"VrpMdParallel", L"ThreadCount=4");
  const NoNewThreads no_threads;
  const Outcome outcome = OutcomeOf([&] { return fleet.Solve(); });
  EXPECT_EQ(outcome.code, E_OUTOFMEMORY);
  EXPECT_EQ(outcome.description, ToUtf8(Message::VrpThreadNotStarted.text));
  EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(-1, -1, -1, -1));
}

TEST(VRPSolver, TheEngineLibrarySaysWhyItRefusesAProblem) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  fleet.table(L"Breaks")->Insert({{L"RouteName", L"Van"}, {L"ServiceTime", 15.0}, {L"MaxCumulWorkTime", 60.0}});
  fleet.Override(L"VrpEngine", L"MediumDensity");
  EXPECT_EQ(fleet.Solve(), MakeHResult(0x800450D5));
  std::vector<std::wstring> warnings;
  for (const GPMessage& message : fleet.messages().All()) {
    if (message.severity == Severity::kWarning) warnings.push_back(message.text);
  }
  EXPECT_THAT(warnings, testing::Contains(L"The engine MediumDensity does not schedule breaks."));
}

TEST(VRPSolver, ReportsItsSolveAtTheDiagnosticLevelAndAppendsALineToTheLogOfTheSettings) {
  const PrivateSettings settings;
  const TemporaryFolder folder;
  // The folder's text and the file's are joined as they stand.
  WriteFile(settings.path(), fmt::format(R"({{"software": {{"kovu": {{"travexor": {{"vrpsolver": {{
                "VrpLogFolder": "{}/", "VrpLogFile": "solves.log"}}}}}}}}}})",
                                         folder.path().string()));
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  const auto diagnostics = [&] {
    int count = 0;
    for (const GPMessage& message : fleet.messages().All()) count += message.code == 30211;
    return count;
  };
  ASSERT_OK(fleet.Solve());
  EXPECT_EQ(diagnostics(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "solves.log"));

  fleet.Override(L"VrpDiagnosticLevel", 2);
  ASSERT_OK(fleet.Solve());
  EXPECT_EQ(diagnostics(), 1);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "solves.log"));

  fleet.Override(L"VrpDiagnosticLevel", 3);
  for (int solve = 0; solve < 2; ++solve) ASSERT_OK(fleet.Solve());
  const std::string log = ReadFile(folder.path() / "solves.log");
  EXPECT_EQ(std::ranges::count(log, '\n'), 2);
  EXPECT_THAT(log, testing::HasSubstr("  Orders 4  Routes 1  TotalCost 8.000  TotalSolveTime "));
}

// The log is appended to in place, so a name that links to a database's file, as a network's graph file, is passed
// over, and a hard link to one is first made a file of its own.
TEST(VRPSolver, AppendsNoLogToAFileOfADatabase) {
  const PrivateSettings settings;
  const test::DatabaseFileLinks folder;
  const std::filesystem::path graph = folder.graph();
  for (const char* name : test::DatabaseFileLinks::kNames) {
    SCOPED_TRACE(name);
    WriteFile(settings.path(), fmt::format(R"({{"software": {{"kovu": {{"travexor": {{"vrpsolver": {{
                  "VrpLogFolder": "{}/", "VrpLogFile": "{}"}}}}}}}}}})",
                                           folder.path().string(), name));
    Fleet fleet("BCDE");
    fleet.Van(L"Van", 10);
    fleet.Override(L"VrpDiagnosticLevel", 3);
    ASSERT_OK(fleet.Solve());
    EXPECT_EQ(ReadFile(graph), "graph");
  }
  EXPECT_THAT(ReadFile(folder.path() / "hard.log"), testing::HasSubstr("  Orders 4  Routes 1  TotalCost "));
}

// The fleet's own times take the place of those of the base's searches, which its internal solves did and report in
// their own records: each of its keys is there once, in the order of the record.
TEST(VRPSolver, ReportsEachOfItsPerformanceMetricsOnce) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  fleet.Override(L"ReturnPerformanceMetrics", 1);
  ASSERT_OK(fleet.Solve());
  std::vector<std::wstring> records;
  for (const GPMessage& message : fleet.messages().All()) {
    if (message.code == 30210) records.push_back(message.text);
  }
  ASSERT_EQ(records.size(), 1u);
  // The keys of the record itself, before the engine's and the internal solves' records.
  const std::wstring own = records[0].substr(0, records[0].find(L"\"Engine\": "));
  std::vector<std::string> keys;
  const std::wregex key(LR"rx("(\w+)": )rx");
  for (auto found = std::wsregex_iterator(own.begin(), own.end(), key); found != std::wsregex_iterator(); ++found) {
    keys.push_back(ToUtf8((*found)[1].str()));
  }
  EXPECT_THAT(keys,
              ElementsAre("Component", "Machine", "Process", "SolverOverrides", "RegistrySettings", "StartTime",
                          "EndTime", "ElapsedTimeInSeconds", "ODCostMatrixTimeInSeconds", "InsertionTimeInSeconds",
                          "ImprovementTimeInSeconds", "InputOutputTimeInSeconds", "LocateContextTimeInSeconds"));
  EXPECT_THAT(ToUtf8(records[0]), testing::AllOf(testing::HasSubstr(R"("Engine": {"Name": "General")"),
                                                 testing::HasSubstr(R"("InternalODPerformanceMetrics": {)")));
}

TEST(VRPSolver, TheClusteringGraphThatTheEngineDumpsBecomesFeatureClassesInTheLogFolder) {
  const PrivateSettings settings;
  const TemporaryFolder folder;
  WriteFile(settings.path(), fmt::format(R"({{"software": {{"kovu": {{"travexor": {{"vrpsolver": {{
                "VrpLogFolder": "{}"}}}}}}}}}})",
                                         folder.path().string()));
  Fleet fleet("BCDEG");
  fleet.Van(L"Van", 10);
  fleet.Override(L"VrpDiagnosticLevel", 4);
  fleet.Override(L"OptimizeForLocalOrders", 1);
  ASSERT_OK(fleet.Solve());
  ASSERT_TRUE(std::filesystem::exists(folder.path() / "nodes.txt"));
  const std::string nodes = ReadFile(folder.path() / "nodes.txt");
  const Ref<Workspace> workspace = OpenWorkspace(PathText(folder.path()));
  EXPECT_EQ(workspace->OpenTable(L"Nodes")->RowCount(), std::ranges::count(nodes, '\n'));
  for (const wchar_t* name : {L"Edges", L"MSTEdges", L"RNEdges"}) EXPECT_TRUE(workspace->Contains(name)) << name;
  EXPECT_GT(workspace->OpenTable(L"MSTEdges")->RowCount(), 0);

  // The setting's value 104 turns the classes off.
  workspace->DeleteDataset(L"Nodes");
  fleet.Override(L"OptimizeForLocalOrders", 104);
  ASSERT_OK(fleet.Solve());
  EXPECT_FALSE(workspace->Contains(L"Nodes"));
}

TEST(VRPSolver, AnOrdersRoadRunsToTheJunctionsWhereOtherRoadsJoinOrItEnds) {
  // Every junction from A to E joins only the two blocks beside it, so the road of an order midway from B to C runs
  // from the dead end A to the dead end E; on its left side it is passed the other way.
  ForwardStar star(Town().network());
  const int32_t minutes = Town().AttributeId(L"Minutes");
  const MapPlace place = Town().Midway("BC");
  LocationRecord at{.source_id = TestNetwork::kStreetsSource,
                    .source_oid = static_cast<int32_t>(Town().map().streets[place.street].oid),
                    .source_position = place.position};
  const auto ends = [&](CurbApproach side) {
    const vrp::RoadConnections found = vrp::FindRoadConnections(star, minutes, {}, at, side);
    return std::pair(Town().LetterOf(Town()->JunctionById(found.from.eid)),
                     Town().LetterOf(Town()->JunctionById(found.to.eid)));
  };
  const std::pair<char, char> passed = ends(CurbApproach::kEitherSide);
  EXPECT_TRUE(passed == std::pair('A', 'E') || passed == std::pair('E', 'A'));
  EXPECT_EQ(ends(CurbApproach::kRightSide), passed);
  EXPECT_EQ(ends(CurbApproach::kLeftSide), std::pair(passed.second, passed.first));
  EXPECT_NEAR(vrp::FindRoadConnections(star, minutes, {}, at, CurbApproach::kEitherSide).to.cost, 1, 1e-9);

  // On a ring road no other road joins: each way round ends where it began.
  const TestNetwork ring = Streets(R"(
      A---B
      |   |
      C---D)")
                               .Build();
  ForwardStar ring_star(ring.network());
  const MapPlace on_ring = ring.Midway("AB");
  const vrp::RoadConnections round =
      vrp::FindRoadConnections(ring_star, ring.AttributeId(L"Minutes"), {},
                               {.source_id = TestNetwork::kStreetsSource,
                                .source_oid = static_cast<int32_t>(ring.map().streets[on_ring.street].oid),
                                .source_position = on_ring.position},
                               CurbApproach::kEitherSide);
  const std::pair<char, char> ends_on_ring(ring.LetterOf(ring->JunctionById(round.from.eid)),
                                           ring.LetterOf(ring->JunctionById(round.to.eid)));
  EXPECT_TRUE(ends_on_ring == std::pair('A', 'B') || ends_on_ring == std::pair('B', 'A'));
}

TEST(VRPSolver, PathSettingsAreRefusedInOverrides) {
  for (const wchar_t* name : {L"VrpLogFolder", L"VrpLogFile", L"VrpInjectOdFilePath", L"VrpInjectLocFilePath"}) {
    Fleet fleet("B");
    fleet.Van(L"Van", 10);
    fleet.Override(name, L"/tmp");
    EXPECT_EQ(fleet.Solve(), E_INVALIDARG) << name;
  }
}

/// The built-in engine, but one that may take a partial matrix and supplies the costs it is given. It keeps what the
/// solver handed it: the paths it was asked to read, and every pair of the routes' costs.
class ProbeEngine final : public ForwardingEngine {
 public:
  struct Seen {
    std::vector<std::wstring> paths;
    /// By origin, then destination node; infinite where the pair is missing.
    std::vector<std::vector<double>> times;
  };

  ProbeEngine(std::pmr::memory_resource* resource, bool partial, std::vector<VRP::InjectedCost> costs,
              std::vector<VRP::InjectedLocation> locations, Seen& seen, const std::wstring& name)
      : ForwardingEngine(resource, name),
        partial_(partial),
        costs_(std::move(costs)),
        locations_(std::move(locations)),
        seen_(seen) {}

  VRP::Create_result create_environment(const VRP::Problem& problem,
                                        const VRP::Environment::Interrupt* interrupt) override {
    const VRP::Impedance_calc& calc = *problem.routes().begin()->second.impedance_calc;
    const int32_t count = problem.impedance_config().largest_node + 1;
    seen_.times.assign(count, std::vector<double>(count));
    for (int32_t from = 0; from < count; ++from) {
      for (int32_t to = 0; to < count; ++to) seen_.times[from][to] = calc.get_impedance(from, to).time;
    }
    return ForwardingEngine::create_environment(problem, interrupt);
  }
  bool supports_partial_od() const override { return partial_; }
  std::vector<VRP::InjectedLocation> load_injected_locations(const std::wstring& path) const override {
    seen_.paths.push_back(path);
    return locations_;
  }
  std::vector<VRP::InjectedCost> load_injected_costs(const std::wstring& path) const override {
    seen_.paths.push_back(path);
    return costs_;
  }

 private:
  bool partial_;
  std::vector<VRP::InjectedCost> costs_;
  std::vector<VRP::InjectedLocation> locations_;
  Seen& seen_;
};

void UseProbe(Fleet& fleet, ProbeEngine::Seen& seen, bool partial, std::vector<VRP::InjectedCost> costs = {},
              std::vector<VRP::InjectedLocation> locations = {}, const std::wstring& name = L"Probe") {
  fleet.settings<RZVRPSolver>()->set_engine_maker([=, &seen](std::pmr::memory_resource* resource) {
    return std::make_unique<ProbeEngine>(resource, partial, costs, locations, seen, name);
  });
}

double Blocks(char from, char to) { return std::abs(from - to); }

/// Travel along a route from Home and back, a minute a block.
double TravelOf(std::wstring_view visits) {
  double travel = 0;
  char previous = 'A';
  for (const wchar_t order : visits) {
    travel += Blocks(previous, static_cast<char>(order));
    previous = static_cast<char>(order);
  }
  return travel + Blocks(previous, 'A');
}

/// Ends at once with its status, as a stage of an engine may.
template <class Stage>
class FailingStage final : public VRP::Disposable<FailingStage<Stage>, Stage> {
 public:
  explicit FailingStage(VRP::Status status) : status_(status) {}
  VRP::Status execute(VRP::Solution&) override { return status_; }

 private:
  VRP::Status status_;
};

/// The built-in engine, counting the improving stages it makes; one of its stages may fail at once.
class StageCountingEngine final : public ForwardingEngine {
 public:
  struct Made {
    int improvements = 0;
    int postprocesses = 0;
  };
  enum class Stage { kNone, kPreprocess, kImprovement, kPostprocess };
  struct Failure {
    Stage stage = Stage::kNone;
    VRP::Status status = VRP::Status::kOk;
  };

  StageCountingEngine(std::pmr::memory_resource* resource, Made& made, Failure failure)
      : ForwardingEngine(resource, L"Counting"), resource_(resource), made_(made), failure_(failure) {}

  VRP::Handle<VRP::Preprocess> create_preprocess(VRP::Environment& e) override {
    if (failure_.stage == Stage::kPreprocess) return FailingStage<VRP::Preprocess>::create(resource_, failure_.status);
    return ForwardingEngine::create_preprocess(e);
  }
  VRP::Handle<VRP::Improvement> create_improvement(VRP::Environment& e) override {
    ++made_.improvements;
    if (failure_.stage == Stage::kImprovement)
      return FailingStage<VRP::Improvement>::create(resource_, failure_.status);
    return ForwardingEngine::create_improvement(e);
  }
  VRP::Handle<VRP::Postprocess> create_postprocess(VRP::Environment& e) override {
    ++made_.postprocesses;
    if (failure_.stage == Stage::kPostprocess)
      return FailingStage<VRP::Postprocess>::create(resource_, failure_.status);
    return ForwardingEngine::create_postprocess(e);
  }

 private:
  std::pmr::memory_resource* resource_;
  Made& made_;
  Failure failure_;
};

void UseCounting(Fleet& fleet, StageCountingEngine::Made& made, StageCountingEngine::Failure failure = {}) {
  fleet.settings<RZVRPSolver>()->set_engine_maker([&made, failure](std::pmr::memory_resource* resource) {
    return std::make_unique<StageCountingEngine>(resource, made, failure);
  });
}

/// The built-in engine, which calls `watch` when it is handed a problem whose costs have been measured, and then
/// takes the problem or answers `refusal`.
class ProblemWatchingEngine final : public ForwardingEngine {
 public:
  ProblemWatchingEngine(std::pmr::memory_resource* resource, std::function<void()> watch,
                        VRP::Status refusal = VRP::Status::kOk)
      : ForwardingEngine(resource, L"Watching"), watch_(std::move(watch)), refusal_(refusal) {}

  VRP::Create_result create_environment(const VRP::Problem& problem,
                                        const VRP::Environment::Interrupt* interrupt) override {
    watch_();
    if (refusal_ != VRP::Status::kOk) return {.status = refusal_};
    return ForwardingEngine::create_environment(problem, interrupt);
  }

 private:
  std::function<void()> watch_;
  VRP::Status refusal_;
};

/// The built-in engine, whose solutions also leave out an order 99, which no problem here has.
class ForeignOrderEngine final : public ForwardingEngine {
 public:
  explicit ForeignOrderEngine(std::pmr::memory_resource* resource) : ForwardingEngine(resource, L"Foreign") {}

  VRP::Handle<VRP::Solution> create_solution(const VRP::Environment& e) override {
    VRP::Handle<VRP::Solution> inner = ForwardingEngine::create_solution(e);
    if (!inner) return inner;
    return VRP::Handle<VRP::Solution>(new Solution(std::move(inner)));
  }

 private:
  class Solution final : public VRP::Solution {
   public:
    explicit Solution(VRP::Handle<VRP::Solution> inner) : inner_(std::move(inner)) {}
    void dispose() noexcept override { delete this; }
    VRP::Solution_summary summary() const override { return inner_->summary(); }
    std::vector<std::wstring> diagnostics() const override { return inner_->diagnostics(); }
    VRP::Routes_export export_routes() const override { return inner_->export_routes(); }
    VRP::Route_export export_route(int32_t route_id) const override { return inner_->export_route(route_id); }
    VRP::Unassigned_export export_unassigned_orders() const override {
      VRP::Unassigned_export unassigned = inner_->export_unassigned_orders();
      unassigned.orders.emplace(99, 0);
      return unassigned;
    }
    VRP::Violation_flags route_violations(int32_t route_id) const override {
      return inner_->route_violations(route_id);
    }

   private:
    VRP::Handle<VRP::Solution> inner_;
  };
};

// An engine that leaves out an order that the solve did not give it is faulty: the solve fails, and takes back what it
// wrote, or writes nothing where it routed no order, whose orders would otherwise be told why they were left out.
TEST(VRPSolver, AnEngineThatLeavesOutAnOrderItWasNotGivenFailsTheSolve) {
  for (const double capacity : {10.0, 0.0}) {
    SCOPED_TRACE(capacity);
    Fleet fleet("BC");
    fleet.Van(L"Van", capacity);
    fleet.settings<RZVRPSolver>()->set_engine_maker(
        [](std::pmr::memory_resource* resource) { return std::make_unique<ForeignOrderEngine>(resource); });
    const Outcome outcome = OutcomeOf([&] { return fleet.Solve(); });
    EXPECT_EQ(outcome.code, E_UNEXPECTED);
    EXPECT_THAT(outcome.description,
                testing::StartsWith("InitializeOutput: orders hash table failure (SolversLib\\RZVRPSolver, line "));
    EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"", L""));
    EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Status"), ElementsAre(0, 0));
    EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), ElementsAre(-1));
  }
}

// One van that serves the fleet's orders, its routes drawn along the streets.
void SolveOneVanAlongTheStreets(Fleet& fleet) {
  fleet.Van(L"Van", 10);
  fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShape);
  ASSERT_OK(fleet.Solve());
}

// The context keeps one result over its solves. From the start of the next solve until one succeeds, it answers as
// not valid and hands out no routes, so that nobody takes the routes of the solve before for those of the solve that
// runs or failed; the results of the costs and routes that it kept say so too.
TEST(VRPSolver, ItsResultAnswersAsNotValidFromTheStartOfTheNextSolveUntilOneSucceeds) {
  Fleet fleet("BCDE");
  ASSERT_NO_FATAL_FAILURE(SolveOneVanAlongTheStreets(fleet));
  const RoutingResult first(fleet.context());
  const Ref<IRZResult>& result = first.result;
  const Ref<IRZVRPResult>& kept = first.routing;
  ASSERT_TRUE(first.paths);
  EXPECT_TRUE(Get(result, &IRZResult::get_HasValidResult));
  Ref<IRZResult> first_costs;
  ASSERT_OK(kept->get_InternalODCostMatrixResult(&first_costs));
  EXPECT_TRUE(Get(first.routes, &IRZResult::get_HasValidResult));
  EXPECT_TRUE(Get(first_costs, &IRZResult::get_HasValidResult));

  // Whether the result is valid, has routes, and whether the routes and the costs of the first solve are valid.
  using Seen = std::array<bool, 4>;
  const auto look = [&] {
    return Seen{Get(result, &IRZResult::get_HasValidResult),
                Get(kept, &IRZVRPResult::get_InternalRouteContext) != nullptr,
                Get(first.routes, &IRZResult::get_HasValidResult), Get(first_costs, &IRZResult::get_HasValidResult)};
  };
  std::vector<Seen> seen;
  // The engine is made before the costs are measured, and handed the problem after.
  fleet.settings<RZVRPSolver>()->set_engine_maker([&](std::pmr::memory_resource* resource) {
    seen.push_back(look());
    return std::make_unique<ProblemWatchingEngine>(
        resource, [&] { seen.push_back(look()); }, VRP::Status::kNotImplemented);
  });
  EXPECT_EQ(fleet.Solve(), vrp_error::kEngineError);
  seen.push_back(look());
  EXPECT_THAT(seen, ElementsAre(Seen{}, Seen{}, Seen{}));
  EXPECT_EQ(Get(&fleet.context(), &IRZContext::get_Result), result);

  fleet.settings<RZVRPSolver>()->set_engine_maker(nullptr);
  ASSERT_OK(fleet.Solve());
  ExpectTheSameResultWithNewRoutes(fleet.context(), result, first);
  Ref<IRZResult> costs;
  ASSERT_OK(kept->get_InternalODCostMatrixResult(&costs));
  EXPECT_TRUE(Get(costs, &IRZResult::get_HasValidResult));
}

// Wherever a solve is cancelled, also while its routes are driven along the network, the result answers as not valid
// and hands out no routes of that solve, which could be half made.
TEST(VRPSolver, ASolveCancelledAtAnyPollLeavesItsResultWithoutRoutesOfItsOwn) {
  Fleet fleet("BCDE");
  ASSERT_NO_FATAL_FAILURE(SolveOneVanAlongTheStreets(fleet));
  const RoutingResult first(fleet.context());
  ASSERT_TRUE(first.paths);
  EXPECT_GT(fleet.CancelAtEachPoll([&] { ExpectTheSameResultWithoutRoutesOfItsOwn(fleet.context(), first); }), 5);
  ExpectTheSameResultWithNewRoutes(fleet.context(), first.result, first);
}

// A solve cancelled at any poll leaves its outputs telling of one answer: all of it, or none, where the orders and
// breaks keep the routes and places that they had before the solve. Never is one route of two written, nor some
// orders' schedule, nor a break's place taken away as the places of breaks partway along a drive are searched for.
TEST(VRPSolver, ASolveCancelledAtAnyPollWritesTheWholeAnswerOrNone) {
  struct Outputs {
    std::vector<std::wstring> routes_of_orders;
    std::vector<int32_t> sequences;
    std::vector<int32_t> arrivals;
    std::vector<int32_t> order_counts;
    std::vector<std::wstring> visits;
    std::vector<int32_t> break_sequences;
    std::vector<int32_t> break_arrivals;
    bool operator==(const Outputs&) const = default;
  };
  const auto arrived = [](const std::vector<double>& times) {
    std::vector<int32_t> arrivals;
    for (const double time : times) arrivals.push_back(time > 0);
    return arrivals;
  };
  const std::function<void(Fleet&)> fleets[] = {
      [](Fleet& fleet) {
        fleet.Van(L"Van", 1);
        fleet.Van(L"Truck", 1);
      },
      // After two and a half minutes of the four to E the driver rests, midway from C to D.
      [](Fleet& fleet) {
        fleet.Van(L"Van", 10, {{L"EndDepotName", Variant::Null()}});
        fleet.table(L"Breaks")->Insert({{L"RouteName", L"Van"},
                                        {L"ServiceTime", 5.0},
                                        {L"MaxTravelTimeBetweenBreaks", 2.5},
                                        {L"IsPaid", 1},
                                        {L"Sequence", 2}});
      }};
  for (size_t k = 0; k < std::size(fleets); ++k) {
    SCOPED_TRACE(k);
    Fleet fleet(k == 0 ? "BE" : "E");
    fleets[k](fleet);
    fleet.settings<RZVRPSolver>()->put_OutputLines(OutputLineType::kTrueShape);
    ASSERT_OK(fleet.Solve());
    const auto outputs = [&] {
      return Outputs{
          fleet.Column<std::wstring>(L"Orders", L"RouteName"),      fleet.Column<int32_t>(L"Orders", L"Sequence"),
          arrived(fleet.Column<double>(L"Orders", L"ArriveTime")),  fleet.Column<int32_t>(L"Routes", L"OrderCount"),
          fleet.Column<std::wstring>(L"DepotVisits", L"RouteName"), fleet.Column<int32_t>(L"Breaks", L"Sequence"),
          arrived(fleet.Column<double>(L"Breaks", L"ArriveTime"))};
    };
    const Outputs whole = outputs();
    ASSERT_THAT(whole.arrivals, testing::Each(1));
    ASSERT_THAT(whole.break_arrivals, testing::Each(1));
    Outputs none = whole;
    std::ranges::fill(none.arrivals, 0);
    std::ranges::fill(none.order_counts, -1);
    none.visits.clear();
    std::ranges::fill(none.break_arrivals, 0);
    int seen_whole = 0;
    int seen_none = 0;
    EXPECT_GT(fleet.CancelAtEachPoll([&] {
      const Outputs seen = outputs();
      if (seen == whole) {
        ++seen_whole;
      } else if (seen == none) {
        ++seen_none;
      } else {
        ADD_FAILURE() << "OrderCount " << testing::PrintToString(seen.order_counts) << ", orders with a schedule "
                      << testing::PrintToString(seen.arrivals) << ", " << seen.visits.size()
                      << " depot visits, break sequences " << testing::PrintToString(seen.break_sequences);
      }
    }),
              5);
    EXPECT_GT(seen_whole, 0);
    EXPECT_GT(seen_none, 0);
    EXPECT_EQ(outputs(), whole);
  }
}

// A result keeps the costs of its solve for its clients, without the inner context that measured them. The next solve
// of the context lets go of them before it measures its own, so that a fleet does not hold two cost matrices at once.
TEST(VRPSolver, KeepsTheCostsOfItsSolveApartFromTheirContextAndLetsGoOfThemAtTheNext) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 10);
  ASSERT_OK(fleet.Solve());
  const auto first = As<IRZVRPResult>(Get(&fleet.context(), &IRZContext::get_Result));
  ASSERT_TRUE(first);
  Ref<IRZResult> costs;
  ASSERT_OK(first->get_InternalODCostMatrixResult(&costs));
  ASSERT_TRUE(costs);
  // The inner context of the matrix went with the solve, and the matrix knows it.
  Ref<IRZContext> inner;
  ASSERT_OK(costs->get_Context(&inner));
  EXPECT_FALSE(inner);
  costs = nullptr;

  std::optional<HRESULT> kept_by_first;
  // The engine is made before the second solve measures its costs.
  fleet.settings<RZVRPSolver>()->set_engine_maker([&](std::pmr::memory_resource* resource) {
    Ref<IRZResult> kept;
    kept_by_first = first->get_InternalODCostMatrixResult(&kept);
    return std::make_unique<ForwardingEngine>(resource, L"Forwarding");
  });
  ASSERT_OK(fleet.Solve());
  EXPECT_EQ(kept_by_first, E_UNEXPECTED);
  // The context's one result now keeps the costs of the second solve.
  ASSERT_EQ(As<IRZVRPResult>(Get(&fleet.context(), &IRZContext::get_Result)), first);
  ASSERT_OK(first->get_InternalODCostMatrixResult(&costs));
  EXPECT_TRUE(costs);
}

TEST(VRPSolver, ShowsTheStagesOfTheEngineOnTheProgressorAndImprovesUnlessOnlyConstructionIsAsked) {
  for (const int32_t construction_only : {0, 1}) {
    SCOPED_TRACE(construction_only);
    Fleet fleet("BCDE");
    fleet.Van(L"Van", 10);
    fleet.Override(L"VrpConstructionOnly", construction_only);
    StageCountingEngine::Made made;
    UseCounting(fleet, made);
    using Shown = std::pair<std::wstring, int64_t>;
    std::vector<Shown> shown;
    const auto progressor = Make<StepProgressor>([&](const StepProgressor::State& state) {
      if (shown.empty() || shown.back() != Shown(state.message, state.position))
        shown.emplace_back(state.message, state.position);
    });
    const auto cancel = Make<TrackCancel>(progressor);
    ASSERT_OK(fleet.Solve(cancel.get()));
    EXPECT_EQ(made.improvements, 1 - construction_only);
    EXPECT_EQ(made.postprocesses, 1 - construction_only);
    EXPECT_THAT(fleet.Column<std::wstring>(L"Orders", L"RouteName"), ElementsAre(L"Van", L"Van", L"Van", L"Van"));
    // Inner solves find the progressor taken and show nothing; the engine's pass shows its three stages, also when
    // it only constructs.
    const auto loading = std::ranges::find(shown, Shown(L"Loading initial solution.", 0));
    ASSERT_GE(shown.end() - loading, 6);
    EXPECT_THAT(std::vector(loading, loading + 6),
                ElementsAre(Shown(L"Loading initial solution.", 0), Shown(L"Loading initial solution.", 1),
                            Shown(L"Inserting orders.", 1), Shown(L"Inserting orders.", 2),
                            Shown(L"Improving solution.", 2), Shown(L"Improving solution.", 3)));
    EXPECT_EQ(cancel->Progressor(), progressor) << "given back";
    EXPECT_FALSE(progressor->Current().visible);
  }
}

TEST(VRPSolver, AStageThatFailsEndsTheSolveAsItsStatusSays) {
  using enum StageCountingEngine::Stage;
  // A cancel while the routes are prepared or finished is no cancel, but an engine error.
  const struct {
    StageCountingEngine::Failure failure;
    HRESULT code;
    std::vector<std::string> description;
  } cases[] = {
      {{kPreprocess, VRP::Status::kOutOfMemory}, E_OUTOFMEMORY, {"Out of memory."}},
      {{kPreprocess, VRP::Status::kInterrupted},
       vrp_error::kEngineError,
       {"Preprocess: preprocess->execute", "error status 12)"}},
      {{kImprovement, VRP::Status::kOutOfMemory}, E_OUTOFMEMORY, {"Out of memory."}},
      {{kImprovement, VRP::Status::kInterrupted}, E_ABORT, {"Solve operation cancelled by user."}},
      {{kImprovement, VRP::Status::kRefused},
       vrp_error::kEngineError,
       {"ImproveRoutes: improvement->execute", "error status 2)"}},
      {{kPostprocess, VRP::Status::kInterrupted},
       vrp_error::kEngineError,
       {"PostProcess: postprocess->execute", "error status 12)"}},
  };
  for (const auto& [failure, code, description] : cases) {
    SCOPED_TRACE(static_cast<int>(failure.stage));
    SCOPED_TRACE(static_cast<int>(failure.status));
    Fleet fleet("BC");
    fleet.Van(L"Van", 10);
    StageCountingEngine::Made made;
    UseCounting(fleet, made, failure);
    const Outcome outcome = OutcomeOf([&] { return fleet.Solve(); });
    EXPECT_EQ(outcome.code, code);
    for (const std::string& part : description) EXPECT_THAT(outcome.description, testing::HasSubstr(part));
    EXPECT_THAT(fleet.Column<int32_t>(L"Orders", L"Sequence"), ElementsAre(-1, -1));
  }
}

TEST(VRPSolver, ALargeProblemKeepsOnlyEachOrdersNearestLegsAndTheWaysHome) {
  Fleet fleet("BCDE");
  fleet.Van(L"Van", 3);
  fleet.Van(L"Truck", 3);
  fleet.Override(L"VrpPartialOdMinOrderCount", 4);
  fleet.Override(L"VrpPartialOdTargetDestCount", 2);
  fleet.Override(L"VrpSparseODHashFactor", 0.0);
  ProbeEngine::Seen seen;
  const auto known = [&] {
    size_t count = 0;
    for (const auto& row : seen.times) count += std::ranges::count_if(row, [](double t) { return t < VRP::kInfinity; });
    return count;
  };
  const std::wstring letters = L"ABCDE";
  UseProbe(fleet, seen, true);
  ASSERT_OK(fleet.Solve());
  ASSERT_EQ(seen.times.size(), 5u);
  for (size_t from = 0; from < 5; ++from) {
    for (size_t to = 0; to < 5; ++to) {
      const double time = seen.times[from][to];
      const auto [a, b] = std::pair(static_cast<char>(letters[from]), static_cast<char>(letters[to]));
      // Every leg out of Home and back to it is known; each that is known costs what the streets say.
      if (from == 0 || to == 0 || time < VRP::kInfinity) {
        EXPECT_NEAR(time, Blocks(a, b), 1e-9) << a << b;
      }
    }
  }
  // B's two nearest destinations do not reach as far as E.
  EXPECT_EQ(seen.times[1][4], VRP::kInfinity);
  const size_t sparse = known();
  std::wstring all;
  for (const Ref<Row>& route : fleet.Rows(L"Routes")) {
    const std::wstring name = route->Text(route->FindField(L"Name"));
    // The orders of the route by their Sequence.
    std::vector<std::pair<int32_t, wchar_t>> stops;
    for (const Ref<Row>& order : fleet.Rows(L"Orders")) {
      if (order->Text(order->FindField(L"RouteName")) == name)
        stops.emplace_back(order->Value(kSequenceField).ToInt32(), order->Text(order->FindField(L"Name"))[0]);
    }
    std::ranges::sort(stops);
    std::wstring visits;
    for (const auto& stop : stops) visits += stop.second;
    all += visits;
    if (!visits.empty()) {
      EXPECT_NEAR(route->Double(route->FindField(L"TotalTravelTime"), 0), TravelOf(visits), 1e-6) << ToUtf8(visits);
    }
  }
  std::ranges::sort(all);
  EXPECT_EQ(all, L"BCDE");

  // Fewer orders than the least count, or an engine that cannot take a partial matrix: the matrix is whole.
  fleet.Override(L"VrpPartialOdMinOrderCount", 5);
  ASSERT_OK(fleet.Solve());
  EXPECT_GT(known(), sparse);
  EXPECT_EQ(seen.times[1][4], 3);
  const size_t whole = known();
  fleet.Override(L"VrpPartialOdMinOrderCount", 4);
  UseProbe(fleet, seen, false);
  ASSERT_OK(fleet.Solve());
  EXPECT_EQ(known(), whole);
}

TEST(VRPSolver, CostsThatTheEngineSuppliesReplaceTheMatrix) {
  const PrivateSettings settings;
  const auto name = [&](bool both) {
    const std::string locations = both ? R"(, "VrpInjectLocFilePath": "places.bin")" : "";
    WriteFile(settings.path(),
              R"({"software": {"kovu": {"travexor": {"vrpsolver": {"VrpInjectOdFilePath": "costs.bin")" + locations +
                  "}}}}}");
  };
  // Home, B and C, ten minutes and a third apart each; the nodes are given in another order than the solver's own.
  const double leg = 10 + 1.0 / 3;
  std::vector<VRP::InjectedCost> costs;
  for (int32_t from = 0; from < 3; ++from) {
    for (int32_t to = 0; to < 3; ++to) costs.push_back({from, to, from == to ? 0.0 : leg, 100.0});
  }
  const std::vector<VRP::InjectedLocation> places{{1, 2}, {2, 0}, {1, 1}};
  ProbeEngine::Seen seen;
  Fleet fleet("BC");
  fleet.Van(L"Van", 10);
  UseProbe(fleet, seen, false, costs, places);

  name(true);
  ASSERT_OK(fleet.Solve());
  EXPECT_THAT(seen.paths, ElementsAre(L"costs.bin", L"places.bin"));
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({31}, 1e-6));
  // Minutes are rounded up to multiples of 2^-29, so that their sums are exact.
  EXPECT_EQ(seen.times[0][1], std::ceil(std::ldexp(leg, 29)) / std::ldexp(1.0, 29));
  EXPECT_NE(seen.times[0][1], leg);

  // With only one of the two files named, the matrix is solved.
  name(false);
  seen.paths.clear();
  ASSERT_OK(fleet.Solve());
  EXPECT_TRUE(seen.paths.empty());
  EXPECT_THAT(fleet.Column<double>(L"Routes", L"TotalTravelTime"), AreNear({4}));

  // Records that name a node beyond the matrix or a left side of -1, which is no node, or places that miss an order,
  // are refused. They are taken only once the input has passed every check: a bad row or a pre-assignment that cannot
  // hold is told of first, and so are orders whose roads the engine that asks for them cannot have, such as those on
  // junctions.
  name(true);
  struct Bad {
    std::vector<VRP::InjectedCost> costs;
    std::vector<VRP::InjectedLocation> places;
    std::function<void(Fleet&)> other_fault;
    HRESULT failure = MakeHResult(0x800450D5);
    std::wstring told;  ///< A warning, or else in the failure's description.
    std::wstring engine = L"Probe";
  };
  std::vector<VRP::InjectedCost> beyond = costs;
  beyond.back().destination = 3;
  std::vector<VRP::InjectedCost> gap = costs;
  for (VRP::InjectedCost& record : gap) record.origin = record.origin == 1 ? 3 : record.origin;
  const std::vector<VRP::InjectedLocation> missing_c{{1, 0}, {1, 1}};
  const Bad bad[] = {
      {beyond, places},
      {gap, places},
      {costs, missing_c},
      {costs, {{1, 0}, {1, 1}, {2, 5}}},
      {costs, {{1, 0}, {1, 1}, {2, 2, 4, 1}}},
      {costs, {{1, 0}, {1, 1}, {2, 2, -1, 1}}},
      {costs, missing_c,
       [](Fleet& f) {
         AddBreak(f, L"Nowhere", 1, {L"MaxTravelTimeBetweenBreaks", 60.0});
       },
       vrp_error::kInvalidInput,
       L"Breaks (RouteName = \"Nowhere\", Precedence = 1) has a RouteName value for an unknown route."},
      {beyond, places,
       [](Fleet& f) {
         for (const int32_t order : {1, 2})
           f.Edit(L"Orders", order, {{L"AssignmentRule", 1}, {L"RouteName", L"Van"}, {L"Sequence", 1}});
       },
       vrp_error::kInvalidInput, L"Orders (Name = \"C\") has the same Sequence value as (Name = \"B\")."},
      {costs, missing_c, {}, E_UNEXPECTED, L"UpdateOrderRoadConnectionInfo: no valid edge found.", L"Waste Pickup"},
      {costs, missing_c, {}, MakeHResult(0x800450D5), L"", L"waste pickup"}};
  for (const Bad& test : bad) {
    SCOPED_TRACE(&test - bad);
    Fleet refused("BC");
    refused.Van(L"Van", 10);
    if (test.other_fault) test.other_fault(refused);
    UseProbe(refused, seen, false, test.costs, test.places, test.engine);
    const Outcome outcome = OutcomeOf([&] { return refused.Solve(); });
    EXPECT_EQ(outcome.code, test.failure);
    if (!test.told.empty()) {
      const bool described = outcome.description.find(ToUtf8(test.told)) != std::string::npos;
      EXPECT_EQ(refused.CountMessages(test.told), described ? 0 : 1) << test.told;
    }
  }
}

// A route without capacities carries any load, but not one past the largest number: the order whose quantity is
// infinite, or takes the orders' total there while a route has no capacity for it, is refused by name rather than
// failing the solve.
TEST(VRPSolver, AQuantityThatNoTotalCanHoldIsRefused) {
  struct Case {
    std::wstring_view field;
    double b, c;
    Variant capacity_1;  ///< Of the one van, which never gives a Capacity_2.
    const wchar_t* told;
  };
  const wchar_t* const infinite_b = L"Orders (Name = \"B\") has a DeliveryQuantity value that is infinite";
  const wchar_t* const past_by_c = L"Orders (Name = \"C\") has a DeliveryQuantity value that is infinite";
  const Case cases[] = {
      {L"DeliveryQuantity_1", HUGE_VAL, 1, Variant(), infinite_b},
      {L"DeliveryQuantity_1", HUGE_VAL, 1, Variant(10.0), infinite_b},
      {L"DeliveryQuantity_1", 1e308, 1e308, Variant(), past_by_c},
      {L"DeliveryQuantity_1", 1e308, 1e308, Variant(HUGE_VAL), past_by_c},
      {L"PickupQuantity_2", 1e308, 1e308, Variant(10.0),
       L"Orders (Name = \"C\") has a PickupQuantity value that is infinite"},
  };
  for (const Case& test : cases) {
    const std::optional<double> capacity = test.capacity_1.TryDouble();
    SCOPED_TRACE(ToUtf8(test.field) + " with Capacity_1 " + (capacity ? std::to_string(*capacity) : "null"));
    Fleet fleet("BC");
    fleet.Van(L"Van", 10, {{L"Capacity_1", test.capacity_1}});
    fleet.Edit(L"Orders", 1, {{test.field, test.b}});
    fleet.Edit(L"Orders", 2, {{test.field, test.c}});
    fleet.ExpectRefused(test.told);
  }
}

// Where every route has a capacity, no load past it is carried, so orders whose total passes the largest number are
// left to the capacities: the van takes the one that fits, and with a renewal between them it serves them all.
TEST(VRPSolver, OrdersWhoseTotalPassesTheLargestNumberFitTheCapacities) {
  for (const bool renewing : {false, true}) {
    SCOPED_TRACE(renewing ? "renewing" : "without renewals");
    Fleet fleet("BCD");
    fleet.Van(L"Van", 1.5e308);
    if (renewing) fleet.table(L"RouteRenewals")->Insert({{L"RouteName", L"Van"}, {L"DepotName", L"Home"}});
    for (const int32_t id : {1, 2, 3}) fleet.Edit(L"Orders", id, {{L"DeliveryQuantity_1", 1e308}});
    ASSERT_OK(fleet.Solve());
    if (renewing) {
      EXPECT_THAT(fleet.Violations(), ElementsAre(-1, -1, -1));
      EXPECT_THAT(fleet.Column<double>(L"DepotVisits", L"LoadedQuantity_1"), testing::Each(testing::Le(1e308)));
    } else {
      EXPECT_THAT(fleet.Violations(), testing::UnorderedElementsAre(-1, 1, 1));
    }
    EXPECT_EQ(fleet.CountMessages(L"past the largest number"), 0);
  }
}

}  // namespace
}  // namespace kovu::test
