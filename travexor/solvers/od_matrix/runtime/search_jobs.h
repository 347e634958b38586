#pragma once

#include <span>

#include "travexor/solvers/framework/solve/engine_solve.h"
#include "travexor/solvers/od_matrix/matrix_job.h"
#include "travexor/solvers/od_matrix/runtime/search_stages.h"

namespace kovu::od {

/// Cuts the stages into jobs, runs these on up to `thread_count` threads and stores what they find in the matrix. The
/// matrix is the same for any number of threads. Of several failures, that of the earliest job is thrown.
void RunRuntimeODJobs(MatrixJob& job, Solve_base& engine, std::span<const SearchStage> stages, int32_t thread_count);

}  // namespace kovu::od
