/*
 * Improves one selection of facilities under capacity limits by local search. An allocation is
 * built greedily from the open facilities, changed by moving demand points between them, and
 * compared with the best so far, which is kept apart in best_, chosen_ and allocations_ so that
 * the working state may get worse on the way. The open flags in loads_ are what the open list, the
 * slots and the cost rows are rebuilt from. The chain search leaves its nodes in nodes_, and
 * ApplyChain must read them before the next search clears them.
 */
#include "travexor/location_allocation/capacitated_coverage_search.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "platform/com/error.h"
#include "platform/framework/track_cancel.h"
#include "travexor/location_allocation/problem.h"

namespace kovu::location_allocation {

CapacitatedCoverageSearch::CapacitatedCoverageSearch(int32_t p, const SparseRowMatrix& coverage,
                                                     std::span<const CapacitatedFacility> facilities,
                                                     std::span<const double> weights, TrackCancel* track_cancel,
                                                     const FacilityInteraction* interaction)
    : track_cancel_(track_cancel),
      coverage_(coverage),
      interaction_(interaction),
      weights_(weights),
      n_(static_cast<int32_t>(facilities.size())),
      p_(p),
      m_(static_cast<int32_t>(weights.size())),
      default_(coverage.MatrixDefault()) {
  if (p < 0) throw HrException(E_INVALIDARG, L"Invalid argument.");
  loads_.resize(n_);
  for (int32_t f = 0; f < n_; ++f) {
    loads_[f].required = facilities[f].required;
    loads_[f].capacity = facilities[f].capacity;
    required_count_ += facilities[f].required;
  }
  allocations_.assign(m_, {});
  slots_.resize(m_);
  assigned_.assign(m_, 0);
  visited_.assign(m_, 0);
  slots_full_.assign(m_, 0);
  for (int32_t d = 0; d < m_; ++d) {
    if (d > 0 && weights[d] != weights[d - 1]) equal_weights_ = false;
    total_weight_ += weights[d];
  }
}

int32_t CapacitatedCoverageSearch::PassCount(int32_t facility_count) {
  // The logarithm rules for middling counts and the linear term for large ones: 20 facilities give
  // 4 passes, 1000 give 7 and 101000 give 50.
  const auto logarithm = static_cast<int32_t>(std::ceil(std::log(static_cast<double>(facility_count))));
  return std::max({logarithm, 4, static_cast<int32_t>(0.0005 * facility_count)});
}

void CapacitatedCoverageSearch::CheckCancel() const { ThrowIfCancelled(track_cancel_); }

void CapacitatedCoverageSearch::Open(int32_t facility) {
  FacilityLoad& load = loads_[facility];
  load.open = true;
  load.allocated.clear();
  load.cost_row.assign(m_, default_);
}

void CapacitatedCoverageSearch::Close(int32_t facility) {
  FacilityLoad& load = loads_[facility];
  load.open = false;
  load.changed = false;
  load.allocated_weight = 0.0;
  load.weighted_impedance = 0.0;
  load.allocated = {};
  load.cost_row = {};
}

// Opens facilities but closes none, so those already open stay open; RestoreBest therefore closes
// all of them first.
void CapacitatedCoverageSearch::SetSolution(std::span<const int32_t> selection) {
  open_list_.clear();
  for (int32_t facility : selection) {
    Open(facility);
    open_list_.push_back(facility);
  }
}

// The nearest pairs choose first, and a demand point goes whole to the first facility with room
// for it. Clearing comes before gathering because the one empties the open list and the other
// refills it from the open flags.
void CapacitatedCoverageSearch::AllocateGreedily(bool changed) {
  CheckCancel();
  ClearAllocation();
  GatherCandidatePairs();
  std::ranges::fill(assigned_, 0);
  std::ranges::fill(slots_full_, 0);
  for (const CandidatePair& pair : candidates_) {
    // Slots are filled for demand points already assigned too, so they hold the nearest open
    // facilities whether or not those had room.
    KeepInSlots(pair);
    if (!assigned_[pair.demand]) AllocateIfItFits(pair, changed);
  }
}

/// Empties every demand point's slots and forgets the open facilities and the candidate pairs.
void CapacitatedCoverageSearch::ClearAllocation() {
  for (DemandSlots& slots : slots_) {
    slots.assigned_impedance = -1.0;
    slots.facility.fill(-1);
    slots.impedance.fill(-1.0);
  }
  assigned_count_ = 0;
  open_list_.clear();
  candidates_.Clear();
}

/// Empties each open facility, lists it open, and gathers the pairs of it with the demand points it covers, by
/// ascending impedance.
void CapacitatedCoverageSearch::GatherCandidatePairs() {
  for (int32_t f = 0; f < n_; ++f) {
    FacilityLoad& load = loads_[f];
    if (!load.open) continue;
    open_list_.push_back(f);
    load.allocated.clear();
    load.allocated_weight = 0.0;
    load.weighted_impedance = 0.0;
    load.cost_row.assign(m_, default_);
    for (const SparseRowMatrix::Cell& cell : coverage_.StoredCells(f)) {
      if (cell.column >= m_) continue;
      load.cost_row[cell.column] = cell.value;
      if (cell.value != default_) candidates_.push_back({f, cell.column, cell.value, weights_[cell.column]});
    }
  }
  if (!candidates_.empty()) {
    candidates_.Sort(0, static_cast<int32_t>(candidates_.size()) - 1,
                     [](const CandidatePair& a, const CandidatePair& b) { return a.impedance < b.impedance; });
  }
}

/// Keeps the pair's facility in the next free slot of its demand point, while one is free.
void CapacitatedCoverageSearch::KeepInSlots(const CandidatePair& pair) {
  // With the slots full, the search below would find no empty one and the write would go past the
  // array. As pairs arrive by ascending impedance, the slots are in that order too.
  if (slots_full_[pair.demand]) return;
  DemandSlots& slots = slots_[pair.demand];
  const auto empty = std::ranges::find(slots.facility, -1);
  const auto at = empty - slots.facility.begin();
  slots.facility[at] = pair.facility;
  slots.impedance[at] = pair.impedance;
  if (at == kSlots - 1) slots_full_[pair.demand] = 1;
}

/// Allocates the pair's demand point to its facility where the facility has room for its weight.
void CapacitatedCoverageSearch::AllocateIfItFits(const CandidatePair& pair, bool changed) {
  FacilityLoad& load = loads_[pair.facility];
  // A refused demand point may still be placed farther off by a later pair. With capacity 10 and
  // load 8, a weight of 3 is refused and a weight of 2 fits exactly.
  if (load.allocated_weight + pair.weight > load.capacity) return;
  slots_[pair.demand].assigned_impedance = pair.impedance;
  assigned_[pair.demand] = 1;
  ++assigned_count_;
  load.allocated.push_back(pair.demand);
  load.allocated_weight += pair.weight;
  load.weighted_impedance += pair.weight * pair.impedance;
  load.changed = changed;
}

bool CapacitatedCoverageSearch::RecordIfBetter() {
  CoverageTotals totals;
  for (const FacilityLoad& load : loads_) {
    if (!load.open) continue;
    totals.covered += load.allocated_weight;
    totals.cost += load.weighted_impedance;
  }
  // Coverage comes first and cost only breaks ties: against a best of 100 covered at cost 500, 100
  // at 480 is recorded, while 100 at 500 and 99 at 10 are not.
  if (totals.covered < 0 || totals.cost < 0 || best_.covered > totals.covered) return false;
  if (std::abs(totals.covered - best_.covered) < kCutoffTolerance && totals.cost >= best_.cost) return false;
  best_ = totals;
  allocations_.assign(m_, {-1, default_});
  chosen_.clear();
  for (int32_t f = 0; f < n_; ++f) {
    const FacilityLoad& load = loads_[f];
    if (!load.open) continue;
    chosen_.push_back(f);
    for (int32_t d : load.allocated) allocations_[d] = {f, load.cost_row[d] * weights_[d]};
  }
  return true;
}

void CapacitatedCoverageSearch::RestoreBest() {
  for (int32_t f = 0; f < n_; ++f) {
    // Close clears the changed flag, so it is carried over by hand.
    const bool changed = loads_[f].changed;
    Close(f);
    loads_[f].changed = changed;
  }
  // Only the set of facilities is restored; the allocation is made afresh and may be worse than
  // the recorded one, which best_ and allocations_ still hold.
  SetSolution(chosen_);
  AllocateGreedily(true);
}

CoverageTotals CapacitatedCoverageSearch::Improve(std::span<const int32_t> selection) {
  SetSolution(selection);
  const int32_t passes = PassCount(n_);
  int32_t it = 0;
  if (p_ == n_ || p_ == required_count_) {
    AllocateGreedily(false);
  } else {
    int32_t last = 0;
    while (true) {
      AllocateGreedily(it <= passes);
      if (it >= passes) ReallocationPass(Improvement::kFirst);
      const bool improved = RecordIfBetter();
      RelocateFacilities();
      const bool relocated = RecordIfBetter();
      if (improved || relocated) {
        last = it;
      } else {
        // Ends after a long enough run without gain: with 4 passes, a search that last improved in
        // round 0 stops in round 6, and one that last improved in round 3 goes on to round 8.
        if (it > passes + 1 && it > passes + last) break;
        SwapOpenAndClosed();
      }
      ++it;
    }
    RestoreBest();
  }
  const int32_t polish_start = it;
  bool improved = false;
  // The count is a minimum, and a gain earns one more pass. With 4 passes the first three use
  // kFirst and the rest kBest.
  while (it < polish_start + passes || improved) {
    ReallocationPass(it > polish_start + passes / 2 ? Improvement::kBest : Improvement::kFirst);
    improved = RecordIfBetter();
    ++it;
  }
  return best_;
}

CoverageTotals CapacitatedCoverageSearch::ImproveSingleFacility() {
  const int32_t first[] = {0};
  SetSolution(first);
  const int32_t passes = PassCount(n_);
  for (int32_t f = 0; f < n_; ++f) {
    if (f > 0) {
      FacilityLoad& from = loads_[f - 1];
      FacilityLoad& to = loads_[f];
      to.open = true;
      to.allocated = std::move(from.allocated);
      to.cost_row = std::move(from.cost_row);
      // Closed only after its buffers have moved on, as Close empties them; left open, it would
      // take part in the next allocation as a second facility.
      Close(f - 1);
    }
    AllocateGreedily(true);
    bool improved = false;
    for (int32_t j = 0; j < passes || improved; ++j) {
      ReallocationPass(Improvement::kBest);
      improved = RecordIfBetter();
    }
  }
  return best_;
}

void CapacitatedCoverageSearch::ReallocationPass(Improvement improvement) {
  SwapInWithinFacility();
  InsertUnassigned();
  ExchangeWithNearest();
  for (int32_t f = 0; f < n_; ++f) {
    CheckCancel();
    if (!loads_[f].open) continue;
    // ApplyChain replaces entries in place, so the list keeps its length and k stays valid.
    for (int32_t k = 0; k < static_cast<int32_t>(loads_[f].allocated.size()); ++k) {
      const int32_t d = loads_[f].allocated[k];
      if (slots_[d].First() == f) continue;
      const int32_t chain = FindReallocationChain(f, d, k, Cost(f, d), improvement);
      if (chain != -1) ApplyChain(chain, k);
    }
  }
  if (improvement == Improvement::kBest) {
    ExchangeBestImprovement();
  } else {
    ExchangeFirstImprovement();
  }
  RelocateDemands();
}

int32_t CapacitatedCoverageSearch::FindReallocationChain(int32_t f, int32_t d, int32_t k, double cost,
                                                         Improvement improvement) {
  nodes_.clear();
  ChainHeap heap;
  // The moves that follow d's own may at no point add up to more than d costs now: weight 3 at
  // impedance 5 allows 15.
  const double bound = cost * weights_[d];
  std::ranges::fill(visited_, 0);
  visited_[d] = 1;
  const DemandSlots& first_slots = slots_[d];
  for (int s = 0; s < kSlots && first_slots.facility[s] != -1; ++s) {
    const int32_t g = first_slots.facility[s];
    if (g == f) continue;
    nodes_.push_back({f, k, d, g, 0.0, -1});
    heap.emplace(0.0, static_cast<int32_t>(nodes_.size()) - 1);
  }
  while (!heap.empty()) {
    const auto [key, index] = heap.top();
    heap.pop();
    const ChainNode& node = nodes_[index];
    if (node.to == f) {
      if (key >= 0) return -1;
      // The start facility loses d and takes the last demand point of the chain: with 1 free and d
      // of weight 4, a weight of 5 fits and 6 does not, and the search then goes on with other
      // chains.
      if (weights_[d] + loads_[node.to].Free() - weights_[node.demand] >= 0) return index;
      continue;
    }
    ExtendChain({f, bound, improvement}, index, key, heap);
  }
  return -1;
}

/// Extends the chain that ends at node `index` by each demand point of the facility it enters that the facility can
/// let go for the one entering, moved to another of its slots within the bound; a chain does not enter a facility
/// twice, but may close back at its start.
void CapacitatedCoverageSearch::ExtendChain(const ChainSearch& search, int32_t index, double key, ChainHeap& heap) {
  // A copy, because nodes_ grows in the loop below and a reference into it might not stay good.
  const ChainNode node = nodes_[index];
  const FacilityLoad& to = loads_[node.to];
  for (int32_t q = 0; q < static_cast<int32_t>(to.allocated.size()); ++q) {
    const int32_t e = to.allocated[q];
    if (visited_[e] || weights_[e] + to.Free() - weights_[node.demand] < 0) continue;
    const DemandSlots& slots = slots_[e];
    for (int s = 0; s < kSlots && slots.facility[s] != -1; ++s) {
      const int32_t h = slots.facility[s];
      if (h == node.to) continue;
      const double value = (slots.impedance[s] - slots.assigned_impedance) * weights_[e] + key;
      if (value > search.bound || (search.improvement == Improvement::kBest && value < 0)) continue;
      if (h != search.start && OnChain(index, h)) continue;
      // Marked at the first slot taken, so the other slots of e are still tried from this node but
      // no other node moves e.
      visited_[e] = 1;
      nodes_.push_back({node.to, q, e, h, value, index});
      heap.emplace(value, static_cast<int32_t>(nodes_.size()) - 1);
    }
  }
}

/// Whether the chain that ends at node `node` already enters `facility`.
bool CapacitatedCoverageSearch::OnChain(int32_t node, int32_t facility) const {
  for (; node != -1; node = nodes_[node].parent) {
    if (nodes_[node].to == facility) return true;
  }
  return false;
}

// Walks from the last move back to the first, each demand point taking the list place that the
// next one in the chain gave up. If d at place 2 of A goes to B and e goes from B to A, then e
// takes place 2 in A and d takes e's old place in B.
void CapacitatedCoverageSearch::ApplyChain(int32_t last, int32_t k) {
  int32_t position = k;
  for (int32_t index = last; index != -1; index = nodes_[index].parent) {
    const ChainNode& node = nodes_[index];
    const int32_t e = node.demand;
    const double w = weights_[e];
    FacilityLoad& to = loads_[node.to];
    FacilityLoad& from = loads_[node.from];
    to.weighted_impedance += w * Cost(node.to, e);
    to.allocated_weight += w;
    from.allocated_weight -= w;
    from.weighted_impedance -= w * Cost(node.from, e);
    to.allocated[position] = e;
    slots_[e].assigned_impedance = Cost(node.to, e);
    position = node.position;
  }
}

}  // namespace kovu::location_allocation
