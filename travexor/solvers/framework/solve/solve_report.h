#pragma once

#include <optional>
#include <string_view>

#include "travexor/base/diagnostics_record.h"
#include "travexor/routeindex/route_index_check.h"

// The performance metrics and the statistics file of a solve.

namespace kovu {

class SolveSession;
struct SolverDefinition;

inline constexpr int32_t kPerformanceMetricsCode = 30210;

/// Starts a record with who solved, and where.
DiagnosticsRecord WriteSolveDiagnostics(std::wstring_view component, std::wstring_view caller);

/// The counts of the network's cache pages, all 0, as a network is mapped rather than paged in.
void AddNetworkPageStatistics(DiagnosticsRecord& record);

/// Nothing for an empty type.
void WriteGeneratedHierarchyODType(DiagnosticsRecord& record, std::wstring_view type);

/// Who solved, with what settings, when, and how long the solve and the locating of its inputs took. Nothing unless
/// the setting "ReturnPerformanceMetrics" asks for them.
std::optional<DiagnosticsRecord> CollectSolveTimes(SolveSession& session);
/// The metrics that all solvers report, those of the path that was taken included. Nothing unless the setting
/// "ReturnPerformanceMetrics" asks for them. A solver kind adds its own and passes the record to ReportMetrics.
std::optional<DiagnosticsRecord> CollectMetrics(SolveSession& session);
void ReportMetrics(SolveSession& session, const DiagnosticsRecord& record);

/// Writes "stats.txt" into the log folder if the setting "WriteStats" asks for it, and never fails. With the seconds
/// spent on ordering stops, the search counts as that of their cost matrix.
void WriteStatsFile(SolveSession& session, std::optional<double> sequencing_seconds = {});

/// Whether the network's route index fits the solve, and with `explain`, a warning for each reason it does not.
RouteIndex::RouteIndexUse CheckRouteIndexUse(SolveSession& session, bool explain);
/// The solver's travel mode as the route index compares it with its own.
RouteIndex::SolverTravelSettings IndexSettingsOf(const SolverDefinition& definition);

}  // namespace kovu
