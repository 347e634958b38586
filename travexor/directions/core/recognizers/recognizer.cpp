/*
 * Drives recognizers along the route and supplies the measuring and item-building helpers they
 * share. A recognizer_runner remembers its last result and the position where it expires, so
 * asking again within that stretch does not run the recognizer again. Advance moves the caller's
 * position to that point after a match. InsertInRouteOrder lets a recognizer add an item behind
 * ones already told.
 */
#include "travexor/directions/core/recognizers/recognizer.h"

#include <algorithm>

namespace kovu::travexor::directions {
namespace {

double LengthBetween(position from, position to) {
  return to.element().accumulated_length - from.element().accumulated_length;
}

bool LiesAfter(const DirectionItem& other, const DirectionItem& item) {
  const position at = item.position;
  // A junction item is compared by junctions, so an item on an edge is represented by the junction
  // before it.
  if (at.is_junction()) return (other.position.is_edge() ? other.position.previous_junction() : other.position) > at;
  if (other.position != at) return other.position > at;
  // Fractions follow the direction of travel, which raw edge positions do not when the edge is
  // travelled backwards.
  return TraversalFraction(at.edge(), other.edge_position) >= TraversalFraction(at.edge(), item.edge_position);
}

}  // namespace

bool recognizer_runner::Test(position at) {
  if (!enabled_) return false;
  if (at >= resume_) {
    // The default must be set before the call, which may push it further. If a match at junction 3
    // sets it to 6, tests at 4 and 5 return the result from 3.
    resume_ = at.next_junction();
    last_result_ = owner_.recognize(at, resume_, context_);
  }
  return last_result_;
}

bool recognizer_runner::Advance(position& at) {
  if (!Test(at)) return false;
  at = resume_;
  return true;
}

bool AdvanceFirstMatch(std::initializer_list<recognizer_runner*> runners, position& at) {
  // Stops at the first match, so the order of the runners is their priority and the position moves
  // at most once.
  return std::ranges::any_of(runners, [&](recognizer_runner* runner) { return runner->Advance(at); });
}

bool AlwaysEnabled(const recognition_context&) { return true; }
bool HasRoadClasses(const recognition_context& context) {
  return IsValidFieldIndex(context.data.configuration.road_class);
}
bool HasManeuverClasses(const recognition_context& context) {
  return IsValidFieldIndex(context.data.configuration.maneuver_class);
}

bool IsNetworkJunction(position at) {
  return at.element().type == element_type::junction || at.element().type == element_type::road_intersection;
}

bool IsWithin(double meters, position from, position to) {
  // Both this test and IsBeyond are strict, so a length exactly at the limit satisfies neither.
  return LengthBetween(from, to) < from.route().units.FromMeters(meters);
}
bool IsBeyond(double meters, position from, position to) {
  return LengthBetween(from, to) > from.route().units.FromMeters(meters);
}

position FindEndOfTypeRun(position start, std::initializer_list<element_type> types) {
  // This value is returned when the first edge is already of another type. For ramp, ramp, street
  // the result is the junction after the second ramp, unless a stop ends the run sooner.
  position run_end = start.route().end_position();
  for (position edge = start.next_edge(); edge && edge.next_junction(); edge = edge.next_edge()) {
    if (std::ranges::find(types, edge.edge().type) == types.end()) break;
    run_end = edge.next_junction();
    if (run_end.is_stop()) break;
  }
  return run_end;
}

DirectionItem MakeJunctionItem(position at, maneuver_code code) {
  DirectionItem item(at, code);
  item.SetTime(JunctionArrivalTime(at.junction()));
  return item;
}

DirectionItem MakeEdgeItem(position edge, double source_position, maneuver_code code) {
  DirectionItem item(edge, code);
  item.edge_position = source_position;
  item.SetTime(TimeAtEdgePosition(edge.edge(), source_position));
  return item;
}

void InsertInRouteOrder(DirectionItem item, item_list& items) {
  // A binary search, so the list must already be in route order. Inserting may invalidate
  // references to its items.
  const auto place =
      std::ranges::partition_point(items, [&](const DirectionItem& other) { return !LiesAfter(other, item); });
  items.insert(place, std::move(item));
}

}  // namespace kovu::travexor::directions
