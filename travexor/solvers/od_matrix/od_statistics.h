#pragma once

#include "travexor/solvers/od_matrix/matrix_job.h"

namespace kovu::od {

/// Adds the performance metrics to the messages and a line to the log file, each if the settings ask for it.
void WriteStats(const MatrixJob& job);

}  // namespace kovu::od
