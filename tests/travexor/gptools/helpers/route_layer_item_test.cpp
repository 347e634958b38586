/*
 * Checks how the JSON layers of a route data item become a route layer. The first fixture sets up
 * an empty layer on a small test town whose units differ from the item's, loads hand-written
 * layers into it with LoadRouteLayerItem and reads the rows, the solver and the directions agent
 * behind the layer. Its static helpers assemble the JSON from points through features to layers.
 * The second fixture goes one level up, to CreateRouteLayerFromItem, which makes the layer itself,
 * names it and adds it to the map. Loads that must fail are compared by the HRESULT that Guard
 * returns.
 */
#include "travexor/gptools/helpers/route_layer_item.h"

#include "travexor/gptools/helpers/route_layer_from_item.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/cartography/map.h"
#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/streets.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/directions_agents.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/interfaces/solver_kinds/route.h"
#include "travexor/layer/layer_factory.h"

namespace kovu {
namespace {

using test::Streets;
using test::TestNetwork;

// 2024-01-15 14:00 UTC: 1705327200000 ms after 1970, day 45306 and 14 hours of the platform's dates.
constexpr int64_t kStartUtcMs = 1705327200000;
constexpr double kStartUtcDays = 45306 + 14.0 / 24;
// Dates are counted in days held as doubles, so they are compared within a second rather than
// exactly.
constexpr double kOneSecond = 1.0 / 86400;

/// A route layer, still empty, on a town whose times are kept in hours and whose lengths in feet, so that every value
/// of an item, in minutes and meters, must be converted.
class RouteLayerItemTest : public testing::Test {
 protected:
  // The solver first makes a pattern context for the network, then a context is made after that
  // pattern with data_ as its workspace, and the layer is built on it. solver_ starts as the one
  // that made the pattern and ends as the one in the layer's context, since that is the one a load
  // changes and the tests must look at.
  RouteLayerItemTest() {
    const Ref<IRZContext> pattern = Get(solver_, &IRZSolver::CreateContext, town_->Describe(), L"Route");
    const Ref<IRZContext> context = CreateSolverContext(*solver_, *data_, *pattern, L"Route");
    const auto network = carto::GetDataConnectionFromDataset(*town_.network());
    layer_ = CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, L"Route", network, *map_), *context, *map_);
    solver_ = Get(layer_->Context(), &IRZContext::get_Solver);
  }

  // The attributes keep their names, Minutes and Meters, and only their units change, so a value
  // loaded without conversion is off by a factor of 60 or of about 3.28.
  static TestNetwork HoursAndFeet() {
    return Streets("A---B---C")
        .Adapt([](NetworkSchema& schema, Workspace&) {
          for (NetworkAttribute& attribute : schema.attributes) {
            if (attribute.name == L"Minutes") attribute.units = Units::kHours;
            if (attribute.name == L"Meters") attribute.units = Units::kFeet;
          }
        })
        .Build();
  }

  // The form in which an item holds one class: its name under layerDefinition and its rows under
  // featureSet.
  static Json Layer(std::wstring_view name, Json feature_set) {
    return Json::Object()
        .Set(L"layerDefinition", Json::Object().Set(L"name", name))
        .Set(L"featureSet", std::move(feature_set));
  }

  static Json Point(double x, double y) {
    return Json::Object().Set(L"x", x).Set(L"y", y).Set(L"spatialReference", Json::Object().Set(L"wkid", 4326));
  }

  // Each pair holds the geometry first and the attributes second. The list is taken by value so
  // that both can be moved into the JSON.
  static Json Features(std::wstring_view type, std::vector<std::pair<Json, Json>> features) {
    Json items = Json::Array();
    for (auto& [geometry, attributes] : features) {
      items.Add(Json::Object().Set(L"geometry", std::move(geometry)).Set(L"attributes", std::move(attributes)));
    }
    return Json::Object().Set(L"geometryType", type).Set(L"features", std::move(items));
  }

  static Json RouteInfo(Json attributes) {
    const Json path = Json::Object()
                          .Set(L"paths", Json::Parse(L"[[[0,0],[0.01,0]]]"))
                          .Set(L"spatialReference", Json::Object().Set(L"wkid", 4326));
    return Layer(L"RouteInfo", Features(L"kovuGeometryPolyline", {{path, std::move(attributes)}}));
  }

  // The settings are one text attribute that holds JSON, not a nested object, so they are passed
  // in as text.
  static Json Settings(std::wstring_view json) { return Json::Object().Set(L"AnalysisSettings", json); }

  // Expects a single row and returns it. The count is an EXPECT, so a wrong one is reported and
  // the test goes on with the first row.
  Ref<Row> OnlyRow(std::wstring_view class_name) {
    const Ref<Table> table = layer_->FindClassTable(class_name);
    EXPECT_EQ(table->RowCount(), 1);
    return table->Search()->Next();
  }

  // Looked up by name in the layer's context at each call, so it is the agent that a load sets.
  Ref<IRZStreetDirectionsAgentDefinition> Agent() {
    Ref<IUnknown> agent;
    Check(Get(layer_->Context(), &IRZContext::get_Agents)->get_ItemByName(kStreetDirectionsAgentName, &agent));
    return Require<IRZStreetDirectionsAgentDefinition>(agent);
  }

  // The order of the members matters: data_ lies in folder_, so it is made after the folder and
  // released before it, and the constructor's body needs the members above layer_ to be ready.
  const TestNetwork town_ = HoursAndFeet();
  const TemporaryFolder folder_;
  const Ref<Workspace> data_ = CreateWorkspace(PathText(folder_.path() / "layers.lms"));
  const Ref<carto::Map> map_ = Make<carto::Map>();
  Ref<IRZSolver> solver_ = Create<IRZSolver>(CLSID_RZRouteSolver);
  Ref<AnalysisMapLayer> layer_;
};

TEST_F(RouteLayerItemTest, AHandWrittenItemLoadsInTheUnitsOfItsNetworkAndAtItsLocalTimes) {
  Json layers = Json::Array();
  layers.Add(RouteInfo(Settings(LR"({"travelMode": {"name": "<Driving Distance>", "impedanceAttributeName": "Meters",
      "timeAttributeName": "Minutes", "distanceAttributeName": "Meters"}, "findBestSequence": true,
      "directionsLanguage": "fr", "directionsStyle": "", "accumulateAttributeNames": ["Minutes", ""]})")
                           .Set(L"ObjectID", 7)
                           .Set(L"RouteName", L"Depot - Client")
                           .Set(L"TotalMinutes", 90)
                           .Set(L"TotalMeters", 1609.344)
                           .Set(L"TotalCosts", LR"({"Toll": 3})")
                           .Set(L"StartTime", kStartUtcMs)
                           .Set(L"StartUTCOffset", -300)
                           .Set(L"EndTime", kStartUtcMs + 5400000)
                           .Set(L"EndUTCOffset", 60)));
  layers.Add(Layer(L"Stops", Features(L"kovuGeometryPoint", {{Point(0, 0), Json::Object()
                                                                               .Set(L"Name", L"Depot")
                                                                               .Set(L"Sequence", 1)
                                                                               .Set(L"ArrivalTime", kStartUtcMs)
                                                                               .Set(L"ArrivalUTCOffset", 330)
                                                                               .Set(L"TimeWindowStart", kStartUtcMs)
                                                                               .Set(L"TimeWindowStartUTCOffset", -60)
                                                                               .Set(L"CumulativeMinutes", 30)
                                                                               .Set(L"ServiceMeters", 3.048)
                                                                               .Set(L"LateMinutes", nullptr)}})));
  ASSERT_NO_THROW(LoadRouteLayerItem(*layer_, layers));

  const Ref<TravelMode> mode =
      Get(Require<IRZSolverTravelModeDefinition>(solver_), &IRZSolverTravelModeDefinition::get_AppliedTravelMode);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->impedance_attribute, L"Meters");
  EXPECT_TRUE(Get(Require<IRZRouteSolver>(solver_), &IRZRouteSolver::get_FindBestSequence));
  // The empty name in the item's list is dropped.
  EXPECT_EQ(Get(Require<IRZSolverDefinition>(solver_), &IRZSolverDefinition::get_AccumulateAttributeNames)->Items(),
            std::vector<std::wstring>{L"Minutes"});
  EXPECT_EQ(Get(Agent(), &IRZStreetDirectionsAgentDefinition::get_Language), L"fr");

  const Ref<Row> route = OnlyRow(L"Routes");
  EXPECT_EQ(route->Id(), 7);
  EXPECT_EQ(route->Text(route->FindField(L"Name")), L"Depot - Client");
  // 90 minutes are 1.5 hours, and 1609.344 meters, a mile, are 5280 feet.
  EXPECT_DOUBLE_EQ(route->Double(route->FindField(L"Total_Minutes")), 1.5);
  EXPECT_NEAR(route->Double(route->FindField(L"Total_Meters")), 5280, 1e-9);
  EXPECT_NEAR(route->Double(route->FindField(L"StartTimeUTC")), kStartUtcDays, kOneSecond);
  // Local time is UTC plus the offset: 14:00 less 300 minutes is 9:00. The end is 90 minutes after
  // the start and its offset adds 60 more, which makes 16:30, or 2.5 hours past the start in UTC.
  EXPECT_NEAR(route->Double(route->FindField(L"StartTime")), kStartUtcDays - 5.0 / 24, kOneSecond);
  EXPECT_NEAR(route->Double(route->FindField(L"EndTime")), kStartUtcDays + 2.5 / 24, kOneSecond);

  const auto time = Require<IRZTimeAwareSolverSettings>(solver_);
  // The route's start also becomes the solver's time of day, given as local time and so with the
  // UTC flag off.
  EXPECT_EQ(Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage), TimeOfDayUsage::kStartTime);
  EXPECT_NEAR(Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDay), kStartUtcDays - 5.0 / 24, kOneSecond);
  EXPECT_FALSE(Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC));

  const Ref<Row> stop = OnlyRow(L"Stops");
  EXPECT_EQ(stop->Text(stop->FindField(L"Name")), L"Depot");
  EXPECT_NEAR(stop->Double(stop->FindField(L"ArriveTimeUTC")), kStartUtcDays, kOneSecond);
  // 330 minutes ahead of UTC make 19:30, and the window's -60 make 13:00.
  EXPECT_NEAR(stop->Double(stop->FindField(L"ArriveTime")), kStartUtcDays + 5.5 / 24, kOneSecond);
  EXPECT_NEAR(stop->Double(stop->FindField(L"TimeWindowStart")), kStartUtcDays - 1.0 / 24, kOneSecond);
  // 30 minutes are half an hour, and 3.048 meters are 10 feet. The stop's ServiceMeters land in
  // the field of the attribute, Attr_Meters.
  EXPECT_DOUBLE_EQ(stop->Double(stop->FindField(L"Cumul_Minutes")), 0.5);
  EXPECT_NEAR(stop->Double(stop->FindField(L"Attr_Meters")), 10, 1e-9);
}

TEST_F(RouteLayerItemTest, AnUnknownTravelModeOrUnitLeavesTheNetworksWhileTheOtherSettingsApply) {
  Json layers = Json::Array();
  layers.Add(
      RouteInfo(Settings(LR"({"travelMode": {"name": "Hovercraft"}, "preserveLastStop": true,
      "directionsDistanceUnits": "furlongs"})")));
  // Read before the load, so that the unknown unit can be shown to have changed nothing.
  const Units units = Get(Agent(), &IRZStreetDirectionsAgentDefinition::get_LengthUnits);
  ASSERT_NO_THROW(LoadRouteLayerItem(*layer_, layers));
  const Ref<TravelMode> mode =
      Get(Require<IRZSolverTravelModeDefinition>(solver_), &IRZSolverTravelModeDefinition::get_AppliedTravelMode);
  // The item's mode has a name the network does not know and brings no attributes, so the
  // network's own mode stays applied and the load goes on.
  EXPECT_EQ(mode->name, L"Driving Time");
  EXPECT_TRUE(Get(Require<IRZRouteSolver>(solver_), &IRZRouteSolver::get_PreserveLastStop));
  EXPECT_EQ(Get(Agent(), &IRZStreetDirectionsAgentDefinition::get_LengthUnits), units);
}

TEST_F(RouteLayerItemTest, AClassThatCannotBeReadFailsTheLoad) {
  const Json no_geometry = Json::Parse(LR"({"geometryType": "kovuGeometryPoint", "features": [{"attributes": {}}]})");
  // A line's paths in a class that declares points.
  const Json not_a_point = Features(L"kovuGeometryPoint", {{Json::Parse(LR"({"paths": [[[0,0],[1,1]]],
      "spatialReference": {"wkid": 4326}})"),
                                                            Json::Object()}});
  // One entry for each broken item, loaded one after another into the same layer; expected is the
  // code that Guard makes of the exception.
  const struct {
    const char* name;
    Json layers;
    HRESULT expected;
  } cases[] = {
      {"not an array", Json::Object(), E_INVALIDARG},
      {"RouteInfo without features", Json(std::vector<Json>{Layer(L"RouteInfo", Json::Object())}), E_FAIL},
      {"settings that are not text", Json(std::vector<Json>{RouteInfo(Json::Object().Set(L"AnalysisSettings", 3))}),
       E_UNEXPECTED},
      {"a stop without its shape", Json(std::vector<Json>{Layer(L"Stops", no_geometry)}), E_FAIL},
      {"a stop of another shape", Json(std::vector<Json>{Layer(L"Stops", not_a_point)}), E_FAIL},
      {"stops without a geometry type", Json(std::vector<Json>{Layer(L"Stops", Json::Parse(LR"({"features": []})"))}),
       E_FAIL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Guard([&] { LoadRouteLayerItem(*layer_, c.layers); }), c.expected) << c.name;
  }
}

TEST_F(RouteLayerItemTest, DirectionLinesFollowTheNewIdsOfTheirPointsWhateverTheOrderOfTheLayers) {
  const Json point = Point(0, 0);
  Json layers = Json::Array();
  // The lines come before the points they refer to, so a DirectionPointID cannot be translated in
  // the order of the array: the new ids of the points must be known first.
  layers.Add(Layer(L"DirectionLines",
                   Json::Parse(LR"({"geometryType": "kovuGeometryPolyline", "spatialReference": {"wkid": 4326},
      "features": [{"attributes": {"ObjectID": 4, "DirectionPointID": 12, "RouteID": 7},
                    "geometry": {"paths": [[[0,0],[0.01,0]]]}}]})")));
  layers.Add(Layer(L"DirectionPoints",
                   Json::Parse(LR"({"geometryType": "kovuGeometryPoint", "spatialReference": {"wkid": 4326},
      "features": [{"attributes": {"ObjectID": 11, "RouteID": 7, "Sequence": 1}, "geometry": {"x": 0, "y": 0}},
                   {"attributes": {"ObjectID": 12, "RouteID": 7, "Sequence": 2}, "geometry": {"x": 0.01, "y": 0}}]})")));
  ASSERT_NO_THROW(LoadRouteLayerItem(*layer_, layers));
  const Ref<Table> points = layer_->DirectionPoints();
  const Ref<Table> lines = layer_->DirectionLines();
  ASSERT_TRUE(points && lines);
  ASSERT_EQ(points->RowCount(), 2);
  const Ref<Row> line = lines->Search()->Next();
  ASSERT_TRUE(line);
  // The row is found by whatever id the line now holds. Sequence 2 marks the point that was 12 in
  // the item, so the reference has moved with its point.
  const Ref<Row> second = points->GetRow(line->Int64(line->FindField(L"DirectionPointID")));
  EXPECT_EQ(second->Int(second->FindField(L"Sequence")), 2);
}

}  // namespace
}  // namespace kovu

namespace kovu {
namespace {

// No layer is made beforehand: CreateRouteLayerFromItem has to make it from the network, the
// database and the map it is given. The town keeps its own units, as no conversion is checked
// here.
class RouteLayerFromItemTest : public testing::Test {
 protected:
  // The layer is called by title, or by name when the title is empty.
  Ref<AnalysisMapLayer> Open(const Json& item, std::wstring_view title, std::wstring_view name = L"item") {
    return CreateRouteLayerFromItem(item, title, name, {.dataset = town_.network()}, *data_, *map_);
  }

  const test::TestNetwork town_ = test::Streets("A---B---C").Build();
  const TemporaryFolder folder_;
  const Ref<Workspace> data_ = CreateWorkspace(PathText(folder_.path() / "layers.lms"));
  const Ref<carto::Map> map_ = Make<carto::Map>();
};

TEST_F(RouteLayerFromItemTest, TheLayerIsNamedAfterTheItemAndNamesNoLayerTwice) {
  // One class of stops and no RouteInfo, which is enough for an item to open.
  const Json item = Json::Parse(
      LR"({"layers": [{"layerDefinition": {"name": "Stops"}, "featureSet": {
      "geometryType": "kovuGeometryPoint", "spatialReference": {"wkid": 4326},
      "features": [{"geometry": {"x": 0, "y": 0}, "attributes": {"Name": "Depot"}}]}}]})");
  EXPECT_EQ(Open(item, L"Shared route")->Name(), L"Shared route");
  // With no title the name is used. The map already has a layer called that, so this one gets a
  // number.
  const Ref<AnalysisMapLayer> second = Open(item, L"", L"Shared route");
  EXPECT_EQ(second->Name(), L"Shared route (2)");
  EXPECT_EQ(second->FindClassTable(L"Stops")->RowCount(), 1);
  EXPECT_TRUE(second->GetNetworkDataset());
  EXPECT_THAT(map_->LayerNames(), testing::ElementsAre(L"Shared route", L"Shared route (2)"));
}

TEST_F(RouteLayerFromItemTest, AnItemThatCannotBeReadAddsNoLayer) {
  // An object without a layers array is E_INVALIDARG. The next item has the array but nothing in
  // it, and no title or name either, and fails with another code.
  EXPECT_EQ(Guard([&] { Open(Json::Object(), L"Shared route"); }), E_INVALIDARG);
  EXPECT_EQ(Guard([&] { Open(Json::Parse(LR"({"layers": []})"), L"", L""); }), E_UNEXPECTED);
  // Neither failure may leave a half-made layer on the map.
  EXPECT_TRUE(map_->LayerNames().empty());
}

}  // namespace
}  // namespace kovu
