#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/network/forward_star.h"
#include "travexor/search/multi_astar_settings.h"
#include "travexor/search/path_element.h"
#include "travexor/search/search_request.h"
#include "travexor/search/search_statistics.h"

namespace kovu {

/// The classic many-to-many search: the least impedance from every origin to every destination over a forward star.
///
///     MultiAStarSearch search(*star, {.AttributeIDs = {minutes}});
///     search.Solve({.origins = from, .destinations = to, .KeepPairPaths = true});
///     for (const PathElement& step : search.PairPath(0, 0)) ...
///
/// The search is exact unless the star has a hierarchy attribute when the object is made. Its restrictions, U-turn
/// policy and parameter values must be set by then too. Each Solve stands alone and leaves the star as it found it,
/// however it ends. Failures are thrown as HrException. One thread at a time.
class MultiAStarSearch {
 public:
  /// E_INVALIDARG without an attribute, or with a hierarchy and a hint below 2.
  MultiAStarSearch(ForwardStar& star, MultiAStarSettings settings,
                   MultiAStarEnvironment environment = MultiAStarEnvironment::FromUserSettings());
  ~MultiAStarSearch();

  /// A pair without a path is no failure. Rows that were delivered before a failure or a cancel (E_ABORT) stay.
  void Solve(const SearchRequest& request);

  // After a Solve with KeepPairPaths, by the places of the two locations in the request.

  /// The impedance with both added costs; kUnreachedCost when the pair has no path within its cutoffs and target count.
  ImpedanceUnits PairCost(size_t origin, size_t destination) const;
  /// In the order of travel, so from the destination when TravelFromOrigins was false. Empty where PairCost is kNoCost.
  std::vector<PathElement> PairPath(size_t origin, size_t destination) const;

  // Of the last Solve.

  const SearchStatistics& statistics() const;
  /// One record for the solver's performance metrics.
  std::wstring WriteMetrics() const;

  /// The log that the settings ask for and that could not be started, given once, so that a solve of many runs tells
  /// of it once.
  std::optional<UnwrittenLog> TakeUnwrittenLog();

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool taken_unwritten_log_ = false;
};

}  // namespace kovu
