/*
 * Improves a set of open facilities by repeatedly exchanging one of them for a closed one.
 * LoadSolution must come first: it finds the two cheapest open facilities of each demand point and
 * derives from them the gain of opening, the loss of closing and the interaction of a pair.
 * RunSwaps then loops: FindBestSwap picks a pair and lists the affected demand points, and the
 * move values are withdrawn for these, the swap applied and the values added again. Lists, nearest
 * pairs and move values must therefore describe the same solution whenever a swap is sought.
 */
#include "travexor/location_allocation/swap_local_search.h"

#include <algorithm>
#include <cfloat>
#include <ctime>

#include "platform/com/error.h"
#include "platform/framework/track_cancel.h"

namespace kovu::location_allocation {
namespace {

/// The two cheapest of `open` for one demand point. A later facility of equal cost goes before an earlier one. The
/// shorter of the stored row and the open list is walked.
std::pair<NearestPair, NearestPair> ScanNearest(const DemandCostRow& row, std::span<const int32_t> open,
                                                const BitSet& is_open) {
  NearestPair best{-1, DBL_MAX};
  NearestPair second{-1, DBL_MAX};
  auto consider = [&](int32_t facility, double cost) {
    // Costs 5, 3 and 3 in this order end with the third facility as best and the second as
    // runner-up.
    if (cost <= best.cost) {
      second = best;
      best = {facility, cost};
    } else if (cost <= second.cost) {
      second = {facility, cost};
    }
  };
  // Five stored cells count as 3 after truncation, so the row is walked from four open facilities
  // up; with three or fewer the open list is walked.
  if (static_cast<int32_t>(row.StoredCount() * 0.75) < static_cast<int32_t>(open.size())) {
    for (const SparseRowMatrix::Cell& cell : row.Stored()) {
      if (is_open.IsSet(cell.column)) consider(cell.column, cell.value);
    }
  } else {
    for (int32_t facility : open) consider(facility, row.Cost(facility));
  }
  // Facility -1 marks a place that no open facility fills, and the row default stands in as its
  // cost, so later sums need no special case.
  if (best.cost == DBL_MAX) best = {-1, row.Default()};
  if (second.cost == DBL_MAX) second = {-1, row.Default()};
  return {best, second};
}

void RemoveValue(std::vector<int32_t>& list, int32_t value) {
  const auto found = std::ranges::find(list, value);
  if (found != list.end()) list.erase(found);
}

}  // namespace

void AllocateDemand(std::span<const DemandCostRow> rows, std::span<const int32_t> facilities, int32_t facility_count,
                    std::vector<NearestPair>& first, std::vector<NearestPair>& second) {
  BitSet chosen(facility_count);
  for (int32_t facility : facilities) chosen.Set(facility);
  first.clear();
  second.clear();
  for (const DemandCostRow& row : rows) {
    const auto [best, next] = ScanNearest(row, facilities, chosen);
    first.push_back(best);
    second.push_back(next);
  }
}

SwapLocalSearch::SwapLocalSearch(const SearchInput& input, TrackCancel* track_cancel, HeuristicStatistics* statistics)
    : input_(input), track_cancel_(track_cancel), statistics_(statistics) {}

double SwapLocalSearch::LoadSolution(std::span<const int32_t> facilities) {
  const int32_t n = input_.facility_count;
  if (n < 1) throw HrException(E_INVALIDARG, L"Invalid argument.");
  open_.SetSize(0);
  open_.SetSize(n);
  open_list_.assign(facilities.begin(), facilities.end());
  closed_list_.clear();
  // One array serves both lists, and open_ tells which one an index belongs to. With five
  // facilities and {3, 1} open, position_[1] is 1 in the open list and position_[4] is 2 in the
  // closed list {0, 2, 4}.
  position_.assign(n, -1);
  for (size_t k = 0; k < open_list_.size(); ++k) {
    open_.Set(open_list_[k]);
    position_[open_list_[k]] = static_cast<int32_t>(k);
  }
  for (int32_t facility = 0; facility < n; ++facility) {
    if (open_.IsSet(facility)) continue;
    position_[facility] = static_cast<int32_t>(closed_list_.size());
    closed_list_.push_back(facility);
  }
  first_.resize(input_.rows.size());
  second_.resize(input_.rows.size());
  for (size_t d = 0; d < input_.rows.size(); ++d) ScanNearest(static_cast<int32_t>(d));
  loss_.assign(n, 0.0);
  gain_.assign(n, 0.0);
  interactions_.Initialize(n);
  ComputeMoveValues();
  objective_ = Objective();
  return objective_;
}

void SwapLocalSearch::ScanNearest(int32_t demand) {
  std::tie(first_[demand], second_[demand]) = location_allocation::ScanNearest(input_.rows[demand], open_list_, open_);
}

// Fills the three parts of a swap's profit, gain - loss + interaction, and expects gain_ and loss_
// to start at zero. Take a demand point with costs 4 and 10 whose nearest facility closes while
// one of cost 6 opens: loss 6, gain 0, interaction 10 - max(6, 4) = 4. The profit is -2, just the
// rise from 4 to 6.
void SwapLocalSearch::ComputeMoveValues() {
  const auto demand_count = static_cast<int32_t>(input_.rows.size());
  for (int32_t d = 0; d < demand_count; ++d) {
    if (first_[d].facility != -1) loss_[first_[d].facility] += second_[d].cost - first_[d].cost;
  }
  for (int32_t d = 0; d < demand_count; ++d) {
    for (const SparseRowMatrix::Cell& cell : input_.rows[d].Stored()) {
      if (open_.IsSet(cell.column) || cell.value > second_[d].cost) continue;
      if (cell.value <= first_[d].cost) gain_[cell.column] += first_[d].cost - cell.value;
    }
  }
  for (int32_t d = 0; d < demand_count; ++d) {
    const int32_t removal = first_[d].facility;
    if (removal == -1) continue;
    for (const SparseRowMatrix::Cell& cell : input_.rows[d].Stored()) {
      if (open_.IsSet(cell.column) || !(cell.value < second_[d].cost)) continue;
      const double value =
          interactions_.Value(cell.column, removal) + second_[d].cost - std::max(cell.value, first_[d].cost);
      if (value > kSwapTolerance) interactions_.Set(cell.column, removal, value);
    }
  }
}

double SwapLocalSearch::Objective() const {
  double sum = 0.0;
  for (const NearestPair& pair : first_) sum += pair.cost;
  return sum;
}

// Equal gains go to the lower facility number, whatever the order of the candidates. The result is
// -1 when no closed candidate has a positive gain.
int32_t SwapLocalSearch::BestInsertion(std::span<const int32_t> candidates) const {
  int32_t best = -1;
  for (int32_t facility : candidates) {
    if (open_.IsSet(facility) || !(gain_[facility] > 0.0)) continue;
    if (best == -1 || gain_[facility] > gain_[best] || (gain_[facility] == gain_[best] && facility < best)) {
      best = facility;
    }
  }
  return best;
}

// Required facilities are passed over, so the result is -1 when nothing else is open among the
// candidates.
int32_t SwapLocalSearch::BestRemoval(std::span<const int32_t> candidates) const {
  int32_t best = -1;
  for (int32_t facility : candidates) {
    if (!open_.IsSet(facility) || input_.required[facility]) continue;
    if (best == -1 || loss_[facility] < loss_[best] || (loss_[facility] == loss_[best] && facility < best)) {
      best = facility;
    }
  }
  return best;
}

// The new profit must win by more than the tolerance, so rounding noise does not replace a pair.
// The open_ tests matter because swaps move facilities between the sides while interactions_ lives
// on.
void SwapLocalSearch::ConsiderPair(int32_t in, int32_t out, double value, Swap& swap, double& profit) const {
  const double candidate = gain_[in] - loss_[out] + value;
  if (std::abs(candidate - profit) > kSwapTolerance && candidate > profit && open_.IsSet(out) && !open_.IsSet(in)) {
    swap = {in, out};
    profit = candidate;
  }
}

// The starting swap already joins the largest gain to the smallest loss, so only a pair with an
// interaction can beat it, and the other pairs need no visit.
void SwapLocalSearch::ConsiderInteractingPairs(Swap& swap, double& profit) const {
  for (const InteractionArray::Entry& entry : interactions_.Entries()) {
    if (entry.value == 0.0 || input_.required[entry.removal]) continue;
    // An interaction never exceeds the loss, so gain bounds the profit.
    if (profit >= gain_[entry.insertion]) continue;
    ConsiderPair(entry.insertion, entry.removal, entry.value, swap, profit);
  }
}

void SwapLocalSearch::ConsiderRelinkingPairs(std::span<const int32_t> insertion, int32_t best_removal, Swap& swap,
                                             double& profit) const {
  for (int32_t in : insertion) {
    // The best removal has the smallest loss on offer, so this bounds the profit of the insertion
    // with any partner and can spare the walk along its chain.
    if (gain_[in] + interactions_.UpperBound(in) - loss_[best_removal] <= profit) continue;
    for (int32_t k = interactions_.Head(in); k != -1; k = interactions_.Entries()[k].next) {
      const InteractionArray::Entry& entry = interactions_.Entries()[k];
      if (in_removal_[entry.removal]) ConsiderPair(in, entry.removal, entry.value, swap, profit);
    }
  }
}

// Walks the demand points in step with both reach lists, which must be ascending or entries would
// be missed. It also leaves in affected_ the points whose nearest pair the swap can change;
// UpdateMoveValues and ApplySwap depend on that list and must get the same swap.
double SwapLocalSearch::ObjectiveAfter(const Swap& swap) {
  affected_.clear();
  const std::vector<int32_t>& reach_out = input_.reach[swap.removal].demands;
  const std::vector<int32_t>& reach_in = input_.reach[swap.insertion].demands;
  auto next_out = reach_out.begin();
  auto next_in = reach_in.begin();
  double sum = 0.0;
  const auto demand_count = static_cast<int32_t>(input_.rows.size());
  for (int32_t d = 0; d < demand_count; ++d) {
    const bool out_reaches = next_out != reach_out.end() && *next_out == d;
    const bool in_reaches = next_in != reach_in.end() && *next_in == d;
    if (out_reaches) ++next_out;
    if (in_reaches) ++next_in;
    if (!out_reaches && !in_reaches) {
      sum += first_[d].cost;
      continue;
    }
    const double cost_in = in_reaches ? input_.rows[d].Cost(swap.insertion) : input_.rows[d].Default();
    // The point loses its nearest facility: with a second cost of 10 and an insertion at 7 it pays
    // 7.
    if (first_[d].facility == swap.removal) {
      sum += std::min(second_[d].cost, cost_in);
      affected_.push_back(d);
    } else {
      sum += std::min(first_[d].cost, cost_in);
      // The point's own cost may stay the same here, but a new second cost still changes the loss
      // of its nearest facility.
      if (second_[d].facility == swap.removal || cost_in < second_[d].cost) affected_.push_back(d);
    }
  }
  return sum;
}

// An empty insertion list means a plain search over all closed facilities; otherwise the call
// relinks, choosing from the given lists only. False ends the loop in RunSwaps.
bool SwapLocalSearch::FindBestSwap(std::vector<int32_t>& insertion, std::vector<int32_t>& removal, Swap& swap) {
  const bool relinking = !insertion.empty();
  const int32_t best_insertion = BestInsertion(relinking ? insertion : closed_list_);
  const int32_t best_removal = BestRemoval(removal.empty() ? open_list_ : removal);
  if (best_removal == -1) return false;

  swap = {best_insertion, best_removal};
  double profit = best_insertion == -1
                      ? 0.0
                      : gain_[best_insertion] - loss_[best_removal] + interactions_.Value(best_insertion, best_removal);
  if (!relinking) {
    ConsiderInteractingPairs(swap, profit);
    if (profit <= 0.0 || std::abs(profit) <= kSwapTolerance) return false;
  } else {
    ConsiderRelinkingPairs(insertion, best_removal, swap, profit);
  }
  if (swap.insertion < 0 || swap.removal < 0) return false;
  if (swap.insertion == swap.removal) throw HrException(E_UNEXPECTED, L"Unexpected error.");
  // A facility leaves its list once used, so relinking cannot undo its own swaps and must come to
  // an end.
  if (relinking) {
    RemoveValue(insertion, swap.insertion);
    in_insertion_[swap.insertion] = 0;
    RemoveValue(removal, swap.removal);
    in_removal_[swap.removal] = 0;
  }
  const double sum = ObjectiveAfter(swap);
  // The move values are running sums that gather rounding, so the freshly added total decides
  // whether the swap really improves.
  if (sum < objective_ - kSwapTolerance) {
    objective_ = sum;
    return true;
  }
  // Relinking goes on through a swap that does not improve. objective_ then keeps its earlier,
  // lower value and does not describe the current solution.
  return relinking;
}

// Repeats the sums of ComputeMoveValues for the affected points only. Sign -1 must run while the
// old nearest pairs and open_ still stand, and +1 after ApplySwap has replaced them; otherwise
// contributions would be withdrawn that were never added.
void SwapLocalSearch::UpdateMoveValues(double sign) {
  const std::clock_t start = std::clock();
  for (int32_t d : affected_) {
    const NearestPair first = first_[d];
    const double second_cost = second_[d].cost;
    if (first.facility != -1) loss_[first.facility] += sign * (second_cost - first.cost);
    for (const SparseRowMatrix::Cell& cell : input_.rows[d].Stored()) {
      if (!(cell.value < second_cost) || open_.IsSet(cell.column)) continue;
      if (first.cost - cell.value > 0) gain_[cell.column] += sign * (first.cost - cell.value);
      if (first.facility == -1) continue;
      const double delta = second_cost - std::max(cell.value, first.cost);
      if (delta >= kSwapTolerance) {
        interactions_.Set(cell.column, first.facility, interactions_.Value(cell.column, first.facility) + sign * delta);
      }
    }
  }
  if (statistics_) statistics_->structure_updating_time += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

void SwapLocalSearch::ApplySwap(const Swap& swap) {
  if (!open_.IsSet(swap.removal) || open_.IsSet(swap.insertion)) {
    throw HrException(E_UNEXPECTED, L"Unexpected error.");
  }
  const int32_t open_at = position_[swap.removal];
  const int32_t closed_at = position_[swap.insertion];
  open_list_[open_at] = swap.insertion;
  closed_list_[closed_at] = swap.removal;
  position_[swap.insertion] = open_at;
  position_[swap.removal] = closed_at;
  open_.Clear(swap.removal);
  open_.Set(swap.insertion);
  // This has to follow the list and bit changes, because a rescan reads both open_list_ and open_.
  for (int32_t d : affected_) UpdateNearestPair(d, swap);
}

void SwapLocalSearch::UpdateNearestPair(int32_t demand, const Swap& swap) {
  NearestPair& first = first_[demand];
  NearestPair& second = second_[demand];
  // No third-cheapest facility is kept, so losing either of the two needs a full scan.
  if (first.facility == swap.removal || second.facility == swap.removal) {
    ScanNearest(demand);
    return;
  }
  const double cost = input_.rows[demand].Cost(swap.insertion);
  // With costs 4 and 10, an insertion at 3 gives 3 and 4, and one at 7 gives 4 and 7. A tie with
  // the first goes in front, as in ScanNearest.
  if (cost <= first.cost && cost <= second.cost) {
    second = first;
    first = {swap.insertion, cost};
  } else if (first.cost <= cost && cost <= second.cost) {
    second = {swap.insertion, cost};
  }
}

void SwapLocalSearch::RunSwaps(std::vector<int32_t> insertion, std::vector<int32_t> removal) {
  const bool relinking = !insertion.empty();
  const int32_t n = input_.facility_count;
  in_insertion_.assign(n, 0);
  in_removal_.assign(n, 0);
  for (int32_t facility : insertion) in_insertion_[facility] = 1;
  for (int32_t facility : removal) in_removal_[facility] = 1;
  const double start = objective_;
  while (true) {
    // Cancellation is checked between swaps, when lists, pairs and move values agree.
    ThrowIfCancelled(track_cancel_);
    Swap swap;
    if (!FindBestSwap(insertion, removal, swap)) return;
    ++swap_count_;
    UpdateMoveValues(-1.0);
    ApplySwap(swap);
    UpdateMoveValues(+1.0);
    if (!relinking) continue;
    // Once relinking beats its starting objective, the rest of the lists is dropped and a plain
    // search takes over. That call has empty lists, so it does not recurse again.
    if (objective_ < start) {
      RunSwaps({}, {});
      return;
    }
    if (insertion.empty()) return;
  }
}

double SwapLocalSearch::Improve(std::vector<int32_t>& solution) {
  RunSwaps({}, {});
  // The total is added afresh from the nearest pairs, so the returned value belongs to the
  // solution handed out, which is in open-list order and not sorted.
  objective_ = Objective();
  solution = open_list_;
  if (statistics_) {
    statistics_->swaps += swap_count_;
    const auto entries = static_cast<int64_t>(interactions_.Entries().size());
    if (entries > statistics_->interaction_entries) {
      statistics_->interaction_entries = entries;
      const double n = input_.facility_count;
      statistics_->interaction_load = entries / (n * n);
    }
  }
  return objective_;
}

}  // namespace kovu::location_allocation
