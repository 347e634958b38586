/*
 * Gathers the times, counts and settings of a solve into a diagnostics record or a text file, and
 * puts the solver's settings into the form that the route index check takes. CollectSolveTimes
 * starts the record, CollectMetrics adds to it, and ReportMetrics posts it as a message once the
 * caller has added its own entries. WriteStatsFile stands apart and answers to a setting of its
 * own.
 */
#include "travexor/solvers/framework/solve/solve_report.h"

#include <unistd.h>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/store/catalog.h"
#include "travexor/base/walking.h"
#include "travexor/routeindex/route_index_check.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu {
namespace {

std::wstring MachineName() {
  char name[256] = {};
  // One byte less than the buffer is offered, so the zero at the end survives a name that is cut
  // off. If the call fails, the zeroed buffer should read as an empty name.
  gethostname(name, sizeof name - 1);
  return FromUtf8(name);
}

void AddEngineMetrics(DiagnosticsRecord& record, const SolveMetrics& metrics) {
  record.AddDouble(L"GraphSearchTimeInSeconds", metrics.search.Seconds());
  record.AddInt64(L"NetworkAdjacencyQueries", metrics.adjacency_queries);
  record.AddInt64(L"NetworkHierarchySearches", metrics.hierarchy_searches);
  record.AddDouble(L"RouteShapeCreationTimeInSeconds", metrics.write_shapes.Seconds());
  record.AddDouble(L"TraversalResultCreationTimeInSeconds", metrics.write_results.Seconds());
}

}  // namespace

// A graph is mapped rather than paged in, so there is nothing to count. Readers of the metrics expect the keys.
void AddNetworkPageStatistics(DiagnosticsRecord& record) {
  DiagnosticsRecord pages;
  for (const auto key :
       {L"NumPagesUsed", L"NumPagesFetched", L"NumPagesEjected", L"NumPagesReloaded", L"NumBytesConsumed"}) {
    pages.AddInt(key, 0);
  }
  pages.AddDouble(L"PageFetchTimeInSeconds", 0);
  record.AddRecord(L"LogicalNetworkBLOBPageStatistics", pages);
}

DiagnosticsRecord WriteSolveDiagnostics(std::wstring_view component, std::wstring_view caller) {
  DiagnosticsRecord record;
  record.AddString(L"Component", component);
  // Without a caller the key is left out rather than written empty.
  if (!caller.empty()) record.AddString(L"Caller", caller);
  record.AddString(L"Machine", MachineName());
  record.AddInt(L"Process", getpid());
  return record;
}

void WriteGeneratedHierarchyODType(DiagnosticsRecord& record, std::wstring_view type) {
  if (!type.empty()) record.AddString(L"GeneratedHierarchyODType", type);
}

std::optional<DiagnosticsRecord> CollectSolveTimes(SolveSession& session) {
  // Read aside, since the switch itself is not among the settings that a solve reports.
  if (!SolverTuning(session.definition())
           .GetSolverSettingBool(settings_key::kTravexor, L"ReturnPerformanceMetrics", false)) {
    return std::nullopt;
  }
  const RZSolver& solver = session.solver();
  const SolveMetrics& metrics = session.metrics();
  DiagnosticsRecord record = WriteSolveDiagnostics(solver.GetClassName(), solver.caller_text());
  record.AddRecord(L"SolverOverrides", session.tuning().overrides_used());
  record.AddRecord(L"RegistrySettings", session.tuning().settings_used());
  record.AddTime(L"StartTime", metrics.start_time);
  // This is the moment at which the record is made. The elapsed time below comes from a stopwatch
  // around the solver kind's part, so it need not equal the span between the two clock times.
  record.AddTime(L"EndTime", std::time(nullptr));
  record.AddDouble(L"ElapsedTimeInSeconds", metrics.total.Seconds());
  record.AddDouble(L"LocateContextTimeInSeconds", metrics.locate_context.Seconds());
  return record;
}

std::optional<DiagnosticsRecord> CollectMetrics(SolveSession& session) {
  std::optional<DiagnosticsRecord> times = CollectSolveTimes(session);
  if (!times) return std::nullopt;
  // A reference into the optional, so that returning `times` hands over the entries added here.
  DiagnosticsRecord& record = *times;
  const RZSolver& solver = session.solver();
  const SolveMetrics& metrics = session.metrics();
  // With the hierarchy switched off the answer is -1, even if the metrics hold a level such as 2.
  record.AddInt(L"EffectiveTopHierarchyLevel", solver.definition().hierarchy.use ? metrics.top_hierarchy_level : -1);
  // A record gets the engine's entries or the page statistics, not both. A solve without the
  // runtime that names a caller gets neither.
  if (session.UseRuntime()) {
    AddEngineMetrics(record, metrics);
  } else if (solver.caller_text().empty()) {
    AddNetworkPageStatistics(record);
  }
  // The key appears only if the index answered a search, so its absence means 0.
  if (metrics.index_searches > 0) record.AddInt64(L"RouteIndexSearches", metrics.index_searches);
  return times;
}

void ReportMetrics(SolveSession& session, const DiagnosticsRecord& record) {
  session.messages().Add(Severity::kInformative, kPerformanceMetricsCode, record.ToString());
}

void WriteStatsFile(SolveSession& session, std::optional<double> sequencing_seconds) {
  if (GetRegInt(settings_key::kTravexor, L"WriteStats", 0) == 0) return;
  std::wstring text;
  // Each line is a label and the seconds with six decimals: 1.5 seconds of total time give "Total
  // Time 1.500000".
  const auto write = [&](std::wstring_view label, double seconds) { text += Format(L"{} {:.6f}\n", label, seconds); };

  const SolveMetrics& metrics = session.metrics();
  write(L"Locate AlgoFlags Time", metrics.validate_locations.Seconds());
  text += Format(L"Number of forward star queries {}\n", metrics.adjacency_queries);
  // The test is whether a value was passed, not whether it is above 0. Sequencing that took 0
  // seconds still renames this line and adds the next one.
  write(sequencing_seconds ? L"ODMatrix computation time" : L"Algo Time", metrics.search.Seconds());
  if (sequencing_seconds) write(L"Finding best sequence Time", *sequencing_seconds);
  write(L"Write Results Time", metrics.write_results.Seconds());
  write(L"Write Shape Time", metrics.write_shapes.Seconds());
  write(L"Total Time", metrics.total.Seconds());
  try {
    // The file takes the place of the one that its name links to, and a database's would lose all that it holds.
    const std::filesystem::path path =
        LogFilePath(GetRegString(settings_key::kTravexor, L"LogFolder", L""), L"stats.txt");
    // Must come before the write, which would already have replaced the file.
    RefuseDatabaseFileAsOutput(PathText(path), path);
    WriteFile(path, ToUtf8(text));
  } catch (const HrException& error) {
    session.messages().AddWarning(L"The statistics file was not written. " + error.GetErrorDescription());
  }
}

namespace {

// Keeps a list that was not given (nothing) apart from a list that is empty (no names), a
// difference that the settings pass on to the index check.
std::optional<std::vector<std::wstring>> NamesOf(const Ref<StringArray>& names) {
  if (!names) return std::nullopt;
  return names->Items();
}

}  // namespace

// Open, by way of CheckRouteIndexUse, and CheckRouteIndexCompatibility both build their settings
// here, so the two compare the same travel mode with the index.
RouteIndex::SolverTravelSettings IndexSettingsOf(const SolverDefinition& definition) {
  RouteIndex::SolverTravelSettings settings;
  settings.impedance = definition.impedance;
  settings.accumulated = NamesOf(definition.accumulate_names);
  settings.restrictions = NamesOf(definition.restriction_names);
  settings.u_turns = definition.u_turns;
  if (definition.parameter_values) settings.parameters = ParameterValuesOf(definition.parameter_values);
  return settings;
}

RouteIndex::RouteIndexUse CheckRouteIndexUse(SolveSession& session, bool explain) {
  RouteIndex::RouteIndexUse use =
      RouteIndex::CheckRouteIndexUsable(session.network(), IndexSettingsOf(session.definition()), explain);
  // The reasons are posted here, so a caller that gets the result back need not repeat its
  // messages.
  for (const std::wstring& message : use.messages) session.Warn(solver_error::kRouteIndexNotUsed, message);
  return use;
}

}  // namespace kovu
