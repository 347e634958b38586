#pragma once

#include "travexor/solvers/od_matrix/matrix_job.h"

namespace kovu::od {

/// Gives the job a matrix that has all its locations. That is `previous`, which may be null, if it was made for the
/// same analysis and attributes. In an update it keeps its costs, and the records that it knows move to the front.
void TakeOrCreateMatrix(MatrixJob& job, RZODCostMatrixResult* previous);

}  // namespace kovu::od
