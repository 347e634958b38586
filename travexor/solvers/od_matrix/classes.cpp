/*
 * Lists the cost-matrix solver as a class that can be created, under the solver category.
 */
#include "travexor/solvers/od_matrix/classes.h"

#include "travexor/interfaces/class_ids/categories.h"
#include "travexor/solvers/od_matrix/od_cost_matrix_solver.h"

namespace kovu {

std::vector<ClassEntry> ODCostMatrixSolverClasses() { return {Creatable<RZODCostMatrixSolver>({CATID_Solver})}; }

}  // namespace kovu
