/*
 * Runs solver objects against a network whose travel modes have been removed. An object
 * initialized with an analysis context accepts that state and keeps a null travel mode, so the
 * error surfaces later, from Solve or Load. An object initialized with the network alone is
 * refused at once, with the same description but another error code.
 */
#include <gmock/gmock.h>

#include <functional>

#include "tests/support/solving/analysis.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/scripting/closest_facility/closest_facility_solver_object.h"
#include "travexor/scripting/last_mile/last_mile_solver_object.h"
#include "travexor/scripting/location_allocation/location_allocation_solver_object.h"
#include "travexor/scripting/od/od_cost_matrix_solver_object.h"
#include "travexor/scripting/route/route_solver_object.h"
#include "travexor/scripting/service_area/service_area_solver_object.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_solver_object.h"

namespace kovu::test {
namespace {

/// A network that has no travel modes, which only a context handed in by the script can bring to a solver object.
const TestNetwork& ModelessTown() {
  // Built on the first call and then shared by the tests, which hold it by const reference.
  static const TestNetwork town = Streets(R"(
      A---B---C
      |   |   |
      D---E---F)")
                                      .Adapt([](NetworkSchema& schema, Workspace&) {
                                        schema.travel_modes.clear();
                                        // The default goes together with the list, or it would
                                        // still name a mode that is gone.
                                        schema.default_travel_mode.clear();
                                      })
                                      .Build();
  return town;
}

// One kind of analysis: `solver` creates the solver inside the context, and `make` the script
// object that is initialized with that context, so the two must be of the same kind.
struct ModelessCase {
  const char* name;
  Guid solver;
  std::function<Ref<GPRZSolverBase>()> make;
  /// Sets what makes the solve convert a value to the travel mode's units, when the analysis has one.
  std::function<HRESULT(GPRZSolverBase&)> set_cutoff;
};

// Returns the base reference, so that every solver object class fits the one signature of
// `ModelessCase::make`.
template <class Object>
Ref<GPRZSolverBase> MakeObject() {
  return Make<Object>();
}

TEST(SolverObjectWithoutTravelMode, RefusesToSolveNamingWhatIsMissing) {
  // Each `set_cutoff` casts to the class that `make` creates in the same row; a mismatch would
  // throw std::bad_cast.
  const ModelessCase cases[] = {
      {"OD cost matrix", CLSID_RZODCostMatrixSolver, MakeObject<GPRZODCostMatrixSolver>,
       [](GPRZSolverBase& od) { return dynamic_cast<GPRZODCostMatrixSolver&>(od).put_DefaultCutoff(10.0); }},
      {"location-allocation", CLSID_RZLocationAllocationSolver, MakeObject<GPRZLocationAllocationSolver>,
       [](GPRZSolverBase& la) {
         return dynamic_cast<GPRZLocationAllocationSolver&>(la).put_DefaultMeasurementCutoff(10.0);
       }},
      {"closest facility", CLSID_RZClosestFacilitySolver, MakeObject<GPRZClosestFacilitySolver>,
       [](GPRZSolverBase& cf) { return dynamic_cast<GPRZClosestFacilitySolver&>(cf).put_DefaultCutoff(10.0); }},
      {"service area", CLSID_RZServiceAreaSolver, MakeObject<GPRZServiceAreaSolver>, nullptr},
      {"route", CLSID_RZRouteSolver, MakeObject<GPRZRouteSolver>, nullptr},
      // Its check that the travel mode's impedance is a time comes first.
      {"vehicle routing", CLSID_RZVRPSolver, MakeObject<GPRZVehicleRoutingProblemSolver>, nullptr},
      {"last-mile delivery", CLSID_RZLastMileDeliverySolver, MakeObject<GPRZLastMileDeliverySolver>, nullptr},
  };
  for (const ModelessCase& each : cases) {
    for (const bool with_cutoff : {false, true}) {
      // An empty function tests as false and would throw if called. Seven rows, three of them with
      // a cutoff, give ten solves.
      if (with_cutoff && !each.set_cutoff) continue;
      SCOPED_TRACE(testing::Message() << each.name << (with_cutoff ? " with a cutoff" : ""));
      // Analysis and object are new in each pass, so a cutoff can't carry over into a solve meant
      // to run without one.
      Analysis analysis(ModelessTown().network(), Create<IRZSolver>(each.solver));
      const Ref<GPRZSolverBase> object = each.make();
      ASSERT_OK(object->Initialize(&analysis.context(), nullptr, nullptr));
      EXPECT_EQ(object->travel_mode(), nullptr);
      if (with_cutoff) {
        // The setter has to succeed without a travel mode; only the solve may fail.
        ASSERT_OK(each.set_cutoff(*object));
      }
      Ref<IGPRZSolverResult> result;
      const Outcome solved = OutcomeOf([&] { return object->Solve(&result); });
      // Expected with and without a cutoff alike, so converting the cutoff must not fail first
      // with an error of its own.
      EXPECT_EQ(solved.code, E_UNEXPECTED);
      EXPECT_EQ(solved.description, "Network has no travel modes.");
    }
  }
}

// Loading maps the input's fields to those of the travel mode's attributes.
TEST(SolverObjectWithoutTravelMode, RefusesToLoadNamingWhatIsMissing) {
  Analysis analysis(ModelessTown().network(), Create<IRZSolver>(CLSID_RZODCostMatrixSolver));
  const Ref<GPRZODCostMatrixSolver> od = Make<GPRZODCostMatrixSolver>();
  ASSERT_OK(od->Initialize(&analysis.context(), nullptr, nullptr));
  const auto origins = static_cast<int32_t>(ODCostMatrixInput::kOrigins);
  // The test puts no origins into the table beforehand, so the refusal doesn't depend on a row
  // being read.
  const Outcome loaded =
      OutcomeOf([&] { return od->Load(origins, analysis.table(L"Origins").get(), nullptr, false, 10); });
  EXPECT_EQ(loaded.code, E_UNEXPECTED);
  EXPECT_EQ(loaded.description, "Network has no travel modes.");
}

TEST(SolverObjectWithoutTravelMode, StillNeedsTheNetworkToHaveOneWithoutAContext) {
  const Ref<GPRZODCostMatrixSolver> od = Make<GPRZODCostMatrixSolver>();
  const Outcome made = OutcomeOf([&] { return od->Initialize(ModelessTown().network(), nullptr, nullptr); });
  // E_FAIL here, where Solve and Load give E_UNEXPECTED: the text alone doesn't tell the two cases
  // apart.
  EXPECT_EQ(made.code, E_FAIL);
  EXPECT_EQ(made.description, "Network has no travel modes.");
}

}  // namespace
}  // namespace kovu::test
