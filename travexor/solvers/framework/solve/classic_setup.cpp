/*
 * Prepares the settings and the request of a multi-A* search from the session, runs the search,
 * and adds its time and query count to the session's metrics. It also sees to the warning about a
 * search log that could not be written, both for a search run here and for the messages of an
 * inner solve.
 */
#include "travexor/solvers/framework/solve/classic_setup.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/gp_messages.h"
#include "travexor/search/multi_astar_search.h"
#include "travexor/solvers/framework/messages.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu {
namespace {

bool TellsOfUnwrittenSearchLog(const GPMessage& message) {
  // Compares only the fixed text before the first placeholder, since the path and reason differ
  // from one message to the next.
  const std::wstring_view text = Message::SearchLogNotWritten;
  return message.severity == Severity::kWarning && message.text.starts_with(text.substr(0, text.find(L"%1")));
}

}  // namespace

MultiAStarSettings ClassicSearchSettings(SolveSession& session, std::vector<int32_t> attribute_ids) {
  MultiAStarSettings settings{.AttributeIDs = std::move(attribute_ids)};
  for (const auto& [id, usage] : session.attributes().scaled) settings.Restrictions.push_back({id, usage});

  const std::vector<int32_t>& maxima = session.definition().hierarchy.max_values;
  // One more than the last level's maximum: maxima of 1 and 3 give 4. Without any maxima it is 1.
  settings.HierMaxAttrValHint = maxima.empty() ? 1 : maxima.back() + 1;
  settings.HierMinToTransitions = session.tuning().GetMultiAStarNumTransitions();
  settings.HierMinScannedEdges = session.tuning().GetMultiAStarMinScannedEdgesFactor();
  settings.HierMinCostsFactor = session.tuning().GetMultiAStarMinCosts();
  // Last, so that the assignments above cannot overwrite what it reads.
  settings.ReadUserSettings();
  return settings;
}

SearchRequest ClassicSearchRequest(SolveSession& session) {
  // Stored first because the request below takes the level from the metrics.
  session.metrics().top_hierarchy_level = session.tuning().GetTopHierarchyLevel(session.network());
  return {.StartTimeIsUtc = true,
          .TopHierarchyLevel = session.metrics().top_hierarchy_level,
          .InputInvariantSearch = session.tuning().GetInputInvariantSearch(),
          .track_cancel = session.cancel()};
}

void RunClassicSearch(SolveSession& session, MultiAStarSearch& search, const SearchRequest& request) {
  const Stopwatch::Lap lap(session.metrics().search);
  // Told before the search starts, so the warning is there even if Solve throws.
  if (const std::optional<UnwrittenLog> log = search.TakeUnwrittenLog()) {
    session.Warn(0, Message::SearchLogNotWritten(PathText(log->path), log->Reason()));
  }
  search.Solve(request);
  // Added rather than assigned, so that several searches in one session sum up.
  session.metrics().adjacency_queries += search.statistics().AdjacencyQueryCount();
}

void PassOnUnwrittenSearchLog(SolveSession& session, const Messages& inner) {
  // Keeps the warning to one for the session, however many inner solves report it.
  if (std::ranges::any_of(session.messages().All(), TellsOfUnwrittenSearchLog)) return;
  // The list needs a name of its own, because the iterator found below points into it.
  const std::vector<GPMessage> told = inner.All();
  const auto warning = std::ranges::find_if(told, TellsOfUnwrittenSearchLog);
  if (warning != told.end()) session.messages().Add(*warning);
}

}  // namespace kovu
