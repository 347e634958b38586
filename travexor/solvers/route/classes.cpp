/*
 * Lists the classes the route solver offers for creation: the solver, under the solver category,
 * and a string comparator without one.
 */
#include "travexor/solvers/route/classes.h"

#include "travexor/interfaces/class_ids/categories.h"
#include "travexor/solvers/route/route_solver.h"
#include "travexor/solvers/route/stops/space_string_comparator.h"

namespace kovu {

std::vector<ClassEntry> RouteSolverClasses() {
  return {Creatable<RZRouteSolver>({CATID_Solver}), Creatable<SpaceStringComparator>()};
}

}  // namespace kovu
