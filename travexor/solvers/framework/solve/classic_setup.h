#pragma once

// What the classic search needs of a solve.

#include <cstdint>
#include <vector>

#include "travexor/search/multi_astar_settings.h"
#include "travexor/search/search_request.h"

namespace kovu {

class Messages;
class MultiAStarSearch;
class SolveSession;

/// `attribute_ids` begins with the impedance.
MultiAStarSettings ClassicSearchSettings(SolveSession& session, std::vector<int32_t> attribute_ids);

/// A request without inputs, with the solve's cancel tracker and its tuning of the hierarchy. Times are UTC.
SearchRequest ClassicSearchRequest(SolveSession& session);

/// Counts its time and its work in the solve's metrics.
void RunClassicSearch(SolveSession& session, MultiAStarSearch& search, const SearchRequest& request);

/// Gives the session the warning of search logs that cannot be opened from the messages of a solve that it runs for
/// itself, such as an internal cost matrix, unless the session has given it already: the logs are the same files.
void PassOnUnwrittenSearchLog(SolveSession& session, const Messages& inner);

}  // namespace kovu
