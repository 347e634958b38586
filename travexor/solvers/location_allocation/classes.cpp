/*
 * Lists the location-allocation solver as a class that can be created, under the solver category.
 */
#include "travexor/solvers/location_allocation/classes.h"

#include "travexor/interfaces/class_ids/categories.h"
#include "travexor/solvers/location_allocation/location_allocation_solver.h"

namespace kovu {

std::vector<ClassEntry> LocationAllocationSolverClasses() {
  return {Creatable<RZLocationAllocationSolver>({CATID_Solver})};
}

}  // namespace kovu
