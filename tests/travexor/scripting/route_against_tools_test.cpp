#include "tests/travexor/scripting/scripting_project.h"
#include "travexor/scripting/route/route_result_object.h"
#include "travexor/scripting/route/route_solver_object.h"

namespace kovu::test {
namespace {

using testing::ElementsAre;

constexpr int32_t kStops = static_cast<int32_t>(RouteInput::kStops);
constexpr int32_t kBarriers = static_cast<int32_t>(RouteInput::kBarriers);
constexpr int32_t kRoutes = static_cast<int32_t>(RouteOutput::kRoutes);
constexpr int32_t kStopsOut = static_cast<int32_t>(RouteOutput::kStops);

class RouteAgainstTools : public ScriptingProject {};

TEST_F(RouteAgainstTools, GivesTheRowsOfTheLayerTools) {
  const std::wstring places = Places(L"Places", {"AB", "EF", "DE"});
  MakeLayer(L"MakeRouteAnalysisLayer");
  AddLocations(L"Stops", places);
  SolveLayer();

  const Ref<GPRZRouteSolver> route = Script<GPRZRouteSolver>();
  ASSERT_OK(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
  const Ref<GPRZRouteSolverResult> result = Solve<GPRZRouteSolverResult>(*route);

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
    const Ref<GPRZRouteSolver> route = Script<GPRZRouteSolver>(time, distance);
    Check(route->Load(kStops, OpenTable(places), nullptr, false, kNoRowLimit));
    Check(route->Load(kBarriers, AddedTime("AB", added), nullptr, false, kNoRowLimit));
    return Solve<GPRZRouteSolverResult>(*route);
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
