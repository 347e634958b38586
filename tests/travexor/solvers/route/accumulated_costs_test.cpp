// Attributes added up along the ways that the impedance finds, over a street that one of them cannot traverse.

#include <array>
#include <vector>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/support/solving/indexed_streets.h"
#include "tests/travexor/solvers/closest_facility/facility_analysis.h"
#include "tests/travexor/solvers/od_matrix/matrix_analysis.h"
#include "tests/travexor/solvers/route/route_analysis.h"
#include "tests/travexor/solvers/service_area/service_area_fixtures.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/result.h"

namespace kovu::test {
namespace {

/// Each street of the high street takes a minute and is 100 m long, but the minutes of the one from B to C are more
/// than the network can hold: the build reports them, and they say that the street cannot be traversed.
TestNetwork HighStreetOfMinutesTooMany(Ref<Workspace> workspace = nullptr) {
  Streets streets(kHighStreet);
  streets.Minutes("BC", 1e39);
  if (workspace) {
    streets.Adapt([](NetworkSchema& schema, Workspace&) { schema.indexed_travel_modes = {L"Driving Distance"}; });
  }
  TestNetwork town = streets.Build(workspace);
  EXPECT_THAT(BuildErrors(*town.network()),
              testing::HasSubstr("The attribute \"Minutes\" cannot be evaluated. The result is too large."));
  return town;
}

void ByMetersAddingUpMinutes(Analysis& analysis) {
  Check(analysis.settings()->put_ImpedanceAttributeName(L"Meters"));
  analysis.Accumulate({L"Minutes"});
}

// A way that the meters take over that street adds no minutes for it, where its -1 came off the minutes so far.
TEST_P(RouteOnBothPaths, AStreetThatAnAccumulatedAttributeCannotTraverseAddsNothingToIt) {
  const TestNetwork town = HighStreetOfMinutesTooMany();

  RouteAnalysis route(town.network(), GetParam());
  ByMetersAddingUpMinutes(route);
  route.AddStops(town, "AD");
  ASSERT_OK(route.Solve());
  EXPECT_EQ(route.Total(), 2);
  EXPECT_THAT(route.OfStops(L"Cumul_Minutes"), testing::ElementsAre(0, 2));
  const auto traversal = Require<IRZTraversalResultQuery>(Get(route.context(), &IRZContext::get_Result));
  std::vector<std::array<double, 2>> edges;
  for (Row& edge : Get(traversal, &IRZTraversalResultQuery::get_ElementClass, ElementType::kEdge)->Search()) {
    edges.push_back({edge.Value(L"Attr_Minutes").ToDouble(), edge.Value(L"Cumul_Minutes").ToDouble()});
  }
  EXPECT_EQ(edges, (std::vector<std::array<double, 2>>{{1, 1}, {0, 1}, {1, 2}}));

  FacilityAnalysis facility(town.network(), GetParam());
  ByMetersAddingUpMinutes(facility);
  facility.AddPlace(L"Incidents", town, town.At('A'));
  facility.AddPlace(L"Facilities", town, town.At('D'));
  ASSERT_OK(facility.Solve());
  EXPECT_THAT(facility.OfRoutes(L"Total_Minutes"), testing::ElementsAre(2));

  MatrixAnalysis matrix(town.network(), GetParam());
  ByMetersAddingUpMinutes(matrix);
  matrix.AddPlace(L"Origins", town, town.At('A'));
  matrix.AddPlace(L"Destinations", town, town.At('D'));
  ASSERT_OK(matrix.Solve());
  EXPECT_EQ(matrix.LineCosts(), (MatrixAnalysis::Costs{{{1, 1}, 2}}));

  // From A to halfway from D to E.
  ServiceAreaAnalysis area(town, {350}, GetParam());
  ByMetersAddingUpMinutes(area);
  Check(area->put_OutputPolygons(OutputPolygonType::kNone));
  Check(area->put_OutputLines(OutputLineType::kTrueShape));
  area.AddPlace(L"Facilities", town, town.At('A'));
  ASSERT_OK(area.Solve());
  std::vector<double> lines;
  for (const Ref<Row>& line : area.Rows(L"SALines")) {
    for (const wchar_t* field : {L"FromCumul_Minutes", L"ToCumul_Minutes"})
      lines.push_back(line->Double(line->FindField(field)));
  }
  EXPECT_THAT(lines, AreNear({0, 1, 1, 1, 1, 2, 2, 2.5}));
}

// Places on that street itself: a stop halfway along it, with an added cost at a point before it that cuts the
// street into pieces, and a matrix line from halfway along it.
TEST_P(RouteOnBothPaths, PlacesOnAStreetThatAnAccumulatedAttributeCannotTraverseTakeNothingOfItEither) {
  const TestNetwork town = HighStreetOfMinutesTooMany();

  RouteAnalysis route(town.network(), GetParam());
  ByMetersAddingUpMinutes(route);
  route.AddPlace(L"Stops", town, town.At('A'));
  route.AddPlace(L"Stops", town, town.Midway("BC", 0.5));
  route.AddPlace(L"Stops", town, town.At('D'));
  route.Add(L"Barriers", town.Point("BC", 0.25),
            {{L"BarrierType", static_cast<int32_t>(BarrierType::kAddedCost)}, {L"Attr_Meters", 5.0}});
  ASSERT_OK(route.Solve());
  EXPECT_EQ(route.Total(), 2);
  EXPECT_EQ(route.Total(L"Meters"), 305);
  EXPECT_THAT(route.OfStops(L"Cumul_Minutes"), testing::ElementsAre(0, 1, 2));
  const auto traversal = Require<IRZTraversalResultQuery>(Get(route.context(), &IRZContext::get_Result));
  std::vector<double> minutes;
  for (Row& edge : Get(traversal, &IRZTraversalResultQuery::get_ElementClass, ElementType::kEdge)->Search()) {
    minutes.push_back(edge.Value(L"Attr_Minutes").ToDouble());
  }
  EXPECT_EQ(std::ranges::count_if(minutes, [](double each) { return each != 0; }), 2);
  EXPECT_THAT(minutes, testing::Each(testing::AnyOf(0.0, 1.0)));

  MatrixAnalysis matrix(town.network(), GetParam());
  ByMetersAddingUpMinutes(matrix);
  matrix.AddPlace(L"Origins", town, town.Midway("BC", 0.5));
  matrix.AddPlace(L"Destinations", town, town.At('D'));
  matrix.AddPlace(L"Destinations", town, town.Midway("BC", 0.75));
  ASSERT_OK(matrix.Solve());
  EXPECT_EQ(matrix.LineCosts(), (MatrixAnalysis::Costs{{{1, 1}, 1}, {{1, 2}, 0}}));
}

// The same through the route index of a travel mode by meters, whose minutes it keeps for each element.
TEST(MatrixThroughTheRouteIndex, AStreetThatAnAccumulatedAttributeCannotTraverseAddsNothingToIt) {
  const TemporaryFolder folder;
  const TestNetwork town = HighStreetOfMinutesTooMany(CreateWorkspace(PathText(folder.path() / "city.lms")));
  MatrixAnalysis matrix(town.network(), SolvePath::kClassic);
  ByMetersAddingUpMinutes(matrix);
  matrix.Override(L"ReturnPerformanceMetrics", 1);
  matrix.AddPlace(L"Origins", town, town.At('A'));
  matrix.AddPlace(L"Origins", town, town.Midway("BC", 0.5));
  matrix.AddPlace(L"Destinations", town, town.At('D'));
  ASSERT_OK(matrix.Solve());
  ASSERT_GT(matrix.Metric(L"RouteIndexSearches"), 0);
  EXPECT_EQ(matrix.LineCosts(L"Minutes"), (MatrixAnalysis::Costs{{{1, 1}, 2}, {{2, 1}, 1}}));
}

// The same through the hierarchy that a matrix large enough customizes for its travel mode, from places along the
// street from A to B to places along that from D to E.
TEST(MatrixThroughTheHierarchy, AStreetThatAnAccumulatedAttributeCannotTraverseAddsNothingToIt) {
  const TestNetwork town = HighStreetOfMinutesTooMany();
  Analysis matrix(town.network(), Create<IRZSolver>(CLSID_RZODCostMatrixSolver));
  ByMetersAddingUpMinutes(matrix);
  constexpr int kPlaces = 260;
  std::map<int32_t, double> minutes_to_b;
  std::map<int32_t, double> minutes_from_d;
  for (int place = 0; place < kPlaces; ++place) {
    const double fraction = (place + 0.5) / kPlaces;
    minutes_to_b[matrix.AddPlace(L"Origins", town, town.Midway("AB", fraction))] = 1 - fraction;
    minutes_from_d[matrix.AddPlace(L"Destinations", town, town.Midway("DE", fraction))] = fraction;
  }
  matrix.Override(L"ReturnPerformanceMetrics", 1);
  ASSERT_OK(matrix.Solve());
  ASSERT_GT(matrix.Metric(L"NetworkHierarchySearches"), 0);
  size_t lines = 0;
  for (const Ref<Row>& line : matrix.Rows(L"ODLines")) {
    const double expected = minutes_to_b.at(line->Value(L"OriginID").ToInt32()) + 1 +
                            minutes_from_d.at(line->Value(L"DestinationID").ToInt32());
    ASSERT_NEAR(line->Double(line->FindField(L"Total_Minutes")), expected, 1e-6);
    ++lines;
  }
  EXPECT_EQ(lines, size_t{kPlaces} * kPlaces);
}

}  // namespace
}  // namespace kovu::test
