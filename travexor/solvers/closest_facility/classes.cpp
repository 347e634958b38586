/*
 * Offers the closest-facility solver as a creatable class, listed in the solver category.
 */
#include "travexor/solvers/closest_facility/classes.h"

#include "travexor/interfaces/class_ids/categories.h"
#include "travexor/solvers/closest_facility/closest_facility_solver.h"

namespace kovu {

std::vector<ClassEntry> ClosestFacilitySolverClasses() { return {Creatable<RZClosestFacilitySolver>({CATID_Solver})}; }

}  // namespace kovu
