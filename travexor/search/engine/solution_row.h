#pragma once

#include <vector>

#include "travexor/search/engine/origin_search.h"

namespace kovu::astar {

/// One origin's costs, and paths if they are kept, to each destination.
class SolutionRow {
 public:
  /// The row of a search from one side of an edge.
  struct Side {
    EdgeDirection direction;
    SearchLocation start;
    const SolutionRow* row;
  };

  /// `pairs` is null unless paths are kept.
  SolutionRow(const SearchRun& run, PairTable* pairs);

  bool IsReached(size_t destination) const { return costs_.IsReached(destination); }
  const double* CostsOf(size_t destination) const { return costs_[destination]; }
  const PathLink* PathOf(size_t destination) const { return IsReached(destination) ? paths_[destination] : nullptr; }

  /// From the search that was just made from `origin`.
  void DeriveDestinationSolution(const SearchLocation& origin, const OriginSearch& search,
                                 const DestinationSet& destinations);
  /// For an origin on an edge, from the searches that began farther along its sides.
  void DeriveSolution(const SearchLocation& origin, const std::vector<Side>& sides);
  /// For an origin at the place of the other row's, which adds that much more.
  void DeriveWithAddedCost(const SolutionRow& other, double added_cost);

  /// Leaves the origin's nearest destinations within both cutoffs and within a bound on the ordering cost. Of equally
  /// near ones the first stay.
  void ApplyCutoffAndTargetCount(const SearchLocation& origin, double bound);

 private:
  /// Offers the way along the edge itself, and says whether the destination lies ahead on that side at all.
  bool OfferDirect(const SearchLocation& origin, size_t destination, EdgeDirection side, double added_at_end);
  /// Adds a stretch that meets, at one of its ends, a way whose costs already hold what is added at that point.
  bool AddJoinedStretch(Arc arc, double from, double to, double joint, double* costs);
  bool Offer(size_t destination, const double* costs, const PathLink* path);

  const SearchRun& run_;
  PairTable* pairs_;
  CostEvaluator evaluator_;
  CostTable costs_;
  std::vector<const PathLink*> paths_;
  Costs candidate_;
  Costs stretch_;
};

}  // namespace kovu::astar
