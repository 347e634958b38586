#include <gmock/gmock.h>

#include "platform/cartography/map.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"
#include "tests/support/tools/run_tool.h"
#include "travexor/layer/analysis_map_layer.h"
#include "travexor/scripting/route/route_result_object.h"
#include "travexor/scripting/route/route_solver_object.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

constexpr int32_t kStops = static_cast<int32_t>(RouteInput::kStops);
constexpr int32_t kBarriers = static_cast<int32_t>(RouteInput::kBarriers);
constexpr int32_t kRoutes = static_cast<int32_t>(RouteOutput::kRoutes);
constexpr int32_t kStopsOut = static_cast<int32_t>(RouteOutput::kStops);

/// A project beside a town whose streets take a minute each, with the script's tables in the town's database.
class RouteAgainstTools : public testing::Test {
 protected:
  using Arguments = std::vector<gp::Argument>;

  ToolOutcome Run(std::wstring_view tool, const Arguments& arguments) const {
    gp::Environment environment(folder_.path());
    return RunTool(tool, arguments, environment);
  }

  /// Points 5 m beside the middles of streets, with gapped IDs (2, 4, ...), named for their streets.
  std::wstring Places(std::wstring name, std::vector<std::string> streets) const {
    const Ref<Table> places = town_.workspace()->CreateTable(
        {name, {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}), {L"Name", FieldType::kString}}});
    for (const std::string& street : streets) {
      places->Insert({{L"Name", L"spare"}});
      places->Insert({{L"Shape", town_.Point(street, 0.5, 5)}, {L"Name", FromUtf8(street)}});
    }
    places->DeleteRows({.where = L"Name = 'spare'"});
    return town_.workspace()->Path() + L"/" + name;
  }

  /// One barrier that adds time, in the script's units, halfway along a street.
  Ref<Table> AddedTime(std::string_view street, double amount) const {
    const Ref<Workspace> memory = CreateMemoryWorkspace(L"Barriers");
    const Ref<Table> barriers =
        memory->CreateTable({L"Barriers",
                             {MakeShapeField({GeometryType::kPoint, town_->GetSpatialReference()}),
                              {L"BarrierType"},
                              {L"AdditionalTime", FieldType::kDouble}}});
    barriers->Insert({{L"Shape", town_.Point(street)}, {L"BarrierType", 2}, {L"AdditionalTime", amount}});
    return barriers;
  }

  Ref<GPRZRouteSolver> ScriptRoute(Units time = Units::kMinutes, Units distance = Units::kKilometers) const {
    const auto route = Make<GPRZRouteSolver>();
    Check(route->Initialize(town_.network(), nullptr, nullptr));
    Check(route->put_TimeUnits(time));
    Check(route->put_DistanceUnits(distance));
    return route;
  }

  static Ref<GPRZRouteSolverResult> Solve(GPRZRouteSolver& route) {
    Ref<IGPRZSolverResult> result;
    Check(route.Solve(&result));
    return Require<GPRZRouteSolverResult>(result);
  }

  static std::vector<std::wstring> Column(const GPRZSolverResultBase& result, int32_t output, std::wstring_view field) {
    const auto rows = result.ReadOutput(output);
    const auto at = std::ranges::find_if(rows.fields, [&](const auto& f) { return f.field.name == field; });
    if (at == rows.fields.end()) throw HrException(E_INVALIDARG, Format(L"no field {}", field));
    std::vector<std::wstring> column;
    for (const auto& row : rows.rows) column.push_back(row[static_cast<size_t>(at - rows.fields.begin())].ToString());
    return column;
  }
  static double Value(const GPRZSolverResultBase& result, int32_t output, std::wstring_view field) {
    return std::stod(Column(result, output, field).at(0));
  }

  std::vector<std::wstring> LayerColumn(std::wstring_view class_name, std::wstring_view field) const {
    const auto layer = As<AnalysisMapLayer>(Make<carto::Map>(folder_.path())->FindLayer(L"L"));
    const Ref<Table> table = layer->FindClassTable(class_name);
    std::vector<std::wstring> column;
    for (const Row& row : table->Search()) column.push_back(row.Text(table->FieldIndex(field)));
    return column;
  }

  TemporaryFolder folder_;
  const TestNetwork town_ = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                                .Build(CreateWorkspace(PathText(folder_.path() / "town.lms")));
};

TEST_F(RouteAgainstTools, GivesTheRowsOfTheLayerTools) {
  const std::wstring places = Places(L"Places", {"AB", "EF", "DE"});
  const Arguments layer = {{L"in_network_analysis_layer", L"L"}};
  ASSERT_TRUE(Run(L"MakeRouteAnalysisLayer", {{L"network_data_source", town_->CatalogPath()}, {L"layer_name", L"L"}})
                  .succeeded);
  ASSERT_TRUE(
      Run(L"AddLocations", {{L"in_network_analysis_layer", L"L"}, {L"sub_layer", L"Stops"}, {L"in_table", places}})
          .succeeded);
  const ToolOutcome solved = Run(L"Solve", layer);
  ASSERT_TRUE(solved.succeeded) << solved.Log();

  const Ref<GPRZRouteSolver> route = ScriptRoute();
  ASSERT_OK(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> result = Solve(*route);

  for (const std::wstring_view field : {L"Name", L"Sequence", L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge"}) {
    EXPECT_EQ(Column(*result, kStopsOut, field), LayerColumn(L"Stops", field)) << ToUtf8(field);
  }
  for (const std::wstring_view field : {L"Name", L"Total_Minutes"}) {
    EXPECT_EQ(Column(*result, kRoutes, field), LayerColumn(L"Routes", field)) << ToUtf8(field);
  }
  EXPECT_THAT(Column(*result, kStopsOut, L"ORIG_FID"), ElementsAre(L"2", L"4", L"6"));
}

TEST_F(RouteAgainstTools, TheScriptsUnitsChangeTheNumbersByExactFactorsOnly) {
  const std::wstring places = Places(L"Places", {"AD", "BC"});
  const auto solve = [&](Units time, Units distance, double added) {
    const Ref<GPRZRouteSolver> route = ScriptRoute(time, distance);
    Check(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
    Check(route->Load(kBarriers, AddedTime("AB", added), nullptr, false, kNoRowLimit));
    return Solve(*route);
  };
  // From the middle of AD to that of BC is two minutes by AB, where 0.75 minutes more still beat three by D and E.
  const Ref<GPRZRouteSolverResult> metric = solve(Units::kMinutes, Units::kKilometers, 0.75);
  const Ref<GPRZRouteSolverResult> imperial = solve(Units::kHours, Units::kMiles, 0.75 / 60);
  EXPECT_DOUBLE_EQ(Value(*metric, kRoutes, L"Total_Minutes"), 2.75);
  EXPECT_DOUBLE_EQ(Value(*imperial, kRoutes, L"Total_Hours"), 2.75 / 60);
  EXPECT_DOUBLE_EQ(Value(*imperial, kRoutes, L"Total_Minutes"), 2.75);
  EXPECT_DOUBLE_EQ(Value(*imperial, kRoutes, L"Total_Miles"), Value(*metric, kRoutes, L"Total_Kilometers") / 1.609344);
  EXPECT_EQ(Get(metric, &IGPRZResultOutputs::get_Count, static_cast<int32_t>(RouteOutput::kPointBarriers)), 1);
}

}  // namespace
}  // namespace kovu::test
