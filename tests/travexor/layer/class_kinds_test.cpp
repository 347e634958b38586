/*
 * Checks the lookup tables behind class kinds and solver kinds, and the helpers that turn parallel
 * arrays into values by class kind. A class name is looked up together with its solver kind, since
 * one name stands for different kinds under different solvers. The solver tests create real
 * solvers from the class registry and compare what their interfaces answer with the static traits,
 * so a new solver has to agree with both.
 */
#include "travexor/layer/class_kinds.h"
#include "travexor/interfaces/class_ids/categories.h"

#include "platform/com/class_registry.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/layer/sublayer_arrays.h"
#include "travexor/solvers/framework/solver.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;

TEST(ClassKinds, AreFoundByNameWithinTheirSolverKind) {
  // Each case holds solver kind, name and expected class kind. Case does not matter ("barriers"
  // gives 1), but the whole name does ("Stop" gives 0), and a name that the solver lacks also
  // gives 0. "Facilities" is 6 under solver kind 4 and 9 under 5.
  const std::tuple<int, const wchar_t*, int> cases[] = {
      {1, L"barriers", 1},   {2, L"Stops", 0},       {3, L"Stop", 0},   {3, L"Routes", 5},  {4, L"Facilities", 6},
      {5, L"Facilities", 9}, {7, L"facilities", 15}, {8, L"Zones", 28}, {9, L"Breaks", 21}, {9, L"Routes", 20}};
  for (const auto& [solver, name, kind] : cases)
    EXPECT_EQ(GetClassKind(SolverKind{solver}, name), ClassKind{kind}) << name;
  EXPECT_EQ(GetClassKindName(ClassKind{29}), L"");
  EXPECT_EQ(GetClassDisplayName(L"PolylineBarriers"), L"Line Barriers");
  EXPECT_EQ(GetClassDisplayName(L"routes"), L"");
}

TEST(SolverKinds, EverySolverSaysTheKindThatItsInterfaceTellsAndRoutesAsItsRowDraws) {
  const std::vector<Guid> solvers = ClassesInCategory(CATID_Solver);
  // An empty category would let the loop pass without checking a solver.
  ASSERT_GE(solvers.size(), 4u);
  for (const Guid& id : solvers) {
    const Ref<IUnknown> solver = Create<IUnknown>(id);
    const Ref<IRZSolverKind> own = Require<IRZSolverKind>(solver);
    const SolverKind kind = Get(own, &IRZSolverKind::get_Kind);
    SCOPED_TRACE(static_cast<int>(kind));
    EXPECT_EQ(kind, GetSolverKind(solver.get()));
    const RouteFamily routes = Get(own, &IRZSolverKind::get_RouteFamily);
    EXPECT_EQ(IsFleetKind(kind), routes == RouteFamily::kFleet);
    EXPECT_EQ(GetSolverKindTraits(kind).sequenced, routes == RouteFamily::kStopSequence || IsFleetKind(kind));
    EXPECT_LE(kind, kLastSolverKind);
    // A layer's directions describe routes that the solver makes, in settings of its own.
    if (GetSolverKindTraits(kind).layer_directions != LayerDirections::kNone) {
      EXPECT_NE(routes, RouteFamily::kNone);
      EXPECT_TRUE(GetSolverKindTraits(kind).directions_settings);
    }
  }
}

TEST(SolverKinds, RouteAndLocationAllocationLendTheirTimeOfDayToTheSolversTheyOwn) {
  const std::pair<Guid, bool> owners[] = {{CLSID_RZRouteSolver, true},
                                          {CLSID_RZLocationAllocationSolver, true},
                                          {CLSID_RZClosestFacilitySolver, false},
                                          {CLSID_RZODCostMatrixSolver, false}};
  for (const auto& [owner_id, lends] : owners) {
    const Ref<RZSolver> owner = Create<RZSolver>(owner_id);
    const Ref<IRZTimeAwareSolverSettings> time = Require<IRZTimeAwareSolverSettings>(owner);
    const Ref<RZSolver> owned = Create<RZSolver>(CLSID_RZODCostMatrixSolver);
    owned->SetOwner(owner.get());
    Check(time->put_TimeOfDayUsage(TimeOfDayUsage::kNotUsed));
    // Even an owner that lends its time gives none while its usage is kNotUsed.
    EXPECT_FALSE(owned->GetOwnerStartTime());
    Check(time->put_TimeOfDay(45000.25));
    Check(time->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
    const auto start = owned->GetOwnerStartTime();
    ASSERT_EQ(start.has_value(), lends) << Get(owner, &IRZSolver::get_Name);
    if (start) {
      EXPECT_EQ(start->value, 45000.25);
    }
  }
}

TEST(SublayerArrays, FollowTheListOfKinds) {
  using enum ClassKind;
  const auto values = UnpackSublayerArray<int>({kStops, kBarriers, kRoutes}, {40, 10, 50});
  // A kind without a value, here kOrders, is packed as 0, and the order follows the requested
  // list, not the unpacked one. The value of kBarriers is left out without an error.
  EXPECT_THAT(PackSublayerObjects(values, {kRoutes, kOrders, kStops}).value(), ElementsAre(50, 0, 40));
  EXPECT_FALSE(PackSublayerObjects(values, {kRoutes}));
  // Two values for one kind cannot be paired, so the result is empty.
  EXPECT_TRUE(UnpackSublayerArray<int>({kStops}, {1, 2}).empty());
}

}  // namespace
}  // namespace kovu
