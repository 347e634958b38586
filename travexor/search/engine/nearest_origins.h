#pragma once

#include <deque>

#include "travexor/base/skip_list.h"
#include "travexor/search/engine/solution_row.h"

namespace kovu::astar {

/// When every destination wants fewer origins than there are, keeps the ordering costs of each one's nearest so far.
/// Once all have enough, a further origin need not search beyond the farthest of them. Not where avoiding or preferring
/// steers an exact search: the nearest are those of least impedance, which an ordering cost does not bound.
class NearestOrigins {
 public:
  explicit NearestOrigins(const SearchRun& run)
      : destinations_(run.destinations),
        in_force_(!(run.network.ExactSearch() && run.network.IsSteered()) &&
                  std::ranges::all_of(run.destinations,
                                      [&](const SearchLocation& destination) {
                                        return destination.TargetCount < std::ssize(run.origins);
                                      })),
        lists_(in_force_ ? run.destinations.size() : 0) {}

  bool DestTargetsBelowOriginCount() const { return in_force_; }
  double DestinationListBound() const { return bound_; }

  /// Takes an origin's final row.
  void Add(const SolutionRow& row) {
    if (!in_force_) return;
    bound_ = 0;
    for (size_t i = 0; i < lists_.size(); ++i) {
      const int32_t wanted = destinations_[i].TargetCount;
      if (wanted <= 0) continue;
      if (row.IsReached(i)) lists_[i].InsertBounded(row.CostsOf(i)[kOrder], wanted);
      bound_ = std::max(bound_, std::ssize(lists_[i]) < wanted ? kNoCost : lists_[i].SeekLast());
    }
  }

 private:
  using DestinationOriginList = SkipList<double>;

  const std::vector<SearchLocation>& destinations_;
  bool in_force_;
  std::deque<DestinationOriginList> lists_;
  double bound_ = kNoCost;
};

}  // namespace kovu::astar
