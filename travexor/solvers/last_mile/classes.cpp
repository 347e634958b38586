/*
 * Supplies the class entry that makes the last-mile solver creatable, listed under the category
 * CATID_Solver.
 */
#include "travexor/solvers/last_mile/classes.h"

#include "travexor/interfaces/class_ids/categories.h"
#include "travexor/solvers/last_mile/last_mile_solver.h"

namespace kovu {

std::vector<ClassEntry> LastMileDeliverySolverClasses() {
  return {Creatable<RZLastMileDeliverySolver>({CATID_Solver})};
}

}  // namespace kovu
