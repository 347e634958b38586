/*
 * Lists the vehicle routing solver and its result as creatable classes, the solver alone under the
 * solver category.
 */
#include "travexor/solvers/vehicle_routing/classes.h"

#include "travexor/interfaces/class_ids/categories.h"
#include "travexor/solvers/vehicle_routing/vrp_result.h"
#include "travexor/solvers/vehicle_routing/vrp_solver.h"

namespace kovu {

std::vector<ClassEntry> VehicleRoutingSolverClasses() {
  return {Creatable<RZVRPSolver>({CATID_Solver}), Creatable<RZVRPResult>()};
}

}  // namespace kovu
