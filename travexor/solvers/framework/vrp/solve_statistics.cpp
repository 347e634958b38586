#include "travexor/solvers/framework/vrp/solve_statistics.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <vector>

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/workspace.h"
#include "travexor/base/settings_keys.h"
#include "travexor/interfaces/context.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/solve/solve_report.h"

namespace kovu {
namespace {

inline constexpr int32_t kDiagnosticsCode = 30211;

std::wstring Fixed(double seconds) { return fmt::format(L"{:.6f}", seconds); }

struct Seconds {
  double solve;
  double od;
  double insertion;
  double improvement;
  double input_output;
};

/// The fleet's own times stand in for those that the solver base measures of its searches, which the internal solves
/// did and report themselves, so that each key is there once.
void ReportMetrics(SolveSession& session, const FleetSolveStatistics& statistics, const Seconds& seconds,
                   const FleetSolver& solver, const VRP::Engine& engine) {
  // Read aside, since the switch itself is not among the settings that a solve reports.
  if (!SolverTuning(session.definition())
           .GetSolverSettingBool(settings_key::kTravexor, L"ReturnPerformanceMetrics", false)) {
    return;
  }
  const SolveMetrics& metrics = session.metrics();
  const std::wstring_view caller = session.solver().caller_text();
  DiagnosticsRecord record = WriteSolveDiagnostics(solver.component, caller);
  record.AddRecord(L"SolverOverrides", session.tuning().overrides_used());
  record.AddRecord(L"RegistrySettings", session.tuning().settings_used());
  record.AddTime(L"StartTime", metrics.start_time);
  record.AddTime(L"EndTime", std::time(nullptr));
  record.AddValue(L"ElapsedTimeInSeconds", Fixed(seconds.solve));
  record.AddDouble(L"ODCostMatrixTimeInSeconds", seconds.od);
  record.AddDouble(L"InsertionTimeInSeconds", seconds.insertion);
  record.AddDouble(L"ImprovementTimeInSeconds", seconds.improvement);
  record.AddDouble(L"InputOutputTimeInSeconds", seconds.input_output);
  record.AddDouble(L"LocateContextTimeInSeconds", metrics.locate_context.Seconds());
  if (solver.network_cache_statistics && caller.empty()) AddNetworkPageStatistics(record);
  // The statistics file holds the solve's own figures; the engine and the internal solves go to the message only.
  WriteStatsFile(session, seconds.od);
  DiagnosticsRecord engine_record;
  engine_record.AddString(L"Name", engine.name());
  engine_record.AddString(L"Version", engine.version());
  record.AddRecord(L"Engine", engine_record);
  if (!statistics.od_metrics.empty()) record.AddValue(L"InternalODPerformanceMetrics", statistics.od_metrics);
  if (!statistics.route_metrics.empty()) record.AddValue(L"InternalRoutePerformanceMetrics", statistics.route_metrics);
  kovu::ReportMetrics(session, record);
}

void ReportDiagnostics(SolveSession& session, const FleetSolveStatistics& statistics, const Seconds& seconds,
                       const VRP::Solution& solution, std::wstring_view component) {
  const VRP::Solution_summary summary = solution.summary();
  DiagnosticsRecord record;
  record.AddString(L"Component", component);
  record.AddInt(L"InputOrderCount", statistics.order_count);
  record.AddInt(L"InputRouteCount", statistics.route_count);
  record.AddDouble(L"TotalCost", summary.total_cost);
  record.AddDouble(L"ObjectiveValue", summary.objective_value);
  record.AddInt(L"AssignedOrderCount", summary.assigned_order_count);
  record.AddInt(L"UsedRouteCount", summary.used_route_count);
  record.AddDouble(L"TotalDistance", summary.total_distance);
  record.AddDouble(L"TotalTime", summary.total_time);
  record.AddDouble(L"TotalTravelTime", summary.total_travel_time);
  record.AddDouble(L"TotalViolationTime", summary.total_violation_time);
  record.AddDouble(L"TotalWaitTime", summary.total_wait_time);
  record.AddDouble(L"ElapsedTimeInSeconds", seconds.solve);
  record.AddDouble(L"ODCostMatrixTimeInSeconds", seconds.od);
  record.AddDouble(L"InsertionTimeInSeconds", seconds.insertion);
  record.AddValue(L"ImprovementTimeInSeconds", Fixed(seconds.improvement));
  record.AddDouble(L"InputOutputTimeInSeconds", seconds.input_output);
  record.AddLines(solution.diagnostics());
  session.messages().Add(Severity::kInformative, kDiagnosticsCode, record.ToStringWithHeader());
}

/// The folder's text is followed by the file's as they stand, without a separator, as the settings have it.
void AppendLogLine(const FleetSolveStatistics& statistics, const Seconds& seconds, const VRP::Solution& solution,
                   std::wstring_view settings_key) {
  const std::wstring file = GetRegString(settings_key, L"VrpLogFile");
  if (file.empty()) return;
  const std::wstring path = GetRegString(settings_key, L"VrpLogFolder") + file;
  // Appended in place: a database's file would be damaged, and the log is then not written, as where it cannot be. A
  // file of other names too, as a hard link gives it, is first made one of this name alone.
  if (!ReadyToAppend(ToPath(path))) return;
  std::ofstream log(ToUtf8(path), std::ios::app);
  if (!log) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[64];
  std::strftime(when, sizeof when, "%c", &local);
  log << fmt::format(
      "{}  Orders {}  Routes {}  TotalCost {:.3f}  TotalSolveTime {:.3f}  ODTime {:.3f}  InsertTime {:.3f}  "
      "ImproveTime {:.3f}  Input/OutputTime {:.3f}\n",
      when, statistics.order_count, statistics.route_count, solution.summary().total_cost, seconds.solve, seconds.od,
      seconds.insertion, seconds.improvement, seconds.input_output);
}

}  // namespace

void WriteFleetSolveStatistics(SolveSession& session, const FleetSolveStatistics& statistics, const FleetSolver& solver,
                               const VRP::Engine& engine, const VRP::Solution& solution) {
  try {
    const int32_t level = session.tuning().GetSolverSettingInt(solver.settings_key, L"VrpDiagnosticLevel", 0);
    Seconds seconds{.solve = session.metrics().total.Seconds(),
                    .od = statistics.od_seconds,
                    .insertion = statistics.insertion.Seconds(),
                    .improvement = statistics.improvement.Seconds()};
    seconds.input_output = seconds.solve - (seconds.od + seconds.insertion + seconds.improvement);
    if (!statistics.od_message.empty()) session.messages().Add(Severity::kInformative, 0, statistics.od_message);
    ReportMetrics(session, statistics, seconds, solver, engine);
    if (level >= 1) ReportDiagnostics(session, statistics, seconds, solution, solver.component);
    if (level >= 3) AppendLogLine(statistics, seconds, solution, solver.settings_key);
  } catch (const HrException&) {
    // What a solve says of itself never changes its outcome.
  }
}

}  // namespace kovu
