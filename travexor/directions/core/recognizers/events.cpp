/*
 * Adds items where the local clock changes, where the route begins to violate a restriction, and
 * where a closure lies on the edge ahead. The conditions paired with the functions check that the
 * needed fields, restriction names or start time are present. Nothing is told before a missing or
 * degenerate edge, and `resume` is left alone throughout. ClockChangeAt sorts a change into one of
 * two kinds, and each clock recognizer takes one, so the same change is not told twice.
 */
#include "travexor/directions/core/recognizers/events.h"

#include <algorithm>

namespace kovu::travexor::directions {
namespace {

/// Usage values from here on ask to avoid; smaller ones to prefer.
constexpr double kLeastAvoidance = 1.0;

bool HasEdgeWithLengthAfter(position at) { return at.next_edge() && !IsDegenerateEdge(EdgeAfter(at)); }

bool HasTimes(const recognition_context& context) { return IsValidFieldIndex(context.data.configuration.time); }
bool HasTimeZones(const recognition_context& context) {
  return HasTimes(context) && IsValidFieldIndex(context.data.configuration.time_zone);
}

enum class ClockChange { kNone, kOtherZone, kSameZone };

ClockChange ClockChangeAt(position at, const recognition_context& context) {
  // Compares against the last edge with a length, so zero-length edges in between do not hide a
  // change.
  const position in = PreviousEdgeWithLength(at);
  if (!in || !HasEdgeWithLengthAfter(at)) return ClockChange::kNone;
  const element_properties& before = in.edge().properties;
  const element_properties& after = EdgeAfter(at).properties;
  if (!before.utc_offset || !after.utc_offset || before.utc_offset == after.utc_offset) return ClockChange::kNone;
  // Where a zone id is missing on either side, the change counts as kSameZone: an offset going
  // from 60 to 120 with one id unknown is told as a change within the zone.
  const bool zones_known = HasTimeZones(context) && before.timezone_id && after.timezone_id;
  return zones_known && before.timezone_id != after.timezone_id ? ClockChange::kOtherZone : ClockChange::kSameZone;
}

template <ClockChange kChange>
bool RecognizeClockChange(position at, position&, recognition_context& context) {
  if (ClockChangeAt(at, context) != kChange) return false;
  context.items.emplace_back(at, maneuver_code::time_zone_change).SetTime(InterpolatedElementTime(EdgeAfter(at), 0));
  return true;
}

bool HasRestrictions(const recognition_context& context) { return !context.route.restriction_names.empty(); }

bool BeginsToViolate(position at, size_t restriction) {
  const auto violates = [&](const auto& element) { return Violates(element.restrictions, restriction); };
  const position in = at.previous_edge();
  // Where two edges with length in a row violate the same restriction, the second does not count
  // as a new beginning. After a degenerate edge the violation is told anew. The junction and its
  // turns count by themselves, whatever the edge before does, but the junction not at a stop.
  const bool goes_on = in && !IsDegenerateEdge(in.edge()) && violates(in.edge());
  return (violates(EdgeAfter(at)) && !goes_on) || (!at.is_stop() && violates(at.junction())) ||
         std::ranges::any_of(at.junction().turns, violates);
}

bool RecognizeViolations(position at, position&, recognition_context& context) {
  if (!HasEdgeWithLengthAfter(at)) return false;
  directions_route& route = context.route;
  // Several restrictions can begin at one junction, each with its own item, so success is read
  // from the growth of the list.
  const size_t count = context.items.size();
  for (size_t i = 0; i < route.restriction_usages.size(); ++i) {
    // The index `i` stands for the same restriction in the usages, in the names and in the
    // elements' restriction sets, so their order must stay in step.
    if (route.restriction_usages[i] < kLeastAvoidance || !BeginsToViolate(at, i)) continue;
    DirectionItem& item = context.items.emplace_back(MakeJunctionItem(at, maneuver_code::restriction_violation));
    name_record& name = item.names.emplace_back(PlainName(route.restriction_names.at(i)));
    name.voice = name.name;
  }
  return context.items.size() > count;
}

bool HasStartTime(const recognition_context& context) { return context.route.start_time.has_value(); }

bool RecognizeClosure(position at, position&, recognition_context& context) {
  if (!HasEdgeWithLengthAfter(at)) return false;
  const std::optional<edge_extent> closure = EdgeAfter(at).properties.sparse().closure;
  // The item sits on the edge at the point where the closure starts, not at the junction.
  if (closure)
    context.items.push_back(MakeEdgeItem(at.next_edge(), closure->start, maneuver_code::restriction_violation));
  return closure.has_value();
}

}  // namespace

const recognizer timezone_change_recognizer{HasTimeZones, RecognizeClockChange<ClockChange::kOtherZone>};
const recognizer daylight_saving_time_recognizer{HasTimes, RecognizeClockChange<ClockChange::kSameZone>};
const recognizer restriction_violation_recognizer{HasRestrictions, RecognizeViolations};
const recognizer road_closure_recognizer{HasStartTime, RecognizeClosure};

}  // namespace kovu::travexor::directions
