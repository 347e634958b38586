#pragma once

#include "travexor/solvers/od_matrix/matrix_job.h"

namespace kovu::od {

/// Gives the job a new matrix by the search engine, and writes the lines if they are wanted.
void SolveRuntime(MatrixJob& job);

}  // namespace kovu::od
