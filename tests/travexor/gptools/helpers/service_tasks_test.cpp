/*
 * Checks the lookups that turn a solver kind into its service task and helper service, and the
 * check of a layer's row counts against the caps of its service. The lookup tests need no data:
 * they walk a literal table and the list of routing service kinds. The cap tests have the fixture
 * make a layer on a network description that carries the caps as JSON, fill its sublayers with
 * rows and look at the message that comes back. An empty result there means that no cap stands in
 * the way.
 */
#include "travexor/gptools/helpers/service_tasks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/cartography/map.h"
#include "platform/framework/files.h"
#include "platform/geometry/geometry.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/streets.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/layer_factory.h"

namespace kovu {
namespace {

TEST(ServiceTasks, EachKindHasItsTaskAndHelperService) {
  const struct {
    SolverKind kind;
    std::wstring_view task;
    std::wstring_view helper;
  } kinds[] = {
      {SolverKind::kRoute, L"FindRoutes", L"asyncRoute"},
      {SolverKind::kServiceArea, L"GenerateServiceAreas", L"asyncServiceArea"},
      {SolverKind::kClosestFacility, L"FindClosestFacilities", L"asyncClosestFacility"},
      {SolverKind::kODCostMatrix, L"GenerateOriginDestinationCostMatrix", L"asyncODCostMatrix"},
      {SolverKind::kLocationAllocation, L"SolveLocationAllocation", L"asyncLocationAllocation"},
      {SolverKind::kVRP, L"", L"asyncVRP"},
      {SolverKind::kLastMileDelivery, L"", L"asyncFleetRouting"},
      {SolverKind::kUnknown, L"", L""},
  };
  for (const auto& row : kinds) {
    EXPECT_EQ(GetServiceTaskName(row.kind), row.task);
    EXPECT_EQ(GetAsyncHelperServiceName(row.kind), row.helper);
  }
  // Seven is the eight rows above less kUnknown, so a kind added to the list fails here until it
  // is counted.
  EXPECT_EQ(RoutingServiceKinds().size(), 7u);
}

TEST(ServiceTasks, AFleetRunsAJobOfItsOwnAndDirectionsLieAmongTheOutputsOfAJob) {
  for (const SolverKind kind : RoutingServiceKinds()) {
    SCOPED_TRACE(static_cast<int>(kind));
    const RoutingServiceKind& service = RoutingServiceKindOf(kind);
    // With the next line this demands exactly one of the two names for a kind: a fleet has only
    // the job task, the others only the plain task.
    EXPECT_EQ(service.task.empty(), IsFleetKind(kind));
    EXPECT_EQ(service.job_task.empty(), !IsFleetKind(kind));
    if (!service.WritesDirections()) continue;
    EXPECT_FALSE(service.route_data_class.empty()) << "directions come in the route data of older services";
    // The bound is strict because a position counts from zero: with 4 outputs, 3 is the last that
    // passes.
    EXPECT_LT(service.direction_points_output, service.outputs_with_directions);
    EXPECT_LT(service.direction_lines_output, service.outputs_with_directions);
    EXPECT_FALSE(service.direction_keys.empty());
    for (const ServiceDirectionKey& key : service.direction_keys)
      EXPECT_LT(key.output, service.outputs_with_directions);
  }
  // An unknown kind gets an entry marked kNone and not one that echoes the kind asked for, so a
  // caller can tell a miss by it.
  EXPECT_EQ(RoutingServiceKindOf(SolverKind::kUnknown).kind, SolverKind::kNone);
}

/// A layer of a kind on a routing service, whose network the portal described with the given caps.
class ServiceLimitsTest : public testing::Test {
 protected:
  // The solver first makes a context on the service description, and that one is the pattern for
  // the context in the workspace, from which the layer is made. The limits are set on the
  // description alone, so they must come through both contexts for CheckServiceLimits to find
  // them.
  Ref<AnalysisMapLayer> LayerOnService(const Guid& solver_class, std::wstring_view limits) {
    const auto service = Make<ServiceNetworkDescription>();
    service->CopyFromNetworkDataset(*town_->Describe());
    service->service_limits = Json::Parse(limits);
    const auto solver = Create<IRZSolver>(solver_class);
    const Ref<IRZContext> pattern = Get(solver, &IRZSolver::CreateContext, service.get(), L"L");
    const Ref<IRZContext> context = CreateSolverContext(*solver, *data_, *pattern, L"L");
    return CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, L"L", {}, *map_), *context, *map_);
  }

  // Rows are appended, so repeated calls add up. They may share one point, since only their number
  // matters to the caps.
  static void AddRows(AnalysisMapLayer& layer, std::wstring_view class_name, int count) {
    const Ref<Table> table = layer.FindClassTable(class_name);
    for (int i = 0; i < count; ++i) table->Insert({{L"Shape", MakePoint({0, 0})}});
  }

  const test::TestNetwork town_ = test::Streets("A---B").Build();
  // Declared before the workspace, which needs its path. Members go in reverse order, so the
  // workspace is let go before the folder.
  const TemporaryFolder folder_;
  const Ref<Workspace> data_ = CreateWorkspace(PathText(folder_.path() / "layers.lms"));
  const Ref<carto::Map> map_ = Make<carto::Map>();
};

TEST_F(ServiceLimitsTest, ACountAboveTheCapIsAnErrorThatNamesTheSublayer) {
  const Ref<AnalysisMapLayer> route = LayerOnService(CLSID_RZRouteSolver, LR"({"maximumStops": 2})");
  AddRows(*route, L"Stops", 2);
  EXPECT_FALSE(CheckServiceLimits(*route)) << "a count equal to the cap passes";
  // This makes 3 stops against a cap of 2, so the "2" looked for in the text is the cap and not
  // the count.
  AddRows(*route, L"Stops", 1);
  const std::optional<GPMessage> exceeded = CheckServiceLimits(*route);
  ASSERT_TRUE(exceeded);
  EXPECT_EQ(exceeded->code, 30096);
  EXPECT_THAT(exceeded->text, testing::HasSubstr(L"Stops"));
  EXPECT_THAT(exceeded->text, testing::HasSubstr(L"2"));
}

TEST_F(ServiceLimitsTest, LimitsAreCheckedInOrderAndOnlyWhenTheyAreWholeNumbers) {
  const Ref<AnalysisMapLayer> facility =
      LayerOnService(CLSID_RZClosestFacilitySolver, LR"({"maximumFacilities": 5, "maximumIncidents": 1})");
  // 3 facilities of 5 pass, so the check has to go on to the next cap, where 2 incidents exceed 1.
  AddRows(*facility, L"Facilities", 3);
  AddRows(*facility, L"Incidents", 2);
  const std::optional<GPMessage> exceeded = CheckServiceLimits(*facility);
  ASSERT_TRUE(exceeded);
  EXPECT_THAT(exceeded->text, testing::HasSubstr(L"Incidents"));

  // A cap written as text, a cap of zero and an absent cap each set no limit. Read as numbers, the
  // first two would be 1 and 0, and the 3 stops would exceed both.
  for (const wchar_t* ignored : {LR"({"maximumStops": "1"})", LR"({"maximumStops": 0})", L"{}"}) {
    const Ref<AnalysisMapLayer> route = LayerOnService(CLSID_RZRouteSolver, ignored);
    AddRows(*route, L"Stops", 3);
    EXPECT_FALSE(CheckServiceLimits(*route)) << ignored;
  }
}

}  // namespace
}  // namespace kovu
