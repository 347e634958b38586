#pragma once

#include "travexor/solvers/od_matrix/od_inputs.h"

namespace kovu::od {

/// Searches on the path that the solve asks for, and leaves the lines or the matrix in the context; a failure leaves
/// neither.
void SolveContext(SolveSession& session, const ODCostMatrixSettings& settings, Inputs inputs);

}  // namespace kovu::od
