#include "travexor/solvers/service_area/classes.h"

#include "travexor/solvers/service_area/service_area_solver.h"

namespace kovu {

std::vector<ClassEntry> ServiceAreaSolverClasses() { return {Creatable<RZServiceAreaSolver>({CATID_Solver})}; }

}  // namespace kovu
