#pragma once

#include <string>

#include "travexor/base/stopwatch.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/vrp/engine/engine.h"
#include "travexor/vrp/engine/solution.h"

namespace kovu {

/// What one solve spent its time on, beside what the solver base measures, and what its internal solves said.
struct FleetSolveStatistics {
  double od_seconds = 0;  ///< Of the internal cost matrix.
  Stopwatch insertion;
  Stopwatch improvement;
  std::wstring od_message;  ///< The first plain message of the internal cost matrix solve.
  std::wstring od_metrics;
  std::wstring route_metrics;
  int32_t order_count = 0;
  int32_t route_count = 0;
};

/// Which fleet solver reports: the component its diagnostics name, and the key of its settings.
struct FleetSolver {
  std::wstring_view component;
  std::wstring_view settings_key;
  bool network_cache_statistics = false;  ///< In the performance metrics of a solve that no other solve runs.
};

/// Reports a successful solve: the internal cost matrix's message, the performance metrics when the solve returns
/// them, the summary of the solution at a "VrpDiagnosticLevel" of 1 or more, and at 3 or more a line appended to the
/// log file that "VrpLogFolder" and "VrpLogFile" of the settings file name (never the overrides, since they name a
/// file). Nothing here fails the solve.
void WriteFleetSolveStatistics(SolveSession& session, const FleetSolveStatistics& statistics, const FleetSolver& solver,
                               const VRP::Engine& engine, const VRP::Solution& solution);

}  // namespace kovu
