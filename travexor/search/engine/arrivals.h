#pragma once

#include <utility>
#include <vector>

#include "travexor/base/skip_list.h"
#include "travexor/search/engine/destination_set.h"
#include "travexor/search/engine/found_origins.h"

namespace kovu::astar {

/// The best arrival of one search from an origin at each canonical destination, and the bounds that tell when no record
/// can improve it. Such a destination is settled; the search ends when all are.
///
/// In an input-invariant run each destination has its own bound, which depends on nothing but the pair. Otherwise they
/// are all looked at now and then.
class Arrivals {
 public:
  Arrivals(SearchRun& run, const DestinationSet& destinations, const CostEvaluator& evaluator);

  /// `limit` is how many destinations are wanted, and `bound` the ordering cost beyond which none is.
  void Begin(double cutoff, int32_t limit, double bound);
  /// Takes over what the searches from destinations found for that origin.
  void Preload(const FoundOrigins& found, size_t origin);

  void MatchEdgeDest(const SearchRecord& record);
  /// `record` is null at the origin's own junction.
  void MatchJunctionDest(JunctionIndex junction, const double* costs, const SearchRecord* record);

  /// Tells the cost at which the search began to work on a level.
  void EnterLevel(int32_t level, double cost);
  /// Tells that no record below this level is queued any more.
  void SetLowestOpenLevel(int32_t level, double cost);
  /// Tells of a queued record. Where costs depend on time, its length bounds how far before its end a destination lies.
  void NoteQueued(const SearchRecord& record);
  /// Settles what no record of this cost or more can improve.
  void SettleBefore(double cost);
  /// Forgets the arrivals beyond the bound, which need not be the best.
  void End();

  bool AreAllSettled() const { return open_count_ == 0; }
  bool HasFoundEnough() const { return found_count_ >= limit_; }
  bool IsSteered() const { return steered_; }
  /// The ordering cost beyond which a way has more than `impedance`; that itself unless avoiding steers the search.
  /// A way along avoided streets alone costs the ceiling times its impedance, give or take the last digits.
  double OrderingCostOf(double impedance) const {
    if (ceiling_ == 1) return impedance;
    return impedance == kNoCost || ceiling_ == kNoCost ? kNoCost : ceiling_ * impedance * (1 + 1e-9);
  }
  double bound() const { return bound_; }
  double largest_open_bound() const { return largest_open_bound_; }

  struct Arrival {
    bool settled = false;
    bool listed = false;
    /// These two stay good until the frontier ends the search, and only where it keeps chains.
    const SearchRecord* found_record = nullptr;
    const SearchRecord* meeting_record = nullptr;
  };

  const Arrival& operator[](uint32_t index) const { return arrivals_[index]; }
  const CostTable& costs() const { return costs_; }

 private:
  bool IsSettledAt(uint32_t index, double cost);
  bool Improve(uint32_t index, const double* costs, const SearchRecord* record, const SearchRecord* meeting_record);
  /// The record cost up to which a destination may still improve.
  double BoundOf(uint32_t index) const;
  double CostThroughPairedSide(uint32_t index) const;
  void UpdateMaxDestBound(double cost);
  void Settle(uint32_t index);
  void AddFoundDestination(uint32_t index);

  SearchRun& run_;
  const DestinationSet& destinations_;
  const CostEvaluator& evaluator_;
  SearchStats& stats_;
  std::vector<Arrival> arrivals_;
  /// Whether avoiding or preferring steers an exact search. Its cutoffs then apply to the way of least ordering cost,
  /// once the row is whole, and its limits on the ordering cost are those of the impedance times the ceiling.
  bool steered_;
  double ceiling_;
  CostTable costs_;
  Costs candidate_;
  /// The nearest of the settled destinations, by cost (impedance where the search is steered) and then by LocationID.
  SkipList<std::pair<double, uint32_t>> FoundDestinationList;

  double cutoff_ = kNoCost;
  int32_t limit_ = kAllTargets;
  double bound_ = kNoCost;
  double largest_found_added_cost_ = 0;
  double longest_step_ = 0;
  uint32_t open_count_ = 0;
  int32_t found_count_ = 0;
  ByLevel<double> level_entry_costs_{};
  int32_t lowest_open_level_ = 1;
  uint32_t unbounded_count_ = 0;
  double largest_open_bound_ = kNoCost;
};

}  // namespace kovu::astar
