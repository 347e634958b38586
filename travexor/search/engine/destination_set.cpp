/*
 * Merges the destinations into canonical ones and works out how much a search record still lacks
 * to meet each. The constructor first creates all canonicals, noting in the standins which of them
 * serve a destination, and then enters them into the index of entries. Approach bounds begin at
 * kNoCost and only come down, here and when the searches from destinations add transitions.
 */
#include "travexor/search/engine/destination_set.h"

namespace kovu::astar {

DestinationSet::DestinationSet(SearchRun& run) : run_(run), standins_(run.destinations.size()), entries_(run) {
  // Going on from one destination to the next gives other last digits than going there at once, and another time.
  const GroupBy rule = run.InputInvariantSearch || run.IsTimeDependent ? GroupBy::kPlace : GroupBy::kElement;
  for (const LocationGroup& group : GroupLocations(run.destinations, rule)) {
    if (IsMixed(group)) {
      AddMixedGroup(group);
      continue;
    }
    const uint32_t index = AddCanonical(*group.front(), *group.front(), group);
    for (const SearchLocation* member : group) StandinsOf(member).CanonicalIndex = index;
  }
  const CostEvaluator evaluator(run.network, run.request.TravelFromOrigins);
  for (uint32_t index = 0; index < size(); ++index) IndexCanonicalDestination(index, evaluator);
  run.statistics.DestStats.CanonicalCount = static_cast<int32_t>(size());
}

// The place is copied without its added cost because the members may differ in it; only their
// largest is kept. Cutoffs of 10 and 25 give 25, so that the member with the wider one loses
// nothing.
uint32_t DestinationSet::AddCanonical(const SearchLocation& place, const SearchLocation& representative,
                                      const LocationGroup& members) {
  CanonicalDestination& canonical = canonicals_.emplace_back(CanonicalDestination{place, &representative});
  canonical.AddedCost = ImpedanceUnits{};
  canonical.approach_bounds.fill(kNoCost);
  for (const SearchLocation* member : members) {
    canonical.TargetCount = std::max(canonical.TargetCount, member->TargetCount);
    canonical.Cutoff = std::max(canonical.Cutoff, member->Cutoff);
    canonical.largest_added_cost = std::max(canonical.largest_added_cost, member->AddedCost.value);
  }
  max_cutoff_ = std::max(max_cutoff_, canonical.Cutoff.value);
  return size() - 1;
}

// Take A, which allows only the along side, and B, which allows both. The along canonical stands
// for A and B and is not paired; the against one stands for B alone and is. CanonicalIndex stays
// kNoIndex for both.
void DestinationSet::AddMixedGroup(const LocationGroup& group) {
  const uint32_t first = size();
  for (const EdgeDirection side : kSides) {
    const SearchLocation* representative = Representative(group, side, !run_.request.TravelFromOrigins);
    if (!representative) continue;
    LocationGroup members = group;
    std::erase_if(members, [&](const SearchLocation* member) { return !member->Allows(side); });
    const uint32_t index = AddCanonical(OneSideOf(*representative, side), *representative, members);
    canonicals_[index].is_paired =
        std::ranges::all_of(members, [&](const SearchLocation* member) { return member->Allows(Opposite(side)); });
    for (const SearchLocation* member : members) {
      Standins& standins = StandinsOf(member);
      (side == EdgeDirection::kAlong ? standins.AlongCanonicalIndex : standins.AgainstCanonicalIndex) = index;
    }
  }
  // With a canonical on one side only there is nothing to link, and `other_side` stays kNoIndex.
  if (size() != first + 2) return;
  canonicals_[first].other_side = first + 1;
  canonicals_[first + 1].other_side = first;
}

void DestinationSet::IndexCanonicalDestination(uint32_t index, const CostEvaluator& evaluator) {
  const CanonicalDestination& canonical = canonicals_[index];
  const SearchNetwork& network = run_.network;
  const double bound = entries_.AddLocation(canonical, index, evaluator);
  if (canonical.IsJunction()) {
    // The bound belongs to the arc by which a search arrives here. A backward search arrives over
    // a leaving arc, against its direction.
    for (const Arc leaving : network.graph.ArcsFrom(network.JunctionOf(canonical))) {
      LowerApproachBounds(index, evaluator.IsForward() ? network.graph.opposite[leaving] : leaving, bound);
    }
    // A junction without edges can still be an origin's own.
    canonicals_[index].approach_bounds[run_.HierLevelCount] = bound;
    return;
  }
  for (const EdgeDirection side : kSides) {
    if (!canonical.Allows(side)) continue;
    const Arc arc = network.ArcOf(canonical, side);
    // Has to precede the lowering of the bounds, which looks this arc up and then begins at level
    // 1.
    if (!network.ExactSearch() && !run_.InputInvariantSearch) run_.UnscaledEdges.Set(arc);
    LowerApproachBounds(index, arc, bound);
  }
}

// With four levels, an arc of level 3 lowers the bounds of levels 3 and 4, but all four once it is
// unscaled. An arc unscaled only after this call would leave the bounds of the better levels too
// high.
void DestinationSet::LowerApproachBounds(uint32_t index, Arc arc, double remaining_cost) {
  ByLevel<double>& bounds = canonicals_[index].approach_bounds;
  for (int32_t level = run_.UnscaledEdges.Test(arc) ? 1 : run_.GetElementHierLevel(arc); level <= run_.HierLevelCount;
       ++level) {
    bounds[level] = std::min(bounds[level], remaining_cost);
  }
}

}  // namespace kovu::astar
