/*
 * Builds the one-entry class list through which RZODCostMatrixResult can be created.
 */
#include "travexor/search/classes.h"

#include "travexor/search/od_cost_matrix_result.h"

namespace kovu {

std::vector<ClassEntry> SearchClasses() { return {Creatable<RZODCostMatrixResult>()}; }

}  // namespace kovu
