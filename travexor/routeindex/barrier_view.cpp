/*
 * Lays the costs changed by barriers over those stored in the index. Whole elements take their
 * code from the table when it has one and from the index otherwise, while partial edges, junctions
 * and loop turns are worked out from the barriers themselves. GetAdjacencies patches the index's
 * records in the same way and then drops impassable ones, sparing edges that hold an origin or
 * destination, which the constructor collects. Path unpacking is handed to a PathUnpacker built on
 * this view.
 */
#include "travexor/routeindex/barrier_view.h"

#include <algorithm>
#include <bit>

#include "travexor/routeindex/path_unpacker.h"

namespace kovu::RouteIndex {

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
  // A reference only has meaning in the store that issued it, so this repeats the test made in
  // GetElementCode: a table code must not be looked up among the index's label entries.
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
  // Tested before scaling, since a fraction of an impassable cost would pass for a finite one.
  if (whole >= kImpassable) return kImpassable;
  double cost = (to - from) * whole;
  if (!BarriersChangedCosts() || !table_.Has(edge, kEdge)) return cost;
  std::vector<RouteIndexBarrier> barriers;
  table_.GetBarriers(kEdgeSide, edge, barriers);
  // Ordering by start lets the loop stop at the first barrier beyond the stretch.
  std::ranges::stable_sort(barriers, {}, &RouteIndexBarrier::fromPosition);
  for (const RouteIndexBarrier& barrier : barriers) {
    if (barrier.fromPosition > to) break;
    // Both range tests are strict, so a barrier that merely touches an end of the stretch still
    // applies, as a point barrier at 0.5 does to a stretch starting at 0.5.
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
    // Barriers act in the order they were added: a cost of 5 with 2 added and then scaled by 3
    // gives 21, the other way round 17.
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
  // The turn weight is taken to include the junction's plain weight, which is exchanged for the
  // adjusted one: turn 8, junction 3, adjusted 5 gives 10. The impassable checks above keep that
  // marker out of this sum.
  return turn - helper_.GetElementWeight(kJunction, junction, weight_index) + adjusted;
}

void RouteIndexBarrierView::GetAdjacencies(uint32_t edge, const AdjacencyRequest& request,
                                           std::vector<AdjacencyRecord>& out) const {
  index_.GetAdjacencyRecords(edge, request, out);
  if (!BarriersChangedCosts()) return;
  // Barrier costs are written for the first three requested weights at most.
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
  // When no record was touched, the index's list is returned as it came, without the filter below.
  if (!changed) return;
  std::erase_if(out, [&](const AdjacencyRecord& record) {
    // An origin or destination edge may be travelled only in part, so a barrier that closes the
    // whole edge need not close the stretch in use; GetPartialEdgeCost settles that. Passability
    // is judged by the first weight alone.
    if (!origin_edges_.contains(record.neighbour) && !destination_edges_.contains(record.neighbour) &&
        record.neighbourWeight[0] >= kImpassable) {
      return true;
    }
    // Even when impassable records are to be kept, those reached through an impassable junction
    // go; other kinds stay.
    if (request.keepImpassable) return record.viaKind == kJunction && record.cost[0] >= kImpassable;
    return record.cost[0] >= kImpassable;
  });
}

void RouteIndexBarrierView::UnpackPath(uint32_t weight, uint32_t direction, std::vector<PathNode>& path) const {
  PathUnpacker(*this).UnpackPath(weight, direction, path);
}

// The limit grows with the edge count: an index of 100 edges accepts 808 nodes and refuses 809.
void RouteIndexBarrierView::CheckPathLength(size_t nodes) const {
  // A least route passes each edge in each of its label states at most once.
  Require(nodes <= 8 * index_.Count(kEdge) + 8, "The route index path is longer than any route over the index");
}

ShortcutMiddle RouteIndexBarrierView::FindShortcutMiddle(uint32_t first, uint32_t second, uint8_t first_label,
                                                         uint8_t second_label, float prefix, float target,
                                                         uint32_t direction, uint32_t weight) const {
  return PathUnpacker(*this).FindShortcutMiddle(first, second, first_label, second_label, prefix, target, direction,
                                                weight);
}

void RouteIndexBarrierView::CheckUnpackedPath(std::span<const uint32_t> edges) const {
  PathUnpacker(*this).CheckUnpackedPath(edges);
}

}  // namespace kovu::RouteIndex
