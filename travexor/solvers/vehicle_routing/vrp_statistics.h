#pragma once

#include <string>

#include "travexor/base/stopwatch.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/vrp/engine/engine.h"
#include "travexor/vrp/engine/solution.h"

namespace kovu::vrp {

/// What one solve spent its time on, beside what the solver base measures, and what its internal solves said.
struct SolveStatistics {
  double od_seconds = 0;  ///< Of the internal cost matrix.
  Stopwatch insertion;
  Stopwatch improvement;
  std::wstring od_message;  ///< The first plain message of the internal cost matrix solve.
  std::wstring od_metrics;
  std::wstring route_metrics;
  int32_t order_count = 0;
  int32_t route_count = 0;
};

/// Reports a successful solve: the internal cost matrix's message, the performance metrics when the solve returns
/// them, the summary of the solution at a "VrpDiagnosticLevel" of 1 or more, and at 3 or more a line appended to the
/// log file that "VrpLogFolder" and "VrpLogFile" of the settings file name. Nothing here fails the solve.
void WriteVRPSolveStatistics(SolveSession& session, const SolveStatistics& statistics, const VRP::Engine& engine,
                             const VRP::Solution& solution);

}  // namespace kovu::vrp
