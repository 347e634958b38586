/*
 * Copies lane data into maneuver items and tells other lanes as `lane_guidance` items.
 * RecognizeLanes offers the lanes along the incoming edge and then those at the junction to
 * TellLanes, which drops sets that add nothing. FindTurnLanes and AppendLaneEntries serve
 * recognizers that put lanes on their own items.
 */
#include "travexor/directions/core/recognizers/lanes.h"

#include <algorithm>
#include <ranges>

namespace kovu::travexor::directions {
namespace {

// Skips items on edges and judges only the latest junction item. `lanes` must not be empty, which
// TellLanes checks beforehand.
bool IsSameLanesAsLastManeuver(const lane_list& lanes, const item_list& items) {
  for (const DirectionItem& item : std::views::reverse(items)) {
    if (!item.position.is_junction()) continue;
    return HasMark(item.position, junction_flag::maneuver_point) && !item.lanes.empty() &&
           item.lanes.front().lane_set_id == lanes.front().lane_set_id;
  }
  return false;
}

/// All lanes lead the same way, and each of them follows the route.
bool AreLanesUninformative(const lane_list& lanes) {
  bool lane_follows = false;
  // Entries of one lane stand next to each other, and one following entry is enough for the lane.
  // For lanes 1, 1, 2 with follows no, yes, yes, the result is true; if lane 2 did not follow, it
  // would be false.
  for (size_t i = 0; i < lanes.size(); ++i) {
    if (lanes[i].direction != lanes.front().direction) return false;
    const bool next_lane = i > 0 && lanes[i].lane != lanes[i - 1].lane;
    if (next_lane && !lane_follows) return false;
    lane_follows = lanes[i].follows_route || (lane_follows && !next_lane);
  }
  return lane_follows;
}

bool TellLanes(const lane_list& lanes, DirectionItem item, item_list& items) {
  if (lanes.empty() || IsSameLanesAsLastManeuver(lanes, items) || AreLanesUninformative(lanes)) return false;
  AppendLaneEntries(lanes, item);
  InsertInRouteOrder(std::move(item), items);
  return true;
}

bool RecognizeLanes(position at, position&, recognition_context& context) {
  constexpr maneuver_code kCode = maneuver_code::lane_guidance;
  bool told = false;
  if (const position in = at.previous_edge(); in && in.edge().lanes) {
    for (const auto& [place, lanes] : *in.edge().lanes)
      told |= TellLanes(lanes, MakeEdgeItem(in, place, kCode), context.items);
  }
  // At a maneuver point the lanes are left to the maneuver's own item.
  if (!HasMark(at, junction_flag::maneuver_point))
    told |= TellLanes(JunctionLanes(at.junction()), MakeJunctionItem(at, kCode), context.items);
  return told;
}

}  // namespace

const recognizer lanes_recognizer{AlwaysEnabled, RecognizeLanes};

void AppendLaneEntries(const lane_list& lanes, DirectionItem& item) {
  // Only neighbors are compared, so A, A, B, A becomes A, B, A.
  std::ranges::unique_copy(lanes, std::back_inserter(item.lanes), [](const lane_entry& a, const lane_entry& b) {
    return a.lane == b.lane && a.direction == b.direction;
  });
}

const lane_list& FindTurnLanes(position start, position turn) {
  for (position at = turn; at != start; at = at.previous_junction()) {
    // The search runs backwards, so the junction is checked before the edge that leads to it.
    if (!JunctionLanes(at.junction()).empty()) return JunctionLanes(at.junction());
    const edge_element& in = EdgeBefore(at);
    if (in.lanes && !in.lanes->empty()) {
      // Places are ordered along the edge's source direction. With lanes at 10 and 40, the last
      // ones met are at 40 when travelling forward and at 10 when travelling against it.
      return IsForwardTraversal(in) ? in.lanes->rbegin()->second : in.lanes->begin()->second;
    }
  }
  return JunctionLanes(start.junction());
}

}  // namespace kovu::travexor::directions
