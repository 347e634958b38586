#pragma once

#include "travexor/solvers/od_matrix/matrix_job.h"

namespace kovu::od {

/// Gives the job its matrix by the classic search, and writes the lines if they are wanted. `previous` is the matrix
/// that the context held, or null; an update searches only the pairs that are new to it.
void SolveClassic(MatrixJob& job, RZODCostMatrixResult* previous);

}  // namespace kovu::od
