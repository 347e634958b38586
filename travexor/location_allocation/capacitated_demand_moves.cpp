// The moves of single demand points between the open facilities of a capacitated-coverage search.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>

#include "travexor/base/paged_array.h"
#include "travexor/location_allocation/capacitated_coverage_search.h"
#include "travexor/location_allocation/problem.h"

namespace kovu::location_allocation {

// Tests both capacities as if each facility first gave up its own point. With weights 3 for `d`
// and 5 for `e` and 2 left at `f`, 5 - (3 + 2) = 0 passes for `f`, while `g` only gets lighter.
// Coverage is not tested here, so callers compare the impedances with `default_` themselves.
bool CapacitatedCoverageSearch::ExchangeFeasible(int32_t f, int32_t d, int32_t g, int32_t e) const {
  const double wd = weights_[d];
  const double we = weights_[e];
  // Points of practically equal weight leave both loads as they were, so the free capacities do
  // not matter.
  if (std::abs(we - wd) <= kCutoffTolerance) return true;
  return we - (wd + loads_[f].Free()) <= kCutoffTolerance && wd - (we + loads_[g].Free()) <= kCutoffTolerance;
}

// Cost after the exchange minus cost before, so a negative result is a gain. With unit weights,
// `d` at 9 from `f` and 4 from `g`, and `e` at 6 from `g` and 5 from `f`, it gives 5 + 4 - (6 + 9)
// = -6. It needs `g` to cover `d` and `f` to cover `e`, since `default_` would enter the sum like
// any other number.
double CapacitatedCoverageSearch::ExchangeDelta(int32_t f, int32_t d, int32_t g, int32_t e) const {
  const double wd = weights_[d];
  const double we = weights_[e];
  return Cost(f, e) * we + Cost(g, d) * wd - (Cost(g, e) * we + Cost(f, d) * wd);
}

// `k` and `q` are positions in the two `allocated` lists, not demand points. Both are overwritten
// in place, so neither list changes length and the index loops of the callers stay valid. Both
// points remain served, which is why `assigned_` is left alone.
void CapacitatedCoverageSearch::Exchange(int32_t f, int32_t k, int32_t g, int32_t q) {
  FacilityLoad& from = loads_[f];
  FacilityLoad& to = loads_[g];
  const int32_t d = from.allocated[k];
  const int32_t e = to.allocated[q];
  const double wd = weights_[d];
  const double we = weights_[e];
  from.weighted_impedance += Cost(f, e) * we - Cost(f, d) * wd;
  to.weighted_impedance += Cost(g, d) * wd - Cost(g, e) * we;
  from.allocated_weight += we - wd;
  to.allocated_weight += wd - we;
  // The slots keep the facility order of the last greedy allocation; just the impedance at which
  // each point is now served changes.
  slots_[d].assigned_impedance = Cost(g, d);
  slots_[e].assigned_impedance = Cost(f, e);
  from.allocated[k] = e;
  to.allocated[q] = d;
  from.changed = true;
  to.changed = true;
}

// Scans all candidates of a point before it moves anything, so the lists stay still during the
// scan and at most one exchange, the one with the most negative delta, follows for each position.
template <class Candidates>
void CapacitatedCoverageSearch::ExchangeWithBestOf(const Candidates& candidates) {
  CheckCancel();
  for (int32_t f : open_list_) {
    for (int32_t k = 0; k < static_cast<int32_t>(loads_[f].allocated.size()); ++k) {
      const int32_t d = loads_[f].allocated[k];
      if (slots_[d].First() == f) continue;
      double best = DBL_MAX;
      int32_t best_g = -1;
      int32_t best_q = -1;
      for (const int32_t g : candidates(d)) {
        if (g == f || Cost(g, d) == default_ || loads_[g].allocated.empty()) continue;
        for (int32_t q = 0; q < static_cast<int32_t>(loads_[g].allocated.size()); ++q) {
          const int32_t e = loads_[g].allocated[q];
          if (!ExchangeFeasible(f, d, g, e) || Cost(f, e) == default_) continue;
          const double delta = ExchangeDelta(f, d, g, e);
          if (delta < 0 && delta < best) {
            best = delta;
            best_g = g;
            best_q = q;
          }
        }
      }
      if (best_g != -1) Exchange(f, k, best_g, best_q);
    }
  }
}

void CapacitatedCoverageSearch::ExchangeWithNearest() {
  // The facilities in a demand point's slots, nearest first, up to the first empty slot.
  ExchangeWithBestOf([&](int32_t d) {
    // Has to be a reference: the returned span points into this array, and a local copy would be
    // gone once the lambda returns.
    const auto& facilities = slots_[d].facility;
    return std::span<const int32_t>(facilities.begin(), std::ranges::find(facilities, -1));
  });
}

void CapacitatedCoverageSearch::ExchangeBestImprovement() {
  // The explicit reference return type keeps the open list from being copied for each demand
  // point.
  ExchangeWithBestOf([&](int32_t) -> const std::vector<int32_t>& { return open_list_; });
}

// Works through pairs of open facilities and takes the first exchange that gains, where
// ExchangeWithBestOf compares all of them first. Pairs that `interaction_` rules out are skipped
// before their demand is looked at.
void CapacitatedCoverageSearch::ExchangeFirstImprovement() {
  CheckCancel();
  for (int32_t f : open_list_) {
    for (int32_t g : open_list_) {
      if (g == f || (interaction_ && !interaction_->MayCompete(f, g))) continue;
      for (int32_t k = 0; k < static_cast<int32_t>(loads_[f].allocated.size()); ++k) {
        const int32_t d = loads_[f].allocated[k];
        if (slots_[d].First() == f || Cost(g, d) == default_) continue;
        for (auto q = static_cast<int32_t>(loads_[g].allocated.size()) - 1; q >= 0; --q) {
          const int32_t e = loads_[g].allocated[q];
          if (ExchangeFeasible(f, d, g, e) && Cost(f, e) != default_ && ExchangeDelta(f, d, g, e) < 0) {
            Exchange(f, k, g, q);
            // `d` now belongs to `g` and position `k` holds another point, so this loop must not
            // go on with the old `d`.
            break;
          }
        }
      }
    }
  }
}

struct CapacitatedCoverageSearch::WeightedDemand {
  int32_t demand;
  double impedance;
  double weight;
};

void CapacitatedCoverageSearch::SwapInWithinFacility() {
  CheckCancel();
  if (equal_weights_ || assigned_count_ == m_) return;
  PagedArray<WeightedDemand> served;
  PagedArray<WeightedDemand> candidates;
  for (int32_t f : open_list_) {
    ListServed(loads_[f], served);
    ListCandidates(loads_[f], candidates);
    if (candidates.empty()) continue;
    SwapInAt(f, served, candidates);
  }
}

// Costliest first, because SwapInAt gives up points from the front of this list. The list is a
// snapshot and must be filled again after the allocation changes.
void CapacitatedCoverageSearch::ListServed(const FacilityLoad& load, PagedArray<WeightedDemand>& served) const {
  served.Clear();
  for (int32_t e : load.allocated) served.push_back({e, load.cost_row[e], weights_[e]});
  if (!served.empty()) {
    served.Sort(0, static_cast<int32_t>(served.size()) - 1,
                [](const WeightedDemand& a, const WeightedDemand& b) { return a.impedance > b.impedance; });
  }
}

// Lists points whether or not they are assigned. The readers check `assigned_` at the time of use,
// so one list serves a facility throughout SwapInAt even as assignments change.
void CapacitatedCoverageSearch::ListCandidates(const FacilityLoad& load, PagedArray<WeightedDemand>& candidates) const {
  candidates.Clear();
  for (int32_t j = 0; j < m_; ++j) {
    if (load.cost_row[j] != default_ && weights_[j] <= load.capacity) {
      candidates.push_back({j, load.cost_row[j], weights_[j]});
    }
  }
  if (candidates.empty()) return;
  candidates.Sort(0, static_cast<int32_t>(candidates.size()) - 1,
                  [](const WeightedDemand& a, const WeightedDemand& b) { return a.impedance < b.impedance; });
}

// Walks the candidates from the nearest outwards and stops at the first that is farther than the
// costliest point served at the start. A facility that serves nothing starts from -1, so any
// nonnegative impedance ends the walk at once.
void CapacitatedCoverageSearch::SwapInAt(int32_t f, PagedArray<WeightedDemand>& served,
                                         const PagedArray<WeightedDemand>& candidates) {
  FacilityLoad& load = loads_[f];
  double most_costly = -1.0;
  for (const WeightedDemand& entry : served) most_costly = std::max(most_costly, entry.impedance);
  double remaining = load.weighted_impedance;
  for (const WeightedDemand& entry : candidates) {
    if (entry.impedance > most_costly) break;
    const int32_t j = entry.demand;
    if (assigned_[j]) {
      remaining -= entry.impedance * entry.weight;
      continue;
    }
    // Points whose cheapest facility is another one are left to that facility.
    if (slots_[j].First() != f) continue;
    if (entry.weight * entry.impedance > remaining) break;
    // The costliest served points that make room for it.
    size_t removed = 0;
    double removed_weight = 0.0;
    double removed_cost = 0.0;
    while (removed < served.size() && std::abs(removed_weight + load.Free() - entry.weight) > kCutoffTolerance) {
      removed_weight += served[removed].weight;
      removed_cost += served[removed].weight * served[removed].impedance;
      ++removed;
    }
    const double room = removed_weight + load.Free();
    if (entry.weight > room && std::abs(room - entry.weight) > kCutoffTolerance) continue;
    // The newcomer has to cost less than all it displaces together: weight 5 at impedance 2 costs
    // 10 and may replace weight 5 at impedance 3, which costs 15.
    if (entry.weight * entry.impedance >= removed_cost) continue;
    TakeInPlaceOf(load, j, served, removed);
    // The displaced points are unassigned again by now, so they can come back here if they still
    // fit.
    if (load.capacity > load.allocated_weight) FillFreeCapacity(load, candidates);
    // TakeInPlaceOf rebuilds the allocation from `served`, so a stale list would bring back
    // displaced points and lose added ones at the next swap.
    ListServed(load, served);
  }
}

// `served` must be a current listing of the facility, because the new allocation is `j` plus its
// entries from `removed` on. Both totals are summed afresh rather than adjusted, so no rounding
// error carries over.
void CapacitatedCoverageSearch::TakeInPlaceOf(FacilityLoad& load, int32_t j, const PagedArray<WeightedDemand>& served,
                                              size_t removed) {
  load.changed = true;
  assigned_[j] = 1;
  for (size_t r = 0; r < removed; ++r) assigned_[served[r].demand] = 0;
  load.allocated.assign(1, j);
  for (size_t r = removed; r < served.size(); ++r) load.allocated.push_back(served[r].demand);
  load.allocated_weight = 0.0;
  load.weighted_impedance = 0.0;
  for (int32_t e : load.allocated) {
    load.allocated_weight += weights_[e];
    load.weighted_impedance += weights_[e] * load.cost_row[e];
  }
}

void CapacitatedCoverageSearch::FillFreeCapacity(FacilityLoad& load, const PagedArray<WeightedDemand>& candidates) {
  // A point that does not fit is passed over without ending the loop, as a lighter one farther out
  // may fit: with 4 left and weights 3, 2, 1 it takes 3 and then 1.
  for (const WeightedDemand& extra : candidates) {
    if (assigned_[extra.demand] || load.cost_row[extra.demand] == default_) continue;
    if (extra.weight + load.allocated_weight - load.capacity <= kCutoffTolerance) {
      load.allocated.push_back(extra.demand);
      load.allocated_weight += extra.weight;
      load.weighted_impedance += extra.weight * extra.impedance;
      assigned_[extra.demand] = 1;
    }
  }
}

// Tries the open facilities that cover an unassigned point, nearest first. Each either takes it
// into free capacity or gives up one lighter point for it; the first that can do either ends the
// search.
void CapacitatedCoverageSearch::InsertUnassigned() {
  CheckCancel();
  if (equal_weights_ || assigned_count_ == m_) return;
  struct Option {
    int32_t facility;
    double impedance;
  };
  PagedArray<Option> options;
  for (int32_t j = 0; j < m_; ++j) {
    if (assigned_[j]) continue;
    options.Clear();
    for (int32_t f : open_list_) {
      if (Cost(f, j) != default_) options.push_back({f, Cost(f, j)});
    }
    if (options.empty()) continue;
    options.Sort(0, static_cast<int32_t>(options.size()) - 1,
                 [](const Option& a, const Option& b) { return a.impedance < b.impedance; });
    const double wj = weights_[j];
    for (const Option& option : options) {
      FacilityLoad& load = loads_[option.facility];
      if (load.allocated_weight + wj - load.capacity < kCutoffTolerance) {
        load.allocated.push_back(j);
        load.allocated_weight += wj;
        load.weighted_impedance += wj * option.impedance;
        load.changed = true;
        assigned_[j] = 1;
        slots_[j].assigned_impedance = option.impedance;
        break;
      }
      // Finds the first lighter point in list order, not the best one. As it weighs less than `j`,
      // the swap raises the covered weight: with capacity 10, load 9 and `j` of weight 4, dropping
      // a point of weight 3 gives 9 - 3 + 4 = 10.
      const auto lighter = std::ranges::find_if(load.allocated, [&](int32_t e) {
        return weights_[e] < wj && load.allocated_weight - weights_[e] + wj <= load.capacity;
      });
      if (lighter == load.allocated.end()) continue;
      // Copied before the position is overwritten with `j`, since the updates below still need the
      // displaced point.
      const int32_t e = *lighter;
      slots_[j].assigned_impedance = option.impedance;
      slots_[e].assigned_impedance = -1.0;
      assigned_[j] = 1;
      // If the displaced point has a higher index than `j`, the outer loop still reaches it and
      // tries to place it elsewhere.
      assigned_[e] = 0;
      load.weighted_impedance += wj * option.impedance - weights_[e] * load.cost_row[e];
      load.allocated_weight += wj - weights_[e];
      *lighter = j;
      load.changed = true;
      break;
    }
  }
}

// Moves a point on its own, without an exchange, to a nearer facility with room for it. The target
// is the first such facility in the order of `open_list_`, not necessarily the nearest. Covered
// weight stays the same and the cost falls.
void CapacitatedCoverageSearch::RelocateDemands() {
  if (equal_weights_ || open_list_.empty()) return;
  for (int32_t f : open_list_) {
    CheckCancel();
    FacilityLoad& from = loads_[f];
    for (int32_t k = 0; k < static_cast<int32_t>(from.allocated.size()); ++k) {
      const int32_t d = from.allocated[k];
      if (slots_[d].First() == f) continue;
      const double wd = weights_[d];
      const auto target = std::ranges::find_if(open_list_, [&](int32_t g) {
        return g != f && Cost(g, d) < Cost(f, d) && Cost(g, d) != default_ &&
               loads_[g].allocated_weight + wd <= loads_[g].capacity;
      });
      if (target == open_list_.end()) continue;
      FacilityLoad& to = loads_[*target];
      to.allocated.push_back(d);
      to.allocated_weight += wd;
      to.weighted_impedance += wd * Cost(*target, d);
      from.allocated_weight -= wd;
      from.weighted_impedance -= wd * Cost(f, d);
      slots_[d].assigned_impedance = Cost(*target, d);
      // Closes the gap with the last entry instead of shifting the rest, so the order of
      // `allocated` is not kept.
      from.allocated[k] = from.allocated.back();
      from.allocated.pop_back();
      from.changed = true;
      to.changed = true;
    }
  }
}

}  // namespace kovu::location_allocation
