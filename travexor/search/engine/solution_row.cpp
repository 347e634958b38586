/*
 * Builds one origin's cheapest way to each destination out of search results. Each derivation
 * prices candidate ways in scratch buffers and hands them to Offer, which keeps the one with the
 * lowest ordering cost. A row derived from a search already holds the destinations' added costs,
 * so a row built on it adds just what lies in front. Trimming by cutoff and target count throws
 * entries away, so a row that others build on has to be read before that.
 */
#include "travexor/search/engine/solution_row.h"

#include <cmath>

namespace kovu::astar {

SolutionRow::SolutionRow(const SearchRun& run, PairTable* pairs)
    : run_(run),
      pairs_(pairs),
      evaluator_(run.OriginEvaluator()),
      costs_(run.destinations.size(), run.width),
      paths_(run.destinations.size()),
      candidate_(run.width),
      stretch_(run.width) {}

void SolutionRow::DeriveDestinationSolution(const SearchLocation& origin, const OriginSearch& search,
                                            const DestinationSet& destinations) {
  const Stopwatch::Lap timing(run_.statistics.timers.DeriveDestinationSolution);
  // The row is reused and Offer accepts nothing but lower costs, so a cheap entry left from
  // another origin would win.
  costs_.ForgetAll();
  for (size_t i = 0; i < run_.destinations.size(); ++i) {
    const SearchLocation& destination = run_.destinations[i];
    const DestinationSet::Standins& standins = destinations.StandinsOf(i);
    if (const uint32_t own = standins.CanonicalIndex; own != kNoIndex)
      Offer(i, search.costs()[own], search.PathTo(own));
    for (const EdgeDirection side : kSides) {
      const uint32_t first = standins.On(side);
      if (OfferDirect(origin, i, side, 0) || first == kNoIndex || !search.costs().IsReached(first)) continue;
      const double joint = destinations[first].FractionOn(side);
      std::copy_n(search.costs()[first], run_.width, candidate_.begin());
      if (AddJoinedStretch(run_.network.ArcOf(destination, side), joint, destination.FractionOn(side), joint,
                           candidate_.data())) {
        Offer(i, candidate_.data(), search.PathTo(first));
      }
    }
    // Added once, after the ways have competed, so that they are compared on equal terms.
    if (IsReached(i)) AddImpedance(costs_[i], destination.AddedCost.value);
  }
}

void SolutionRow::DeriveSolution(const SearchLocation& origin, const std::vector<Side>& sides) {
  const Stopwatch::Lap timing(run_.statistics.timers.DeriveOriginSolution);
  run_.log.Line("");
  run_.log.Stamped("DeriveSolution for origin {}", static_cast<int32_t>(origin.LocationID));
  costs_.ForgetAll();
  for (const auto& [side, start, row] : sides) {
    if (!origin.Allows(side)) continue;
    const double joint = start.FractionOn(side);
    Costs lead_in = StartingCosts(run_.width, origin.AddedCost.value);
    const bool gets_there =
        AddJoinedStretch(run_.network.ArcOf(origin, side), origin.FractionOn(side), joint, joint, lead_in.data());
    for (size_t i = 0; i < run_.destinations.size(); ++i) {
      // The destination's added cost goes to the direct way alone, as the row's costs hold it
      // already. A block between the destination and the start makes gets_there false, yet the
      // direct way still counts.
      if (OfferDirect(origin, i, side, run_.destinations[i].AddedCost.value) || !gets_there || !row->IsReached(i))
        continue;
      candidate_ = lead_in;
      AddCosts(candidate_.data(), row->CostsOf(i), run_.width);
      Offer(i, candidate_.data(), row->PathOf(i));
    }
  }
}

void SolutionRow::DeriveWithAddedCost(const SolutionRow& other, double added_cost) {
  costs_ = other.costs_;
  paths_ = other.paths_;
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (IsReached(i)) AddImpedance(costs_[i], added_cost);
  }
}

bool SolutionRow::OfferDirect(const SearchLocation& origin, size_t index, EdgeDirection side, double added_at_end) {
  const SearchLocation& destination = run_.destinations[index];
  if (origin.EID != destination.EID || origin.IsJunction() || destination.IsJunction()) return false;
  const double from = origin.FractionOn(side);
  // A point read from files in two coordinate systems can land on either side of itself, some 1e-13 of its street
  // apart: fractions this close are one place.
  const double to = std::abs(destination.FractionOn(side) - from) <= 1e-9 ? from : destination.FractionOn(side);
  if (!origin.Allows(side) || !destination.Allows(side) || !evaluator_.InOrder(from, to)) return false;

  const Arc arc = run_.network.ArcOf(origin, side);
  if (evaluator_.PassStretch(arc, from, to, StartingCosts(run_.width, origin.AddedCost.value).data(),
                             stretch_.data())) {
    AddImpedance(stretch_.data(), origin.AddedCost.value + added_at_end);
    // The link is made after the offer is accepted, so a losing way takes none.
    if (Offer(index, stretch_.data(), nullptr) && pairs_) paths_[index] = pairs_->NewLink(arc, nullptr);
  }
  // True even when the stretch cannot be passed or costs too much: the destination does lie ahead,
  // and the callers then try no joined way on this side.
  return true;
}

bool SolutionRow::AddJoinedStretch(Arc arc, double from, double to, double joint, double* costs) {
  if (from == to) return true;
  if (!evaluator_.PassStretch(arc, from, to, costs, stretch_.data())) return false;
  AddCosts(costs, stretch_.data(), run_.width);
  // A stretch of no length prices just what is added at the joint. Both parts include that, so one
  // share comes off: 4 for the way and 6 for the stretch, each with 1 at the joint, make 9 and not
  // 10. On failure the costs are already changed, and the callers drop them.
  if (!evaluator_.EvaluateEdgeCosts(arc, {joint, joint}, costs, stretch_.data())) return false;
  SubtractCosts(costs, stretch_.data(), run_.width);
  return true;
}

bool SolutionRow::Offer(size_t destination, const double* costs, const PathLink* path) {
  if (costs[kOrder] >= costs_[destination][kOrder]) return false;
  costs_.Set(destination, costs);
  paths_[destination] = path;
  return true;
}

void SolutionRow::ApplyCutoffAndTargetCount(const SearchLocation& origin, double bound) {
  std::vector<std::pair<double, size_t>> kept;
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (!IsReached(i)) continue;
    const double impedance = costs_[i][kImpedance];
    if (impedance <= std::min(origin.Cutoff, run_.destinations[i].Cutoff).value && costs_[i][kOrder] <= bound) {
      kept.emplace_back(impedance, i);
    } else {
      costs_.Forget(i);
    }
  }
  if (std::ssize(kept) <= origin.TargetCount) return;
  // Pairs order by impedance, then by index. With a target count of 2 and impedances 5, 3, 3, 9 at
  // destinations 0 to 3, destinations 1 and 2 stay. A negative count keeps none.
  const auto surplus = kept.begin() + std::max(origin.TargetCount, 0);
  std::ranges::nth_element(kept, surplus);
  std::for_each(surplus, kept.end(), [&](const auto& candidate) { costs_.Forget(candidate.second); });
}

}  // namespace kovu::astar
