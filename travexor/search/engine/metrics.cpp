/*
 * Turns the counters and timers of a run into one nested diagnostics record and returns its text.
 * Small helpers build a record for one subject, and MetricsText nests these under fixed keys, with
 * the barrier entries depending on whether barrier queries were counted. The statistics are read
 * and not changed, so the call belongs after the stages have stopped their timers and counters.
 */
#include "travexor/search/engine/metrics.h"

#include "travexor/base/diagnostics_record.h"

namespace kovu::astar {
namespace {

// Counts go in by the order of the braces at the call. A zero is added like any other number, so
// the keys present do not depend on the values.
DiagnosticsRecord Counts(std::initializer_list<std::pair<std::wstring_view, int64_t>> counts) {
  DiagnosticsRecord record;
  for (const auto& [key, count] : counts) record.AddInt64(key, count);
  return record;
}

// The value goes in as the text true or false, not as a number.
void AddFlag(DiagnosticsRecord& record, std::wstring_view key, bool value) {
  record.AddValue(key, value ? L"true" : L"false");
}

// Shared by the barrier, destination and origin stages, so a key added here shows up in the
// records of all three.
DiagnosticsRecord WriteCacheMetrics(const ForwardStarStats& stats) {
  DiagnosticsRecord record;
  AddFlag(record, L"CacheAdjacencyQueries", stats.CacheAdjacencyQueries);
  // The two cache settings are present only when caching was on. A reader of the text has to look
  // at the flag before expecting them.
  if (stats.CacheAdjacencyQueries) {
    record.AddInt(L"EjectCacheCount", stats.EjectCacheCount);
    record.AddInt(L"MaxCacheMemUsageInMB", stats.MaxCacheMemUsageInMB);
  }
  // HasTurnRestrictionCount is a key in this group and in RawCounts, with different numbers. The
  // nested records keep the two apart.
  record.AddRecord(L"Counts", Counts({{L"Total", stats.Count},
                                      {L"DemotedJunctionCount", stats.DemotedJunctionCount},
                                      {L"HasTurnRestrictionCount", stats.HasTurnRestrictionCount},
                                      {L"SetScannedCount", stats.SetScannedCount}}));
  // The keys leave out the Raw of the member names, and DifferentLastFromEdgeCount shows
  // RawDiffLastFromEdgeCount, so a search for a key does not lead to its member.
  record.AddRecord(L"RawCounts", Counts({{L"Total", stats.RawCount},
                                         {L"JunctionOnlyCount", stats.RawJunctionOnlyCount},
                                         {L"JunctionEdgeCount", stats.RawJunctionEdgeCount},
                                         {L"SameLastFromEdgeCount", stats.RawSameLastFromEdgeCount},
                                         {L"DifferentLastFromEdgeCount", stats.RawDiffLastFromEdgeCount},
                                         {L"HasTurnRestrictionCount", stats.RawHasTurnRestrictionCount}}));
  return record;
}

// Adds two groups to the caller's record instead of returning one, so they stand beside the
// stage's own counts. Both kinds of stage statistics are passed here as their common SearchStats.
void AddSearchCounts(DiagnosticsRecord& record, const SearchStats& stats) {
  // In the origin search, Total rises by one for each record taken from the queue. With Total at
  // 1000 and IsScannedJunctionCount at 300, 300 of those records led to a junction that was
  // already closed.
  record.AddRecord(L"LoopCounts", Counts({{L"Total", stats.LoopCount},
                                          {L"IsScannedJunctionCount", stats.IsScannedJunctionCount},
                                          {L"IsScannedEdgeCount", stats.IsScannedEdgeCount}}));
  record.AddRecord(L"RecordCounts", Counts({{L"Total", stats.TotalRecCount},
                                            {L"Min", stats.RecCount.min},
                                            {L"Max", stats.RecCount.max},
                                            {L"MaxMemUsageInMB", stats.RecMemUsageInMB.max}}));
}

// These times overlap and must not be summed. OriginSearch times SearchFromOrigin inside
// FullOriginSearch, and both lie inside TotalTime: 8 seconds of the full search with 6 of the
// inner one leave 2 for seeding and finishing, not 14 in all.
DiagnosticsRecord OriginTimes(const StageTimers& timers) {
  DiagnosticsRecord record;
  record.AddDouble(L"TotalTime", timers.SearchFromOrigins.Seconds());
  record.AddDouble(L"FullOriginSearch", timers.FullOriginSearch.Seconds());
  record.AddDouble(L"SearchFromOrigin", timers.SearchFromOrigin.Seconds());
  record.AddDouble(L"DeriveDestinationSolution", timers.DeriveDestinationSolution.Seconds());
  record.AddDouble(L"DeriveOriginSolution", timers.DeriveOriginSolution.Seconds());
  return record;
}

DiagnosticsRecord DestinationMetrics(const DestSearchStats& stats) {
  DiagnosticsRecord record;
  record.AddRecord(L"DestinationCounts", Counts({{L"Total", stats.DestinationCount},
                                                 {L"CanonicalCount", stats.CanonicalCount},
                                                 {L"FullAscentCount", stats.FullAscentCount},
                                                 {L"CoverExtentCount", stats.CoverExtentCount},
                                                 {L"ExhaustedSearchCount", stats.ExhaustedSearchCount}}));
  // The origin search compares its own level with this value before it starts its regular end
  // tests, so it helps to explain how long those searches ran.
  record.AddInt(L"MinDestSearchHierLevel", stats.MinDestSearchHierLevel);
  record.AddRecord(L"TransitionCounts", Counts({{L"Total", stats.TransitionCount},
                                                {L"HierarchyBoundaryCount", stats.HierBoundaryCount},
                                                {L"HierarchyUnrolledBoundaryCount", stats.HierUnrolledBoundaryCount}}));
  AddSearchCounts(record, stats);
  return record;
}

// FullOriginSearchCount counts searches, not origins. Three origins spread over one edge that is
// open to both sides take 2 searches, and the origin stage adds 3 to DeriveSolnCount.
DiagnosticsRecord OriginMetrics(const OriginSearchStats& stats) {
  DiagnosticsRecord record;
  record.AddRecord(L"OriginCounts", Counts({{L"Total", stats.OriginCount},
                                            {L"FullOriginSearchCount", stats.FullOriginSearchCount},
                                            {L"DeriveSolnCount", stats.DeriveSolnCount}}));
  AddSearchCounts(record, stats);
  return record;
}

}  // namespace

std::wstring MetricsText(const SearchStatistics& statistics, bool can_skip_implicit_turns) {
  const StageTimers& timers = statistics.timers;
  // A count above zero is the sign that barriers were searched. The time and the query record both
  // hang on it, so they appear together or not at all.
  const bool had_barriers = statistics.BarrierFStarStats.Count > 0;
  DiagnosticsRecord record;
  AddFlag(record, L"CanSkipImplicitTurns", can_skip_implicit_turns);
  record.AddDouble(L"SolveTimeInSeconds", timers.Solve.Seconds());
  if (had_barriers) record.AddDouble(L"BarrierSearchTimeInSeconds", timers.BarrierSearch.Seconds());
  record.AddDouble(L"DestinationSearchTimeInSeconds", timers.SearchFromDestinations.Seconds());
  record.AddRecord(L"OriginSearchTimesInSeconds", OriginTimes(timers));
  if (had_barriers) record.AddRecord(L"BarrierAdjacencyQueries", WriteCacheMetrics(statistics.BarrierFStarStats));
  record.AddRecord(L"DestinationSearch", DestinationMetrics(statistics.DestStats));
  record.AddRecord(L"DestinationAdjacencyQueries", WriteCacheMetrics(statistics.DestStats.FStarStats));
  record.AddRecord(L"OriginSearch", OriginMetrics(statistics.OriginStats));
  record.AddRecord(L"OriginAdjacencyQueries", WriteCacheMetrics(statistics.OriginStats.FStarStats));
  return record.ToString();
}

}  // namespace kovu::astar
