#include "travexor/routeindex/barrier_view.h"

#include <algorithm>
#include <bit>

#include "travexor/routeindex/single_costs.h"

namespace kovu::RouteIndex {

namespace {

constexpr uint32_t kLeavingBit = 1;
constexpr uint32_t kArrivingBit = 2;
constexpr uint32_t kViaShortcutFlagged = 1;

/// An arc of an adjacency storage as it lies in the file.
struct StoredArc {
  uint32_t via_id;
  uint32_t via_kind;
  uint32_t neighbour;
  uint32_t directions;

  explicit StoredArc(uint64_t entry)
      : via_id(static_cast<uint32_t>(entry)),
        via_kind(static_cast<uint32_t>(entry >> 32) & 3u),
        neighbour(static_cast<uint32_t>(entry >> 34) & 0x0FFFFFFFu),
        directions(static_cast<uint32_t>(entry >> 62)) {
    if (via_kind == kViaShortcutFlagged) via_kind = kShortcut;
  }
};

}  // namespace

LowerEdgeLists::Range LowerEdgeLists::Of(uint32_t edge, uint32_t bit, const RawAdjacencies& raw) {
  const auto [at, added] = ranges_.try_emplace(uint64_t{edge} << 2 | bit);
  if (!added) return at->second;
  const auto begin = static_cast<uint32_t>(lowers_.size());
  for (uint64_t i = 0; i < raw.size(); ++i) {
    const StoredArc arc(raw[i]);
    if ((arc.directions & bit) != 0) lowers_.push_back({arc.neighbour, static_cast<uint32_t>(i)});
  }
  const auto list = lowers_.begin() + begin;
  if (!std::is_sorted(list, lowers_.end(),
                      [](const LowerEdge& a, const LowerEdge& b) { return a.neighbour < b.neighbour; })) {
    std::stable_sort(list, lowers_.end(),
                     [](const LowerEdge& a, const LowerEdge& b) { return a.neighbour < b.neighbour; });
  }
  at->second = {begin, static_cast<uint32_t>(lowers_.size()) - begin};
  return at->second;
}

void LowerEdgeLists::Clear() {
  ranges_.clear();
  lowers_.clear();
}

RouteIndexBarrierView::RouteIndexBarrierView(const RouteIndexFiles& index, const RouteIndexBarrierTable& table,
                                             const RI_network_helper& helper, std::span<const IndexLocation> origins,
                                             std::span<const IndexLocation> destinations)
    : index_(index), table_(table), helper_(helper) {
  for (const IndexLocation& location : origins)
    for (const LocationPosition& position : location)
      if (position.kind == kEdge) origin_edges_.insert(position.element);
  for (const IndexLocation& location : destinations)
    for (const LocationPosition& position : location)
      if (position.kind == kEdge) destination_edges_.insert(position.element);
}

uint32_t RouteIndexBarrierView::GetElementCode(uint32_t kind, uint32_t id, uint32_t weight) const {
  if (BarriersChangedCosts() && table_.Has(id, kind)) return table_.GetCode(id, kind, weight);
  return index_.get_element_weight({kind, id}, weight);
}

double RouteIndexBarrierView::GetElementCost(uint32_t kind, uint32_t id, uint32_t weight, uint32_t label_mode) const {
  const uint32_t code = GetElementCode(kind, id, weight);
  if (!IsLabelReference(code)) return CodeValue(code);
  if (BarriersChangedCosts() && table_.Has(id, kind)) return table_.GetCost(id, kind, weight, label_mode);
  return index_.get_path_weight_for_label(label_mode == 5 ? 0 : static_cast<int>(label_mode), weight, LabelEntry(code));
}

double RouteIndexBarrierView::GetEdgeCost(uint32_t edge, uint32_t weight) const {
  if (BarriersChangedCosts() && table_.Has(edge, kEdge)) return table_.GetCost(edge, kEdge, weight, 5);
  return index_.get_element_weight(kEdge, edge, weight);
}

double RouteIndexBarrierView::GetPartialEdgeCost(uint32_t edge, uint32_t weight, double from, double to) const {
  if (from == 0.0 && to == 1.0) return GetEdgeCost(edge, weight);
  const double whole = index_.get_element_weight(kEdge, edge, weight);
  if (whole >= kImpassable) return kImpassable;
  double cost = (to - from) * whole;
  if (!BarriersChangedCosts() || !table_.Has(edge, kEdge)) return cost;
  std::vector<RouteIndexBarrier> barriers;
  table_.GetBarriers(kEdgeSide, edge, barriers);
  std::ranges::stable_sort(barriers, {}, &RouteIndexBarrier::fromPosition);
  for (const RouteIndexBarrier& barrier : barriers) {
    if (barrier.fromPosition > to) break;
    if (from > barrier.toPosition) continue;
    if (barrier.barrierType == RouteIndexBarrier::kRestriction) return kImpassable;
    const double overlap = (std::min(to, barrier.toPosition) - std::max(from, barrier.fromPosition)) * whole;
    cost += -overlap + (barrier.barrierType == RouteIndexBarrier::kAddedCost ? barrier.value : barrier.value * overlap);
  }
  return cost;
}

double RouteIndexBarrierView::GetJunctionCost(uint32_t junction, uint32_t weight_index) const {
  double cost = helper_.GetElementWeight(kJunction, junction, weight_index);
  if (!table_.HasBarriers(kJunctionSide, junction)) return cost;
  std::vector<RouteIndexBarrier> barriers;
  table_.GetBarriers(kJunctionSide, junction, barriers);
  for (const RouteIndexBarrier& barrier : barriers) {
    if (barrier.barrierType == RouteIndexBarrier::kRestriction) return kImpassable;
    cost = barrier.barrierType == RouteIndexBarrier::kScaledCost ? cost * barrier.value : cost + barrier.value;
  }
  return cost;
}

double RouteIndexBarrierView::GetLoopTurnCost(uint32_t edge, uint32_t weight) const {
  const uint32_t weight_index = helper_.WeightIndexOf(weight);
  const double turn = helper_.GetTurnWeight(edge, edge, weight_index);
  if (turn >= kImpassable) return kImpassable;
  const uint32_t junction = helper_.GetEndJunction(edge);
  if (!table_.HasBarriers(kJunctionSide, junction)) return turn;
  const double adjusted = GetJunctionCost(junction, weight_index);
  if (adjusted >= kImpassable) return kImpassable;
  return turn - helper_.GetElementWeight(kJunction, junction, weight_index) + adjusted;
}

void RouteIndexBarrierView::GetAdjacencies(uint32_t edge, const AdjacencyRequest& request,
                                           std::vector<AdjacencyRecord>& out) const {
  index_.GetAdjacencyRecords(edge, request, out);
  if (!BarriersChangedCosts()) return;
  const uint32_t used = std::min<uint32_t>(request.weightCount, 3);
  bool changed = false;
  for (AdjacencyRecord& record : out) {
    const uint32_t via = record.viaKind == kShortcut ? static_cast<uint32_t>(record.shortcutId) : record.viaId;
    const bool via_changed = table_.Has(via, record.viaKind);
    const bool neighbour_changed = table_.Has(record.neighbour, kEdge);
    if (!via_changed && !neighbour_changed) continue;
    changed = true;
    for (uint32_t k = 0; k < used; ++k) {
      const uint32_t weight = request.weightIds[k];
      if (via_changed) record.cost[k] = GetElementCost(record.viaKind, via, weight, record.transitionLabel);
      if (neighbour_changed) record.neighbourWeight[k] = GetEdgeCost(record.neighbour, weight);
    }
  }
  if (!changed) return;
  std::erase_if(out, [&](const AdjacencyRecord& record) {
    if (!origin_edges_.contains(record.neighbour) && !destination_edges_.contains(record.neighbour) &&
        record.neighbourWeight[0] >= kImpassable) {
      return true;
    }
    if (request.keepImpassable) return record.viaKind == kJunction && record.cost[0] >= kImpassable;
    return record.cost[0] >= kImpassable;
  });
}

void RouteIndexBarrierView::UnpackPath(uint32_t weight, uint32_t direction, std::vector<PathNode>& path) const {
  const bool forward = direction == 1;
  if (path.size() < 2) return;
  // The pairs tried share their edges: an edge near the top of the path meets one middle after another.
  thread_local LowerEdgeLists lowers;
  lowers.Clear();
  for (const PathNode& node : path) index_.PrefetchAdjacencyOffsets(node.edge);
  // The path is unpacked from its start: `path` holds what is done, and `ahead` the nodes still to reach, the next
  // last. A middle found goes to the top of `ahead`, so that the pair before it is tried next.
  thread_local std::vector<PathNode> ahead;
  ahead.assign(path.rbegin(), path.rend() - 1);
  path.resize(1);
  while (!ahead.empty()) {
    PathNode& first = path.back();
    PathNode& second = ahead.back();
    float prefix;
    float target;
    if (forward) {
      prefix = ToSingle(first.cost);
      if (path.size() != 1) prefix = SaturatingSum(prefix, CodeValue(GetElementCode(kEdge, first.edge, weight)));
      target = ToSingle(second.cost);
    } else {
      prefix = ToSingle(second.cost);
      if (ahead.size() != 1) prefix = SaturatingSum(prefix, CodeValue(GetElementCode(kEdge, second.edge, weight)));
      target = ToSingle(first.cost);
    }
    const ShortcutMiddle middle = FindShortcutMiddle(first.edge, second.edge, first.label, second.label, prefix, target,
                                                     direction, weight, lowers);
    if (!middle.found()) {
      path.push_back(second);
      ahead.pop_back();
      continue;
    }
    if (middle.turnWeight != FLT_MAX) (forward ? second : first).cost -= middle.turnWeight;
    ahead.push_back(
        {middle.middleEdge, SaturatingSum(prefix, forward ? middle.firstCost : middle.secondCost), middle.middleLabel});
    // Damaged shortcut lists can give middles without end.
    CheckPathLength(path.size() + ahead.size());
  }
}

void RouteIndexBarrierView::CheckPathLength(size_t nodes) const {
  // A least route passes each edge in each of its label states at most once.
  Require(nodes <= 8 * index_.Count(kEdge) + 8, "The route index path is longer than any route over the index");
}

ShortcutMiddle RouteIndexBarrierView::FindShortcutMiddle(uint32_t first, uint32_t second, uint8_t first_label,
                                                         uint8_t second_label, float prefix, float target,
                                                         uint32_t direction, uint32_t weight) const {
  LowerEdgeLists lowers;
  return FindShortcutMiddle(first, second, first_label, second_label, prefix, target, direction, weight, lowers);
}

ShortcutMiddle RouteIndexBarrierView::FindShortcutMiddle(uint32_t first, uint32_t second, uint8_t first_label,
                                                         uint8_t second_label, float prefix, float target,
                                                         uint32_t direction, uint32_t weight,
                                                         LowerEdgeLists& lowers) const {
  const ShortcutMiddle none;
  const uint32_t a = first_label;
  const uint32_t b = second_label;
  if (a == kNeutralLabel || b == kNeutralLabel) return none;
  uint32_t excluded = 2;
  bool two_ways = false;
  if (a == 2 && b == 2) {
    excluded = 0;
  } else if ((a == 2 && (b == 0 || b == 4)) || (a == 0 && b == 2) || (a == 3 && b == 2)) {
    excluded = 5;
  } else if ((a == 0 && b == 4) || (a == 3 && b == 0)) {
    excluded = 5;
    two_ways = true;
  }

  // Only an edge below both can be the middle, so the lower edges of the two are intersected first and only the arcs
  // to the edges they share are read further.
  const RawAdjacencies first_raw = index_.get_adjacencies({kEdge, first}, 1);
  const RawAdjacencies second_raw = index_.get_adjacencies({kEdge, second}, 1);
  const LowerEdgeLists::Range first_range = lowers.Of(first, kLeavingBit, first_raw);
  const LowerEdgeLists::Range second_range = lowers.Of(second, kArrivingBit, second_raw);
  const std::span<const LowerEdge> first_lower = lowers.Get(first_range);
  const std::span<const LowerEdge> second_lower = lowers.Get(second_range);
  thread_local std::vector<uint32_t> first_shared;
  thread_local std::vector<uint32_t> second_shared;
  first_shared.clear();
  second_shared.clear();
  // The shorter list leads and the longer is searched, as the lists of the edges at the top of a path are long.
  const bool first_leads = first_lower.size() <= second_lower.size();
  const std::span<const LowerEdge> leading = first_leads ? first_lower : second_lower;
  const std::span<const LowerEdge> searched = first_leads ? second_lower : first_lower;
  std::vector<uint32_t>& leading_shared = first_leads ? first_shared : second_shared;
  std::vector<uint32_t>& searched_shared = first_leads ? second_shared : first_shared;
  const auto by_neighbour = [](const LowerEdge& lower, uint32_t edge) { return lower.neighbour < edge; };
  // The next shared edge is mostly near the last one, so the search gallops out from there before it halves.
  const auto next_from = [&](std::span<const LowerEdge>::iterator from, uint32_t edge) {
    ptrdiff_t step = 1;
    while (step < searched.end() - from && from[step - 1].neighbour < edge) {
      from += step;
      step *= 2;
    }
    return std::lower_bound(from, from + std::min(step, searched.end() - from), edge, by_neighbour);
  };
  auto found = searched.begin();
  for (size_t i = 0; i < leading.size();) {
    const uint32_t edge = leading[i].neighbour;
    found = next_from(found, edge);
    if (found == searched.end()) break;
    if (found->neighbour != edge) {
      for (; i < leading.size() && leading[i].neighbour == edge; ++i) {
      }
      continue;
    }
    for (; i < leading.size() && leading[i].neighbour == edge; ++i) leading_shared.push_back(leading[i].at);
    for (; found != searched.end() && found->neighbour == edge; ++found) searched_shared.push_back(found->at);
  }
  if (first_shared.empty()) return none;

  // The codes of the shared arcs lie all over the file; asking for all of them first overlaps their misses.
  for (const auto& [raw, shared] : {std::pair{&first_raw, &first_shared}, std::pair{&second_raw, &second_shared}}) {
    for (const uint32_t at : *shared) {
      const StoredArc arc((*raw)[at]);
      index_.PrefetchElementWeight({arc.via_kind, arc.via_id}, weight);
    }
  }
  // And what each middle reads of its own edge; the one found is unpacked next, from its arcs.
  for (const uint32_t at : first_shared) {
    const uint32_t middle = StoredArc(first_raw[at]).neighbour;
    index_.PrefetchElementWeight({kEdge, middle}, weight);
    index_.PrefetchEdgeDataAndLabel(middle, weight);
    index_.PrefetchAdjacencyOffsets(middle);
  }

  // Both lists of shared arcs run by middle edge, in the same order; a middle's arcs are read only once every lower
  // middle has failed, and the first that joins the two at the target cost is the answer.
  constexpr std::pair<float, float> kNoPair{FLT_MAX, FLT_MAX};
  /// The candidate costs of the arcs of `shared` from `at` on that reach the middle `middle`, cheapest first; and, for
  /// a turn both ways, the two directions' costs of the last of them.
  const auto collect = [&](const RawAdjacencies& raw, const std::vector<uint32_t>& shared, size_t& at, uint32_t middle,
                           bool excluded_middle, std::vector<float>& candidates, std::pair<float, float>& pair) {
    candidates.clear();
    pair = kNoPair;
    for (; at < shared.size(); ++at) {
      const StoredArc arc(raw[shared[at]]);
      if (arc.neighbour != middle) break;
      if (excluded_middle) continue;
      const uint32_t code = GetElementCode(arc.via_kind, arc.via_id, weight);
      if (CodeValue(code) == FLT_MAX) continue;
      if (IsLabelReference(code)) {
        const float direction0 = ToSingle(GetElementCost(arc.via_kind, arc.via_id, weight, 0));
        if (two_ways) {
          const float direction1 = ToSingle(GetElementCost(arc.via_kind, arc.via_id, weight, 1));
          pair = {direction0, direction1};
          candidates.push_back(direction1);
        }
        if (direction0 != FLT_MAX) candidates.push_back(direction0);
      } else {
        const float cost = static_cast<float>(CodeValue(code));
        if (two_ways) pair = {cost, FLT_MAX};
        candidates.push_back(cost);
      }
    }
    std::ranges::sort(candidates);
  };
  const auto classify = [](float cost, std::pair<float, float> pair) {
    if (!NearlyEqual(cost, pair.first)) return 1;
    return NearlyEqual(pair.first, pair.second) ? 3 : 2;
  };
  thread_local std::vector<float> firsts;
  thread_local std::vector<float> seconds;
  std::pair<float, float> first_pair;
  std::pair<float, float> second_pair;
  size_t i = 0;
  size_t j = 0;
  while (i < first_shared.size() && j < second_shared.size()) {
    const uint32_t middle = StoredArc(first_raw[first_shared[i]]).neighbour;
    const uint8_t lambda = index_.get_element_label({kEdge, middle}, weight);
    collect(first_raw, first_shared, i, middle, lambda == excluded, firsts, first_pair);
    collect(second_raw, second_shared, j, middle, lambda == excluded, seconds, second_pair);
    if (firsts.empty() || seconds.empty()) continue;
    const float edge_cost = ToSingle(GetEdgeCost(middle, weight));
    if (edge_cost == FLT_MAX) continue;
    const ElementRef turn = index_.FindTurn(first, middle, second);
    const float turn_weight =
        turn.id == kNone ? FLT_MAX : static_cast<float>(CodeValue(GetElementCode(kTurn, turn.id, weight)));
    for (const float first_cost : firsts) {
      for (const float second_cost : seconds) {
        float total = SaturatingSum(edge_cost, first_cost);
        total = SaturatingSum(total, second_cost);
        if (turn_weight != FLT_MAX) total = SaturatingSum(total, turn_weight);
        total = SaturatingSum(total, prefix);
        if (!NearlyEqual(total, target)) continue;
        int label = -1;
        if (!two_ways || lambda != 0) {
          if (a == 2 && b == 2) {
            label = 2;
          } else if (a == 2 && b == 4) {
            label = lambda == 2 ? 2 : 4;
          } else if ((a == 2 && b == 0) || (a == 0 && b == 2) || (a == 0 && b == 4) || (a == 3 && b == 0)) {
            label = lambda;
          } else if (a == 0 && b == 0) {
            label = 0;
          } else if (a == 3 && b == 2) {
            label = lambda == 2 ? 2 : 3;
          } else {
            label = 4;
          }
        } else {
          const int one = classify(first_cost, first_pair);
          const int two = classify(second_cost, second_pair);
          if (one == two && one != 3) continue;
          if (one == 3 && two == 3) {
            label = 0;
          } else if (one == 1 || (one == 3 && two == 2)) {
            label = direction == 1 ? 4 : 3;
          } else {
            label = 0;
          }
        }
        return {first_cost, middle, second_cost, turn_weight, static_cast<uint8_t>(label)};
      }
    }
  }
  return none;
}

void RouteIndexBarrierView::CheckUnpackedPath(std::span<const uint32_t> edges) const {
  const auto steps_onto = [&](uint32_t from, uint32_t to) {
    for (const int storage : {0, 1}) {
      const RawAdjacencies raw = index_.get_adjacencies({kEdge, from}, storage);
      for (uint64_t i = 0; i < raw.size(); ++i) {
        const StoredArc arc(raw[i]);
        if (arc.neighbour == to && (arc.directions & kLeavingBit) != 0 && arc.via_kind != kShortcut) return true;
      }
    }
    return false;
  };
  constexpr uint8_t kEndsWhereItStarts = 0x40;
  // The lists of the path's edges lie all over the files: where they begin is asked for first for the whole path,
  // and each edge's lists a few pairs ahead, so that their misses overlap.
  constexpr size_t kListsAhead = 6;
  for (const uint32_t edge : edges) index_.PrefetchAdjacencyOffsets(edge);
  // The id map is read both ways, and a damaged one may give an edge no way back into the network.
  for (const uint32_t edge : edges) helper_.CheckNetworkEdge(edge);
  for (size_t i = 1; i < edges.size(); ++i) {
    if (i + kListsAhead < edges.size()) {
      for (const int storage : {0, 1}) index_.PrefetchAdjacencies(edges[i - 1 + kListsAhead], storage);
    }
    // Round an edge that ends where it starts, from the origin to a destination behind it.
    if (edges[i - 1] == edges[i] && (index_.get_edge_data(edges[i]) & kEndsWhereItStarts) != 0) continue;
    Require(steps_onto(edges[i - 1], edges[i]), "The unpacked route index path has a gap between two of its edges");
  }
}

}  // namespace kovu::RouteIndex
