#pragma once

#include <functional>
#include <span>

#include "travexor/solvers/framework/solve/engine_solve.h"
#include "travexor/solvers/od_matrix/matrix_job.h"
#include "travexor/solvers/od_matrix/runtime/search_stages.h"

namespace kovu::od {

/// Told on the calling thread, while other jobs still run, that the rows of so many of the first origins are complete.
using RowsCompleted = std::function<void(size_t origin_count)>;

/// Cuts the stages into jobs, runs these on up to `thread_count` threads and stores what they find in the matrix. The
/// matrix is the same for any number of threads. Of several failures, that of the earliest job is thrown.
void RunRuntimeODJobs(MatrixJob& job, Solve_base& engine, std::span<const SearchStage> stages, int32_t thread_count,
                      const RowsCompleted& rows_completed);

}  // namespace kovu::od
