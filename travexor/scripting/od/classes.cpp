#include "travexor/scripting/od/classes.h"

#include "travexor/scripting/od/od_cost_matrix_result_object.h"
#include "travexor/scripting/od/od_cost_matrix_solver_object.h"
#include "travexor/scripting/od/path_costs.h"

namespace kovu {

std::vector<ClassEntry> ScriptingODClasses() {
  return {Creatable<GPRZPathCosts>(), Creatable<GPRZODCostMatrixSolver>(), Creatable<GPRZODCostMatrixSolverResult>()};
}

}  // namespace kovu
