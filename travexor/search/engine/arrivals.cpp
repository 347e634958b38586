#include "travexor/search/engine/arrivals.h"

namespace kovu::astar {

Arrivals::Arrivals(SearchRun& run, const DestinationSet& destinations, const CostEvaluator& evaluator)
    : run_(run),
      destinations_(destinations),
      evaluator_(evaluator),
      stats_(run.statistics.OriginStats),
      arrivals_(destinations.size()),
      steered_(run.network.ExactSearch() && run.network.IsSteered()),
      ceiling_(steered_ ? run.network.OrderingCostCeiling() : 1),
      costs_(destinations.size(), run.width),
      candidate_(run.width) {}

void Arrivals::Begin(double cutoff, int32_t limit, double bound) {
  cutoff_ = cutoff;
  limit_ = std::cmp_less(limit, destinations_.size()) ? limit : kAllTargets;
  bound_ = bound;
  largest_found_added_cost_ = longest_step_ = 0;
  open_count_ = unbounded_count_ = destinations_.size();
  found_count_ = 0;
  level_entry_costs_.fill(kNoCost);
  lowest_open_level_ = run_.HierLevelCount;
  largest_open_bound_ = kNoCost;
  FoundDestinationList.Clear();
  costs_.ForgetAll();
  std::ranges::fill(arrivals_, Arrival{});
  for (uint32_t index = 0; index < destinations_.size(); ++index) {
    if (destinations_[index].approach_bounds[run_.HierLevelCount] == kNoCost) Settle(index);
  }
}

void Arrivals::Preload(const FoundOrigins& found, size_t origin) {
  for (uint32_t index = 0; index < destinations_.size(); ++index) {
    if (const double* costs = found.CostsOf(index, origin); costs[kOrder] < kNoCost) {
      costs_.Set(index, costs);
      AddImpedance(costs_[index], run_.origins[origin].AddedCost.value);
      ++found_count_;
    }
    if (found.IsSettled(index, origin) && !arrivals_[index].settled) Settle(index);
  }
}

void Arrivals::MatchEdgeDest(const SearchRecord& record) {
  const Entry* entry = destinations_.entries().OnArc(record.arc);
  if (!entry) return;
  ++stats_.MatchEdgeCalls;
  bool useful = false;
  for (; entry; entry = entry->next) {
    ++stats_.MatchedEdgeCount;
    if (IsSettledAt(entry->target, record.Cost())) {
      ++stats_.MatchedEdgeSettledCount;
    } else if (destinations_.entries().CostsThrough(*entry, record, evaluator_, candidate_.data())) {
      stats_.MatchedEdgeIncreaseCount += candidate_[kOrder] >= costs_[entry->target][kOrder];
      if (!Improve(entry->target, candidate_.data(), &record, entry->meeting_record)) continue;
      run_.log.Found("destination", destinations_[entry->target].LocationID, candidate_[kOrder], record, true);
      useful = true;
    }
  }
  stats_.UsefulMatchEdgeCalls += useful;
}

void Arrivals::MatchJunctionDest(JunctionIndex junction, const double* costs, const SearchRecord* record) {
  const Entry* entry = destinations_.entries().AtJunction(junction);
  if (!entry) return;
  const uint32_t index = entry->target;
  ++stats_.MatchedJunctionCount;
  if (IsSettledAt(index, costs[kOrder])) {
    ++stats_.MatchedJunctionSettledCount;
    return;
  }
  stats_.MatchedJunctionIncreaseCount += costs[kOrder] >= costs_[index][kOrder];
  const bool improved = Improve(index, costs, record, nullptr);
  if (improved && record) run_.log.Found("destination", destinations_[index].LocationID, costs[kOrder], *record, false);
  if (!record && !arrivals_[index].settled) Settle(index);
}

bool Arrivals::IsSettledAt(uint32_t index, double cost) {
  if (run_.InputInvariantSearch && !arrivals_[index].settled && BoundOf(index) < cost) Settle(index);
  return arrivals_[index].settled;
}

bool Arrivals::Improve(uint32_t index, const double* costs, const SearchRecord* record,
                       const SearchRecord* meeting_record) {
  if (costs[kOrder] >= costs_[index][kOrder]) return false;
  // A steered search keeps the way of least ordering cost beyond the cutoff, lest a dearer way take its place.
  if (!steered_ && costs[kImpedance] > std::min(cutoff_, destinations_[index].Cutoff.value)) return false;
  const double old_bound = BoundOf(index);
  found_count_ += !costs_.IsReached(index);
  costs_.Set(index, costs);
  arrivals_[index].found_record = record;
  arrivals_[index].meeting_record = meeting_record;
  if (!run_.InputInvariantSearch || !record) return true;

  const bool moves_largest = old_bound == kNoCost
                                 ? --unbounded_count_ == 0
                                 : old_bound == largest_open_bound_ || BoundOf(index) > largest_open_bound_;
  if (moves_largest) UpdateMaxDestBound(record->Cost());
  return true;
}

double Arrivals::BoundOf(uint32_t index) const {
  const CanonicalDestination& destination = destinations_[index];
  const double approach = run_.IsTimeDependent ? -longest_step_ : destination.approach_bounds[lowest_open_level_];
  if (costs_.IsReached(index)) return costs_[index][kOrder] - approach;

  // All that leads to the destination on the level where its own search ran out lies within that search's reach.
  const double entry_cost = level_entry_costs_[destination.exit_level];
  if (destination.exhausted_cost == kNoCost || entry_cost == kNoCost) return kNoCost;
  // That search knew no traffic.
  return run_.IsTimeDependent ? kNoCost : entry_cost + destination.exhausted_cost - approach;
}

void Arrivals::EnterLevel(int32_t level, double cost) {
  level_entry_costs_[level] = cost;
  if (run_.InputInvariantSearch) UpdateMaxDestBound(-kNoCost);
}

void Arrivals::SetLowestOpenLevel(int32_t level, double cost) {
  if (std::exchange(lowest_open_level_, level) != level) UpdateMaxDestBound(cost);
}

void Arrivals::NoteQueued(const SearchRecord& record) {
  if (!destinations_.entries().OnArc(record.arc)) return;
  longest_step_ = std::max(longest_step_, record.Cost() - record.start_costs(run_.width)[kOrder]);
}

void Arrivals::UpdateMaxDestBound(double cost) {
  ++stats_.UpdateMaxBoundCount;
  SettleBefore(cost);
}

void Arrivals::SettleBefore(double cost) {
  double largest = 0;
  uint32_t unbounded = 0;
  for (uint32_t index = 0; index < destinations_.size(); ++index) {
    if (arrivals_[index].settled) continue;
    const double bound = BoundOf(index);
    if (bound < cost || (!costs_.IsReached(index) && CostThroughPairedSide(index) < cost)) {
      Settle(index);
    } else {
      largest = std::max(largest, bound);
      unbounded += bound == kNoCost;
    }
  }
  largest_open_bound_ = largest;
  unbounded_count_ = unbounded;
}

// The record cost from which on every destination of this side is nearer by way of the other side.
double Arrivals::CostThroughPairedSide(uint32_t index) const {
  const CanonicalDestination& destination = destinations_[index];
  const uint32_t other = destination.other_side;
  if (!destination.is_paired || !arrivals_[other].settled || !costs_.IsReached(other)) return kNoCost;
  const CanonicalDestination& twin = destinations_[other];
  const EdgeDirection side = twin.AlongAllowed ? EdgeDirection::kAlong : EdgeDirection::kAgainst;
  Costs stretch(run_.width);
  if (!evaluator_.PassStretch(run_.network.ArcOf(twin, side), twin.FractionOn(side), destination.FractionOn(side),
                              costs_[other], stretch.data())) {
    return kNoCost;
  }
  return costs_[other][kOrder] + stretch[kOrder] - destination.approach_bounds[lowest_open_level_];
}

void Arrivals::Settle(uint32_t index) {
  unbounded_count_ -= run_.InputInvariantSearch && BoundOf(index) == kNoCost;
  arrivals_[index].settled = true;
  --open_count_;
  if (costs_.IsReached(index) && limit_ != kAllTargets) AddFoundDestination(index);
}

// Only what is sure of a place in the row may count: not a destination twice, and none that its own cutoff may still
// remove while farther ones stay. The row keeps the destinations of least impedance: where the search is steered by
// other costs, a destination that it settles later may have less, but not once the ordering cost is beyond the ceiling
// times the impedance of those listed.
void Arrivals::AddFoundDestination(uint32_t index) {
  if (ceiling_ == kNoCost) return;
  const CanonicalDestination& destination = destinations_[index];
  const uint32_t other = destination.other_side;
  if (other != kNoIndex && arrivals_[other].listed && destinations_[other].representative == destination.representative)
    return;
  if (destination.representative->Cutoff.value < cutoff_) return;
  const double* costs = costs_[index];
  // A steered search keeps arrivals beyond the cutoff, which the row then removes. The row gives a destination on both
  // sides of its edge the side of less ordering cost, which may have the greater impedance.
  if (steered_ && (other != kNoIndex || costs[kImpedance] + destination.largest_added_cost > cutoff_)) return;
  if (!FoundDestinationList.InsertBounded({costs[steered_ ? kImpedance : kOrder], destination.LocationID}, limit_))
    return;

  arrivals_[index].listed = true;
  largest_found_added_cost_ = std::max(largest_found_added_cost_, destination.largest_added_cost);
  if (std::cmp_equal(FoundDestinationList.size(), limit_)) {
    bound_ = std::min(bound_, OrderingCostOf(FoundDestinationList.SeekLast().first + largest_found_added_cost_));
  }
}

void Arrivals::End() {
  for (uint32_t index = 0; index < destinations_.size(); ++index) {
    if (costs_[index][kOrder] > bound_) costs_.Forget(index);
  }
}

}  // namespace kovu::astar
