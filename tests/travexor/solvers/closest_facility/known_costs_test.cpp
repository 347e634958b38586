// Closest facilities against costs that were found by other means.

#include <optional>

#include "platform/com/class_registry.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/solving/solver_rules.h"
#include "tests/support/solving/two_timed_costs.h"
#include "tests/support/solving/written_routes.h"
#include "tests/support/streets/live_codes.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/rules_on_network.h"
#include "tests/travexor/solvers/closest_facility/facility_analysis.h"
#include "travexor/context/traversal/edge_shapes.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/interfaces/class_ids/solvers.h"

namespace kovu::test {
namespace {

INSTANTIATE_TEST_SUITE_P(, FacilityOnBothPaths, testing::ValuesIn(kBothPaths), testing::PrintToStringParamName());

/// Drives from A to C of the town with two timed costs, towards the facility or from it, leaving or arriving at the
/// drive's time.
void DriveFromAToC(FacilityAnalysis& analysis, const TestNetwork& town, const TimedDrive& drive, bool arrive,
                   bool to_facility) {
  analysis->put_TravelDirection(to_facility ? TravelDirection::kToFacility : TravelDirection::kFromFacility);
  Check(analysis->put_TimeOfDayUsage(arrive ? TimeOfDayUsage::kEndTime : TimeOfDayUsage::kStartTime));
  Check(analysis->put_TimeOfDay(arrive ? drive.arrive : drive.leave));
  analysis.Add(to_facility ? L"Incidents" : L"Facilities", town.Point('A'));
  analysis.Add(to_facility ? L"Facilities" : L"Incidents", town.Point('C'));
}

constexpr int32_t kTargetCount = 3;

/// The routes must be each incident's cheapest. `cost_of` takes places among the incidents and the facilities.
void ExpectNearest(const FacilityAnalysis& analysis, const std::wstring& impedance,
                   const std::function<std::optional<double>(size_t, size_t)>& cost_of) {
  std::vector<double> costs;
  std::vector<int32_t> ranks;
  for (int64_t incident = 0; incident < analysis.table(L"Incidents")->RowCount(); ++incident) {
    std::multiset<double> sorted;
    for (int64_t facility = 0; facility < analysis.table(L"Facilities")->RowCount(); ++facility) {
      if (const std::optional<double> cost = cost_of(incident, facility)) sorted.insert(*cost);
    }
    for (int32_t rank = 1; rank <= kTargetCount && !sorted.empty(); ++rank) {
      costs.push_back(sorted.extract(sorted.begin()).value());
      ranks.push_back(rank);
    }
  }
  EXPECT_THAT(analysis.OfRoutes(L"Total_" + impedance), AreNear(costs, 1e-3));
  EXPECT_EQ(analysis.OfRoutes<int32_t>(L"FacilityRank"), ranks);
  for (const Ref<Row>& route : analysis.Rows(L"CFRoutes")) {
    EXPECT_NEAR(
        route->Value(L"Total_" + impedance).ToDouble(),
        cost_of(route->Value(L"IncidentID").ToInt32() - 1, route->Value(L"FacilityID").ToInt32() - 1).value_or(-1),
        1e-3);
  }
}

struct RandomFacilities {
  RandomFacilities(unsigned seed, SolvePath path, int place_count = 7)
      : random(seed),
        town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1, .traffic = seed % 3 == 0})),
        rules(RandomSolverRules(random, town.map())),
        to_facility(seed % 4 < 2),
        analysis(town.network(), path) {
    rules.backward = rules.time && seed % 2 == 0;
    ApplyRules(analysis, town, rules);
    analysis->put_DefaultTargetFacilityCount(kTargetCount);
    analysis->put_TravelDirection(to_facility ? TravelDirection::kToFacility : TravelDirection::kFromFacility);
    for (int i = 0; i < place_count; ++i) {
      analysis.AddPlace(L"Incidents", town, incidents.emplace_back(RandomPlace(random, town.map())));
      analysis.AddPlace(L"Facilities", town, facilities.emplace_back(RandomPlace(random, town.map())));
    }
  }

  std::optional<MapAnswer> Plain(size_t incident, size_t facility) const {
    return to_facility ? PlainDijkstra(town.map(), rules, incidents[incident], facilities[facility])
                       : PlainDijkstra(town.map(), rules, facilities[facility], incidents[incident]);
  }

  void ExpectThePlainCosts() const {
    ExpectNearest(analysis, ImpedanceName(rules), [&](size_t incident, size_t facility) {
      const std::optional<MapAnswer> answer = Plain(incident, facility);
      return answer ? std::optional(answer->cost) : std::nullopt;
    });
    for (const Ref<Row>& route : analysis.Rows(L"CFRoutes")) {
      const auto answer = Plain(route->Value(L"IncidentID").ToInt32() - 1, route->Value(L"FacilityID").ToInt32() - 1);
      EXPECT_NEAR(route->Value(L"Total_Meters").ToDouble(), ExpectedMeters(rules, answer.value()), 0.05);
    }
  }

  std::mt19937 random;
  TestNetwork town;
  MapRules rules;
  bool to_facility;
  FacilityAnalysis analysis;
  std::vector<MapPlace> incidents;
  std::vector<MapPlace> facilities;
};

// From A to C, both ways round: the incident at A goes to the facility, or the facility at A serves the incident. The
// classic search meets an arrival by a time from the end, and prices the costs of its routes as it met them there; the
// engine's routes set out at the start that their impedance gives.
TEST_P(FacilityOnBothPaths, AccumulatesTwoCostsThatDependOnTimeByTheClockOfTheImpedance) {
  for (const TimedDrive& drive : TimedDrives()) {
    const TestNetwork town = TwoTimedCosts(drive);
    for (TimedTotals totals : kTwoTimedCostsTotals) {
      if (totals.arrive && GetParam() == SolvePath::kClassic) totals = TwoTimedCostsBackFromTheEnd(totals.impedance);
      const auto& [impedance, arrive, travel_time, slow] = totals;
      for (const bool to_facility : {true, false}) {
        SCOPED_TRACE(testing::Message() << drive.name << ", " << ToUtf8(impedance)
                                        << (arrive ? ", arriving" : ", leaving")
                                        << (to_facility ? ", to the facility" : ", from the facility"));
        FacilityAnalysis analysis(town.network(), GetParam());
        analysis->put_ImpedanceAttributeName(impedance);
        analysis.Accumulate({L"TravelTime", L"Slow", L"Minutes"});
        DriveFromAToC(analysis, town, drive, arrive, to_facility);
        ASSERT_OK(analysis.Solve());
        EXPECT_THAT(analysis.OfRoutes(L"Total_TravelTime"), AreNear({travel_time}));
        EXPECT_THAT(analysis.OfRoutes(L"Total_Slow"), AreNear({slow}));
        EXPECT_THAT(analysis.OfRoutes(L"Total_Minutes"), AreNear({20}));
      }
    }
  }
}

// A length says nothing of when a route that arrives by a time sets out, so each cost of time keeps a clock of its
// own that counts back from the end: arriving at 09:00, TravelTime takes BC in 40 and AB in 20 + 5, and Slow BC in
// 60 + 15 and AB in 30, as they take them leaving at 07:55.
TEST_P(FacilityOnBothPaths, UnderALengthTheTimesOfARouteThatArrivesByATimeCountBackFromItsEnd) {
  for (const TimedDrive& drive : TimedDrives()) {
    const TestNetwork town = TwoTimedCosts(drive);
    for (const bool arrive : {false, true}) {
      for (const bool to_facility : {true, false}) {
        SCOPED_TRACE(testing::Message() << drive.name << (arrive ? ", arriving" : ", leaving")
                                        << (to_facility ? ", to the facility" : ", from the facility"));
        FacilityAnalysis analysis(town.network(), GetParam());
        analysis->put_ImpedanceAttributeName(L"Meters");
        analysis.Accumulate({L"TravelTime", L"Slow"});
        DriveFromAToC(analysis, town, drive, arrive, to_facility);
        ASSERT_OK(analysis.Solve());
        EXPECT_THAT(analysis.OfRoutes(L"Total_TravelTime"), AreNear({25 + 40}));
        EXPECT_THAT(analysis.OfRoutes(L"Total_Slow"), AreNear({75 + 30}));
      }
    }
  }
}

/// The values of the edge rows of the traversal result, in the order in which they were written.
std::vector<double> OfEdgeRows(const Analysis& analysis, std::wstring_view field) {
  const auto result = As<RZTraversalResult>(Get(&analysis.context(), &IRZContext::get_Result));
  if (!result) return {};
  Table& edges = *result->ElementClass(ElementType::kEdge);
  const int index = edges.FieldIndex(field);
  std::vector<double> values;
  for (const Row& edge : edges.Search()) values.push_back(edge.Double(index));
  return values;
}

// A route that arrives by a time and is priced back from its end is still written in the order of travel, each piece
// of a street with its own values. Arriving at 09:00 with a cost added halfway along AB, TravelTime takes BC in 40, the
// far half of AB by 08:20 in 20 and its near half by 08:00 in 5. Slow, on a clock of its own, takes BC in 75 and each
// half of AB by 07:45 in 15.
TEST_P(FacilityOnBothPaths, EachPieceOfARouteThatArrivesByATimeKeepsTheValuesOfItsOwnMoment) {
  const TimedDrive drive = TimedDrives().front();
  const TestNetwork town = TwoTimedCosts(drive);
  // Under a time the engine prices from the route's start instead.
  std::vector<std::wstring> impedances = {L"Meters"};
  if (GetParam() == SolvePath::kClassic) impedances.push_back(L"Minutes");
  for (const std::wstring& impedance : impedances) {
    for (const bool to_facility : {true, false}) {
      SCOPED_TRACE(testing::Message() << ToUtf8(impedance) << (to_facility ? ", to the facility" : ", from it"));
      FacilityAnalysis analysis(town.network(), GetParam());
      analysis->put_ImpedanceAttributeName(impedance);
      analysis.Accumulate({L"TravelTime", L"Slow"});
      DriveFromAToC(analysis, town, drive, true, to_facility);
      analysis.Add(L"Barriers", town.Point("AB", 0.5), {{L"BarrierType", 2}, {L"Attr_" + impedance, 5.0}});
      ASSERT_OK(analysis.Solve());
      EXPECT_THAT(OfEdgeRows(analysis, L"Attr_TravelTime"), AreNear({5, 0, 20, 40}));
      EXPECT_THAT(OfEdgeRows(analysis, L"Cumul_TravelTime"), AreNear({5, 5, 25, 65}));
      EXPECT_THAT(OfEdgeRows(analysis, L"Attr_Slow"), AreNear({15, 0, 15, 75}));
    }
  }
}

// The added cost of the place where a route sets out, or of the place where it arrives by a time, is spent before it
// sets out or after it arrives, and so moves the clock of the traffic on the way. That decides the nearer facility.
TEST_P(FacilityOnBothPaths, TheAddedCostsOfTheEndsMoveTheClockOfTheWayBetween) {
  struct Case {
    bool to_facility;
    bool arrive;
    double time;
    /// Of DA, which has no traffic.
    double minutes;
    /// The route to or from the nearer facility, 1 for C and 2 for D.
    int32_t facility;
    double total;
  };
  // Leaving at 08:40, after ten minutes at the start, AB takes 20 + 5 minutes and BC 10: 45 in all against 10 + 38 by
  // D. Arriving by 09:00, before ten minutes at the end, BC takes 40 and AB 20 + 5: 75 in all against 55 + 10 by D.
  const Case cases[] = {{true, false, Date(1, 5, 8, 30), 38, 1, 10 + 25 + 10},
                        {false, false, Date(1, 5, 8, 30), 38, 1, 10 + 25 + 10},
                        {true, true, Date(1, 5, 9, 10), 55, 2, 55 + 10},
                        {false, true, Date(1, 5, 9, 10), 55, 2, 55 + 10}};
  std::array<double, 24> speeds;
  speeds.fill(1);
  speeds[8] = 0.25;
  for (const auto& [to_facility, arrive, time, minutes, facility, total] : cases) {
    SCOPED_TRACE(testing::Message() << (arrive ? "arriving" : "leaving")
                                    << (to_facility ? ", to the facility" : ", from the facility"));
    const TestNetwork town = Streets("D---A---B---C")
                                 .Minutes("ABC", 10)
                                 .Minutes("DA", minutes)
                                 .Traffic("ABC", speeds)
                                 .Traffic("CBA", speeds)
                                 .Build();
    FacilityAnalysis analysis(town.network(), GetParam());
    analysis->put_ImpedanceAttributeName(L"TravelTime");
    analysis->put_DefaultTargetFacilityCount(1);
    analysis->put_TravelDirection(to_facility ? TravelDirection::kToFacility : TravelDirection::kFromFacility);
    Check(analysis->put_TimeOfDayUsage(arrive ? TimeOfDayUsage::kEndTime : TimeOfDayUsage::kStartTime));
    Check(analysis->put_TimeOfDay(time));
    // The incident is A, the facilities C and D; ten minutes are spent where the route sets out or arrives by the time.
    const Analysis::Values spends{{L"Attr_TravelTime", 10.0}};
    const bool incident_spends = to_facility != arrive;
    analysis.Add(L"Incidents", town.Point('A'), incident_spends ? spends : Analysis::Values{});
    for (const char place : {'C', 'D'}) {
      analysis.Add(L"Facilities", town.Point(place), incident_spends ? Analysis::Values{} : spends);
    }
    ASSERT_OK(analysis.Solve());
    EXPECT_THAT(analysis.OfRoutes<int32_t>(L"FacilityID"), testing::ElementsAre(facility));
    EXPECT_THAT(analysis.OfRoutes(L"Total_TravelTime"), AreNear({total}));
    const double days = total / 1440;
    EXPECT_THAT(analysis.OfRoutes(arrive ? L"StartTime" : L"EndTime"),
                AreNear({arrive ? time - days : time + days}, 1e-9));
  }
}

// AB, 100 m, carries the code 105+00001 of a live table: 6 km/h, a minute for AB, from 08:00, and standing still from
// 08:15 to 08:30. Arriving at B by 08:20 means arriving before the standstill, and so leaving A by 08:14.
TEST_P(FacilityOnBothPaths, ARouteThatArrivesByATimeInAStandstillLeavesWhenItMust) {
  const TemporaryFolder folder;
  const TestNetwork town = StreetThatStandsStill(folder.path(), Date(1, 5, 8), 6);

  for (const bool to_facility : {true, false}) {
    SCOPED_TRACE(to_facility ? "to the facility" : "from it");
    FacilityAnalysis analysis(town.network(), GetParam());
    analysis->put_ImpedanceAttributeName(L"TravelTime");
    analysis->put_TravelDirection(to_facility ? TravelDirection::kToFacility : TravelDirection::kFromFacility);
    Check(analysis->put_TimeOfDayUsage(TimeOfDayUsage::kEndTime));
    Check(analysis->put_TimeOfDay(Date(1, 5, 8, 20)));
    analysis.Add(to_facility ? L"Incidents" : L"Facilities", town.Point('A'));
    analysis.Add(to_facility ? L"Facilities" : L"Incidents", town.Point('B'));
    ASSERT_OK(analysis.Solve());
    EXPECT_THAT(analysis.OfRoutes(L"StartTime"), AreNear({Date(1, 5, 8, 14)}, 1e-9));
    EXPECT_THAT(analysis.OfRoutes(L"EndTime"), AreNear({Date(1, 5, 8, 20)}, 1e-9));
  }
}

TEST_P(FacilityOnBothPaths, AgreesWithThePlainDijkstraOnRandomStreets) {
  for (unsigned seed = 0; seed < 36; ++seed) {
    SCOPED_TRACE(seed);
    RandomFacilities problem(seed, GetParam());
    ASSERT_OK(problem.analysis.Solve());
    problem.ExpectThePlainCosts();
  }
}

TEST_P(FacilityOnBothPaths, EqualsTheSortedRowsOfACostMatrix) {
  for (const unsigned seed : {1, 2, 5, 7}) {
    SCOPED_TRACE(seed);
    RandomFacilities problem(seed, GetParam());
    Analysis matrix(problem.town.network(), Create<IRZSolver>(CLSID_RZODCostMatrixSolver), GetParam());
    ApplyRules(matrix, problem.town, problem.rules);
    const auto [of_incidents, of_facilities] = problem.to_facility
                                                   ? std::pair<std::wstring, std::wstring>(L"Origin", L"Destination")
                                                   : std::pair<std::wstring, std::wstring>(L"Destination", L"Origin");
    for (const MapPlace& place : problem.incidents) matrix.AddPlace(of_incidents + L"s", problem.town, place);
    for (const MapPlace& place : problem.facilities) matrix.AddPlace(of_facilities + L"s", problem.town, place);
    ASSERT_OK(matrix.Solve());
    std::map<std::pair<size_t, size_t>, std::optional<double>> costs;
    for (const Ref<Row>& line : matrix.Rows(L"ODLines")) {
      costs[{line->Value(of_incidents + L"ID").ToInt32() - 1, line->Value(of_facilities + L"ID").ToInt32() - 1}] =
          line->Value(L"Total_" + ImpedanceName(problem.rules)).ToDouble();
    }

    ASSERT_OK(problem.analysis.Solve());
    ExpectNearest(problem.analysis, ImpedanceName(problem.rules), [&](size_t a, size_t b) { return costs[{a, b}]; });
  }
}

// Enough incidents and facilities on traversable streets for the hierarchy to be customized for them.
TEST(FacilityThroughTheHierarchy, FindsTheFacilitiesOfTheClassicPath) {
  for (const unsigned seed : {1, 2}) {
    SCOPED_TRACE(seed);
    RandomFacilities problem(seed, SolvePath::kEngine, 320);
    problem.analysis.Override(L"ReturnPerformanceMetrics", 1);
    const auto solve = [&] {
      EXPECT_OK(problem.analysis.Solve());
      return std::pair(problem.analysis.OfRoutes(L"Total_" + ImpedanceName(problem.rules)),
                       problem.analysis.OfRoutes<int32_t>(L"FacilityRank"));
    };
    const auto [costs, ranks] = solve();
    EXPECT_GT(problem.analysis.Metric(L"NetworkHierarchySearches"), 0);
    EXPECT_GT(costs.size(), 500u);
    problem.analysis.UsePath(SolvePath::kClassic);
    const auto [classic_costs, classic_ranks] = solve();
    EXPECT_THAT(costs, AreNear(classic_costs, 1e-6));
    EXPECT_EQ(ranks, classic_ranks);
  }
}

// Enough incidents for many runs of searches on several threads; the routes and their shapes stay the same.
TEST(FacilityThreads, DoNotChangeTheRoutes) {
  for (const unsigned seed : {0, 1, 3}) {
    SCOPED_TRACE(seed);
    RandomFacilities problem(seed, SolvePath::kEngine, 600);
    problem.analysis->put_OutputLines(OutputLineType::kTrueShapeWithMeasure);
    const auto solve = [&](int32_t threads) {
      problem.analysis.Override(L"ThreadCount", threads);
      EXPECT_OK(problem.analysis.Solve());
      std::vector<double> shapes;
      for (const Ref<Row>& route : problem.analysis.Rows(L"CFRoutes")) {
        for (const Vertex& vertex : route->Shape()->Vertices())
          shapes.insert(shapes.end(), {vertex.x, vertex.y, vertex.m});
      }
      return std::tuple(problem.analysis.OfRoutes(L"Total_" + ImpedanceName(problem.rules)),
                        problem.analysis.OfRoutes<int32_t>(L"IncidentID"),
                        problem.analysis.OfRoutes<int32_t>(L"FacilityID"), shapes);
    };
    problem.analysis.Override(L"ReturnPerformanceMetrics", 1);
    const auto one = solve(1);
    // The second answers through the hierarchy.
    if (seed == 1) {
      EXPECT_GT(problem.analysis.Metric(L"NetworkHierarchySearches"), 0);
    }
    EXPECT_GT(std::get<0>(one).size(), 600u);
    EXPECT_EQ(one, solve(8));
  }
}

/// Checks that each edge row was written with the shape that its feature gives it, and counts the rows that are parts
/// of their edges.
size_t ExpectEdgeShapesOfTheirFeatures(FacilityAnalysis& analysis) {
  const auto result = As<RZTraversalResult>(Get(&analysis.context(), &IRZContext::get_Result));
  EXPECT_TRUE(result);
  if (!result) return 0;
  Table& edges = *result->ElementClass(ElementType::kEdge);
  const std::vector<std::vector<uint64_t>> written = EdgeRowShapeBits(edges);
  EXPECT_GT(std::ranges::count_if(written, [](const auto& shape) { return !shape.empty(); }), 100);

  size_t parts = 0;
  const int from_field = edges.FieldIndex(kFromPositionField);
  const int to_field = edges.FieldIndex(kToPositionField);
  for (Row& edge : edges.Update()) {
    const double from = edge.Double(from_field);
    const double to = edge.Double(to_field);
    parts += !(from == 0 && to == 1) && !(from == 1 && to == 0);
    edge.SetShape(nullptr);
    edge.Store();
  }
  EXPECT_OK(result->PopulateElementShapes({}, nullptr));
  EXPECT_EQ(written, EdgeRowShapeBits(edges));
  return parts;
}

// The engine's path writes each edge row with its shape; they must be those that the rows get from their features.
TEST(FacilityEdges, AreWrittenWithTheShapesThatTheirFeaturesGive) {
  size_t parts = 0;
  for (const unsigned seed : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(seed);
    RandomFacilities problem(seed, SolvePath::kEngine, 80);
    problem.analysis->put_OutputLines(seed == 2 ? OutputLineType::kTrueShape : OutputLineType::kTrueShapeWithMeasure);
    if (seed == 3) {
      ASSERT_OK(problem.analysis->put_OutputGeometryPrecision(Variant(20.0)));
    }
    ASSERT_OK(problem.analysis.Solve());
    parts += ExpectEdgeShapesOfTheirFeatures(problem.analysis);
  }
  // Parts of edges are cut out of their features.
  EXPECT_GT(parts, 100u);
}

// Streets in a database are read on a thread of their own while the routes of the run before are written, or on the
// solving thread where none can start.
TEST(FacilityEdges, OfStoredStreetsAreWrittenWithTheirShapesOnAnyNumberOfThreads) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("moscow");
  const std::vector<RealPlace> places = streets.Places();
  ASSERT_GT(places.size(), 40u);
  FacilityAnalysis analysis(streets.network());
  analysis.UseTravelMode(streets->schema().travel_modes.front().name);
  analysis.UsePath(SolvePath::kEngine);
  analysis->put_DefaultTargetFacilityCount(kTargetCount);
  analysis->put_OutputLines(OutputLineType::kTrueShapeWithMeasure);
  for (size_t i = 0; i < places.size(); ++i) analysis.Add(i % 4 == 0 ? L"Facilities" : L"Incidents", places[i].point);

  std::vector<std::vector<std::vector<uint64_t>>> by_threads;
  // Then as under a tight memory limit: where only one helper can start, the streets that it gets ahead to are read
  // on the solving thread once their routes are written; where none can, that thread searches and reads it all.
  constexpr int kAny = -1;
  for (const auto& [threads, can_start] : {std::pair(1, kAny), std::pair(8, kAny), std::pair(8, 1), std::pair(8, 0)}) {
    SCOPED_TRACE(testing::Message() << threads << " threads, of which " << can_start << " can start");
    analysis.Override(L"ThreadCount", threads);
    std::optional<NoNewThreads> no_threads;
    std::optional<FewNewThreads> few_threads;
    if (can_start == 0) no_threads.emplace();
    if (can_start > 0) few_threads.emplace(can_start);
    ASSERT_OK(analysis.Solve());
    no_threads.reset();
    few_threads.reset();
    const auto result = As<RZTraversalResult>(Get(&analysis.context(), &IRZContext::get_Result));
    by_threads.push_back(EdgeRowShapeBits(*result->ElementClass(ElementType::kEdge)));
    EXPECT_GT(ExpectEdgeShapesOfTheirFeatures(analysis), 0u);
  }
  for (size_t i = 1; i < by_threads.size(); ++i) EXPECT_EQ(by_threads[i], by_threads[0]) << i;
}

// Reads ahead are kept in the order asked, streets that two of them ask for included, and a read at once waits for
// those ahead; every edge then has its whole street.
TEST(FacilityEdges, ReadAheadOfStoredStreetsGivesEachEdgeItsStreet) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("moscow");
  const std::vector<RealPlace> places = streets.Places();
  FacilityAnalysis analysis(streets.network());
  analysis.UseTravelMode(streets->schema().travel_modes.front().name);
  analysis.UsePath(SolvePath::kEngine);
  analysis->put_OutputLines(OutputLineType::kTrueShape);
  for (size_t i = 0; i < places.size(); ++i) analysis.Add(i % 4 == 0 ? L"Facilities" : L"Incidents", places[i].point);
  ASSERT_OK(analysis.Solve());
  const auto result = As<RZTraversalResult>(Get(&analysis.context(), &IRZContext::get_Result));
  ASSERT_TRUE(result);

  Table& edges = *result->ElementClass(ElementType::kEdge);
  std::vector<TraversedEdge> traversed;
  // Positions outside 0 to 1 stand for the whole street.
  for (const Row& edge : edges.Search()) {
    const auto source_id = static_cast<int32_t>(edge.Int(edges.FieldIndex(kSourceIDField), -1));
    const auto source_oid = static_cast<int32_t>(edge.Int(edges.FieldIndex(kSourceOIDField), -1));
    if (result->FeaturesGivingShapes(ElementType::kEdge, source_id))
      traversed.push_back({.source_id = source_id, .source_oid = source_oid, .from_position = -1, .to_position = -1});
  }
  const size_t count = traversed.size();
  ASSERT_GT(count, 100u);
  const auto streets_of = [&](size_t from, size_t to) {
    kovu::EdgeRowShapes::FeatureIds ids;
    for (size_t i = from; i < to; ++i) ids[traversed[i].source_id].push_back(traversed[i].source_oid);
    return ids;
  };
  const auto street = [&](const TraversedEdge& edge) -> Ref<Geometry> {
    const Ref<Table> features = result->FeaturesGivingShapes(ElementType::kEdge, edge.source_id);
    for (const Row& feature : features->Search({.ids = std::vector<int64_t>{edge.source_oid}})) return feature.Shape();
    return nullptr;
  };

  kovu::EdgeRowShapes shapes(*result, nullptr);
  shapes.ReadAhead(streets_of(0, count / 2), {});
  shapes.ReadAhead(streets_of(count / 4, 3 * count / 4), {});
  shapes.ReadAhead(streets_of(count / 2, count), {});
  shapes.FinishReadingAhead();
  for (size_t i = 0; i < count / 2; ++i) ASSERT_TRUE(shapes.ShapeOf(traversed[i])) << i;
  shapes.Read(streets_of(0, 1));
  for (const TraversedEdge& edge : traversed) {
    const Ref<Geometry> shape = shapes.ShapeOf(edge);
    const Ref<Geometry> feature = street(edge);
    ASSERT_TRUE(shape && feature);
    EXPECT_TRUE(shape->Equals(*feature));
  }
}

TEST(FacilityChunks, GiveTheRoutesOfOneSearch) {
  constexpr std::wstring_view kKey = L"Software\\KOVU\\Travexor\\ClosestFacility";
  const ScopedSetting incidents(kKey, L"IncidentChunkSize", 3);
  const ScopedSetting facilities(kKey, L"FacilityChunkSize", 2);
  for (const unsigned seed : {1, 2, 4, 7}) {
    SCOPED_TRACE(seed);
    RandomFacilities problem(seed, SolvePath::kClassic);
    FacilityAnalysis& analysis = problem.analysis;
    // The hierarchy, on so small a network, changes only which class is divided.
    ASSERT_OK(analysis->put_UseHierarchy(seed % 2 == 0));
    analysis->put_OutputLines(seed == 4 ? OutputLineType::kStraight : OutputLineType::kTrueShapeWithMeasure);
    const auto solve = [&](bool in_chunks) {
      const ScopedSetting force(kKey, L"ForceChunking", int{in_chunks});
      EXPECT_OK(analysis.Solve());
      EXPECT_EQ(!Get(analysis.context(), &IRZContext::get_Result), in_chunks);
      problem.ExpectThePlainCosts();
      std::vector<double> lengths;
      for (const Ref<Row>& route : analysis.Rows(L"CFRoutes")) lengths.push_back(route->Shape()->Length());
      return lengths;
    };
    EXPECT_THAT(solve(true), AreNear(solve(false)));
  }
}

TEST(FacilityOnRealStreets, HasTheKnownCostsAndTheSameLengthsOnBothPaths) {
  SKIP_WITHOUT_TEST_DATA();
  constexpr size_t kEach = 8;
  for (const std::string_view city : {"liechtenstein", "moscow"}) {
    const RealStreets streets(city);
    const KnownCosts known(city);
    const std::vector<RealPlace> places = streets.Places();
    const TravelModeSettings& mode = streets->schema().travel_modes.front();
    FacilityAnalysis analysis(streets.network());
    analysis.UseTravelMode(mode.name);
    analysis->put_UseHierarchy(false);
    analysis->put_DefaultTargetFacilityCount(kTargetCount);
    analysis.Accumulate({mode.distance_attribute});
    analysis.KeepLocations();
    for (size_t i = 0; i < 2 * kEach; ++i) analysis.Add(i < kEach ? L"Incidents" : L"Facilities", places[i].point);

    std::vector<double> lengths;
    for (const SolvePath path : kBothPaths) {
      analysis.UsePath(path);
      ASSERT_OK(analysis.Solve());
      ExpectNearest(analysis, mode.impedance_attribute, [&](size_t incident, size_t facility) {
        return known.Between(mode.name, places[incident].name, places[kEach + facility].name);
      });
      if (lengths.empty()) lengths = analysis.OfRoutes(L"Total_" + mode.distance_attribute);
      EXPECT_THAT(analysis.OfRoutes(L"Total_" + mode.distance_attribute), AreNear(lengths, 1e-3));
      for (const Ref<Row>& route : analysis.Rows(L"CFRoutes")) {
        EXPECT_EQ(route->Shape()->PartCount(), 1u);
        EXPECT_NEAR(route->Shape()->ToPoint().m, route->Value(L"Total_" + mode.impedance_attribute).ToDouble(), 1e-3);
      }
    }
  }
}

}  // namespace
}  // namespace kovu::test
