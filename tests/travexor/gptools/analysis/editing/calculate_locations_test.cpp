/*
 * Runs the CalculateLocations tool on a table of places, on a table of lines and on the Stops
 * sublayer of the route layer "L", then judges the location fields by what AddLocations makes of
 * them. A route of 2 minutes means that the stops lie where West and East do, and one of 4.25 that
 * BC is closed. The last test covers runs that are refused or cancelled, after which the input
 * must have no new fields.
 */
#include "tests/travexor/gptools/analysis/editing/route_project.h"

namespace kovu::test {
namespace {

namespace msg = gp::msg;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class CalculateLocations : public RouteProject {
 protected:
  Arguments On(std::wstring_view table, Arguments arguments = {}) const {
    arguments.insert(arguments.end(),
                     {{L"in_point_features", PathOf(table)}, {L"in_network_dataset", city_->CatalogPath()}});
    return arguments;
  }
  Ref<Table> Places() const { return OpenTable(PathOf(L"Places")); }
};

// The field mappings are triples of property, field and default, where "#" stands for no default.
// CLEAR empties Stops before the second load, so the stops of the first cannot supply the 2
// minutes; read from the shapes, both stops would lie on D.
TEST_F(CalculateLocations, FieldsGiveTheSameRouteAsLocatingAfresh) {
  ASSERT_SUCCEEDS(Run(L"CalculateLocations", On(L"Places")));
  EXPECT_NEAR(Places()->GetRow(2)->Value(L"DistanceToNetworkInMeters").ToDouble(), 30, 1e-6);
  EXPECT_NEAR(Places()->GetRow(2)->Value(L"SnapY").ToDouble(), city_.Point('C')->Position().y, 1e-6);
  EXPECT_EQ(Places()->FindField(L"SnapZ"), -1);

  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading()));
  for (const wchar_t* field : {L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge"}) {
    EXPECT_EQ(Column(*Places(), field), Column(L"Stops", field));
  }

  // With their shapes in one place, only the fields can tell where the stops are.
  for (Row& place : Places()->Update()) {
    place.SetShape(city_.Point('D'));
    place.Store();
  }
  const std::wstring fields = L"SourceID SourceID #;SourceOID SourceOID #;PosAlong PosAlong #;SideOfEdge SideOfEdge #";
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading({{L"field_mappings", fields}, {L"append", L"CLEAR"}})));
  EXPECT_NEAR(SolvedMinutes(), 2, 1e-6);
}

// The line crosses BC at its middle, from 10 on one side to 10 on the other. Its "Locations" field
// alone is mapped into Line Barriers, and the detour of 4.25 minutes instead of 2 shows that the
// barrier closes BC.
TEST_F(CalculateLocations, RangesOfALineMakeABarrier) {
  CreateFeatures(L"Works", GeometryType::kPolyline)
      ->Insert(
          {{L"Shape", MakePolyline({city_.Point("BC", 0.5, 10)->Position(), city_.Point("BC", 0.5, -10)->Position()},
                                   city_->GetSpatialReference())}});
  ASSERT_SUCCEEDS(Run(L"CalculateLocations", On(L"Works")));
  ASSERT_SUCCEEDS(
      Run(L"AddLocations", Loading({{L"field_mappings", L"Locations Locations #"}}, L"Works", L"Line Barriers")));
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading()));
  EXPECT_NEAR(SolvedMinutes(), 4.25, 1e-6);
}

// West lies 10 m from its street and East 30 m. With 20 meters, West therefore gets status 0 and
// distance 10, East status 1 and distance -1. The query then leaves DE as the one street to snap
// to, and the places fall on its two ends, at 0 and 1.
TEST_F(CalculateLocations, HonoursToleranceQueryAndTravelMode) {
  Places()->AddField({L"Status"});
  ASSERT_SUCCEEDS(
      Run(L"CalculateLocations", On(L"Places", {{L"search_tolerance", L"20 Meters"}, {L"distance_field", L"Far"}})));
  EXPECT_EQ(Column(*Places(), L"Status"), (Texts{L"0", L"1"}));
  EXPECT_EQ(Column(*Places(), L"Far"), (Texts{L"10", L"-1"}));

  ASSERT_SUCCEEDS(Run(L"CalculateLocations", On(L"Places", {{L"search_query", L"Streets Name = 'DE'"}})));
  EXPECT_EQ(Column(*Places(), L"PosAlong"), (Texts{L"0", L"1"}));

  Places()->Insert({{L"Shape", city_.Point("BC", 0.5, 1)}});
  TravelModeSettings tall = *city_->schema().FindTravelMode(L"Trucking Time");
  // This replaces the whole list of parameter values in the copy, not in the network's schema. At
  // a height of 5 the place beside BC gets status 7, while the other two, on other streets, stay
  // at 0.
  tall.parameter_values = {{L"Height", L"Vehicle Height", 5.0}};
  ASSERT_SUCCEEDS(Run(L"CalculateLocations", On(L"Places", {{L"travel_mode", tall.ToJson().ToString()}})));
  EXPECT_EQ(Column(*Places(), L"Status"), (Texts{L"0", L"0", L"7"}));
}

// A run on "L/Stops" that names no tolerance takes the layer's 20 meters, which miss East at 30 m.
// The explicit 50 meters reach it and are stored in the layer, as the AddLocations that follows
// reports them without being given any.
TEST_F(CalculateLocations, RelocatesASublayerWithTheSettingsOfItsLayer) {
  ASSERT_SUCCEEDS(Run(L"AddLocations", Loading({{L"search_tolerance", L"20 Meters"}})));
  EXPECT_EQ(Run(L"CalculateLocations", {{L"in_point_features", L"L/Stops"}}).Text(L"search_tolerance"), L"20 Meters");
  EXPECT_EQ(Column(L"Stops", L"Status"), (Texts{L"0", L"1"}));

  ASSERT_SUCCEEDS(
      Run(L"CalculateLocations", {{L"in_point_features", L"L/Stops"}, {L"search_tolerance", L"50 Meters"}}));
  EXPECT_EQ(Column(L"Stops", L"Status"), (Texts{L"0", L"0"}));
  EXPECT_EQ(Run(L"AddLocations", Loading()).Text(L"search_tolerance"), L"50 Meters");
}

TEST_F(CalculateLocations, ARefusedOrCancelledRunLeavesTheInput) {
  // Field names are compared without regard to case: "sourceid" collides with the default
  // SourceID. The last two cases name a sublayer, whose network and travel mode belong to its
  // layer and cannot be given again.
  const std::pair<Arguments, int32_t> refused[] = {
      {On(L"Places", {{L"position_field", L"Name"}}), msg::kFieldMustHaveType},
      {On(L"Places", {{L"side_field", L"objectid"}}), msg::kFieldIsObjectID},
      {On(L"Places", {{L"side_field", L"sourceid"}}), msg::kLocationFieldRepeated},
      {On(L"Places", {{L"search_query", L"Streets ("}}), msg::kSearchSettingsRefused},
      {On(L"Places", {{L"search_tolerance", L"-1 Meters"}}), msg::kNegativeSearchTolerance},
      {{{L"in_point_features", PathOf(L"Places")}}, msg::kValueNeeded},
      {{{L"in_point_features", L"L/Stops"}, {L"travel_mode", L"Driving Time"}}, msg::kTravelModeIsLayers},
      {{{L"in_point_features", L"L/Stops"}, {L"in_network_dataset", town_->CatalogPath()}}, msg::kNetworkIsLayers},
  };
  for (const auto& [arguments, number] : refused) {
    const ToolOutcome outcome = Run(L"CalculateLocations", arguments);
    EXPECT_THAT(outcome.Codes(), ElementsAre(number));
    EXPECT_THAT(outcome.Log(), Not(HasSubstr("Adding field")));
  }
  // An input that is only read says so first, and not that one of its fields has the wrong type.
  WriteFile(folder_.path() / "places.geojson",
            R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": {"PosAlong": "half"},)"
            R"( "geometry": {"type": "Point", "coordinates": [9.5, 47.1]}}]})");
  const ToolOutcome read_only =
      Run(L"CalculateLocations", {{L"in_point_features", PathText(folder_.path() / "places.geojson")},
                                  {L"in_network_dataset", city_->CatalogPath()}});
  EXPECT_FALSE(read_only.succeeded);
  EXPECT_THAT(read_only.Log(), HasSubstr("is only read"));
  EXPECT_THAT(read_only.Log(), Not(HasSubstr("must be of the type")));
  EXPECT_THAT(read_only.Log(), Not(HasSubstr("Adding field")));
  EXPECT_FALSE(Run(L"CalculateLocations", On(L"Places", {{L"travel_mode", L"Flying"}})).succeeded);

  int checks = 0;
  // The run is cancelled after 0 polls, then 1, and so on until it gets through; the limit of 50
  // ends a loop that never would. Reaching 10 means that the runs with 0 to 9 polls were cancelled
  // and left no SourceID.
  for (; !RunCancelled(L"CalculateLocations", On(L"Places"), checks).succeeded; ++checks) {
    ASSERT_LT(checks, 50);
    EXPECT_EQ(Places()->FindField(L"SourceID"), -1);
  }
  EXPECT_GE(checks, 10);
}

}  // namespace
}  // namespace kovu::test
