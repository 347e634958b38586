/*
 * Tells the arrive and depart items of a stop, and the first maneuver that leads away from it.
 * These are separate recognizers: the stop's items do not move the walk, while a departure resumes
 * at the junction after the one it really starts from. That place is found by skipping edges
 * without length. A departure also looks for a cross street ahead, unless an edge with length
 * already lies behind it.
 */
#include "travexor/directions/core/recognizers/stops.h"

#include "travexor/base/mile_distances.h"
#include "travexor/directions/core/recognizers/item_names.h"

namespace kovu::travexor::directions {
namespace {

/// How far ahead a departure looks for a cross street to head toward: a mile.
constexpr double kCrossStreetMeters = kMileMeters;

enum class Travel { kByVehicle, kOnFoot };

bool KnowsDestinations(const recognition_context& context) { return context.data.schema.destinations.is_bound(); }
bool KnowsStops(const recognition_context& context) {
  return context.data.schema.origins.is_bound() && KnowsDestinations(context);
}

bool HasLengthOnIncomingEdge(position at) {
  const position in = at.previous_edge();
  // With 1200 at the junction and 1200 at the edge, the edge has no length; with 1235 at the edge
  // it has 35.
  return in && in.edge().accumulated_length != in.previous_junction().element().accumulated_length;
}

void TellStop(position at, maneuver_code code, zoned_time time, recognition_context& context) {
  junction_element& stop = at.junction();
  // Without a way there, it lies on neither side.
  if (code == maneuver_code::arrive && !HasLengthOnIncomingEdge(at))
    stop.properties.edit_stop().arrive_curb_approach.reset();
  DirectionItem item(at, code);
  item.SetTime(time);
  item.names = {FirstName(stop.names)};
  if (context.settings.include_alternate_names)
    item.alternate_names = {SelectAlternateName(stop.names, context.settings)};
  context.items.push_back(std::move(item));
}

bool RecognizeStop(position at, position&, recognition_context& context) {
  using enum maneuver_code;
  const DirectionsSchema& schema = context.data.schema;
  const bool is_origin = IsRouteOrigin(at, schema);
  const bool is_destination = IsRouteDestination(at, schema);
  if (!at.is_stop() && !is_origin && !is_destination) return false;

  Mark(at, junction_flag::maneuver_point);
  const zoned_time arrival = JunctionArrivalTime(at.junction());
  const zoned_time departure = JunctionDepartTime(at.junction());
  // If the route's origin and destination are the same record, the order turns round. Arrival at
  // 9:00 and departure at 9:10 give depart 9:00, arrive 9:10, where a stop on the way gives arrive
  // 9:00, depart 9:10.
  if (context.route.origin_id == context.route.destination_id && schema.origins.id == schema.destinations.id) {
    TellStop(at, depart, arrival, context);
    TellStop(at, arrive, departure, context);
  } else if (is_origin || is_destination) {
    TellStop(at, is_origin ? depart : arrive, arrival, context);
  } else {
    TellStop(at, arrive, arrival, context);
    TellStop(at, depart, departure, context);
  }
  return true;
}

bool IsWalkableDepartEdge(position edge) {
  if (!edge.is_edge() || !edge.next_junction()) return false;
  const element_type next = edge.next_junction().element().type;
  // An edge without length that leads straight to another stop or a break leaves nothing to set
  // off along.
  return !IsDegenerateEdge(edge.edge()) || (next != element_type::stop && next != element_type::rest_break);
}

bool IsDriveableDepartEdge(position edge) {
  return IsWalkableDepartEdge(edge) && edge.edge().type != element_type::roundabout_road &&
         edge.edge().type != element_type::ferry;
}

position FindDepartIntersection(position start, Travel travel) {
  for (position at = start.next_junction(); at && !IsBeyond(kCrossStreetMeters, start, at); at = at.next_junction()) {
    // A vehicle's search ends where a transit ride begins; on foot it goes on through the ride.
    if (travel == Travel::kByVehicle && (!at.next_edge() || EdgeAfter(at).type == element_type::transit)) break;
    if (at.element().type == element_type::road_intersection) return at;
  }
  return start.route().end_position();
}

/// Returns the next junction.
position TellDeparture(position at, maneuver_code code, Travel travel, recognition_context& context) {
  Mark(at, junction_flag::maneuver_point);
  DirectionItem item(at, code);
  item.SetTime(InterpolatedElementTime(EdgeAfter(at), 0));
  SetItemNames(EdgeAfter(at), context, item);
  if (!PreviousEdgeWithLength(at)) {
    if (const position intersection = FindDepartIntersection(at, travel))
      DepartCrossStreetFill(intersection, context, item);
  }
  context.items.push_back(std::move(item));
  return at.next_junction();
}

bool RecognizeDeparture(position stop, position& resume, recognition_context& context) {
  const bool starts_with_break =
      stop.element().type == element_type::rest_break && IsRouteOrigin(stop, context.data.schema);
  if (!stop.is_stop() && !starts_with_break) return false;
  // From here on `at` counts instead of `stop`: the edge, the U-turn mark and the driving side are
  // read where the skipped edges end.
  const position at = SkipZeroLengthEdges(stop);
  if (!IsDriveableDepartEdge(at.next())) return false;
  const maneuver_code code = HasMark(at, junction_flag::u_turn) ? maneuver_code::u_turn : maneuver_code::straight;
  resume = TellDeparture(at, AdjustCodeForDrivingSide(code, EdgeAfter(at).driving_side), Travel::kByVehicle, context);
  return true;
}

bool RecognizeIndoorDeparture(position stop, position& resume, recognition_context& context) {
  const position at = SkipZeroLengthEdges(stop);
  if (!stop.is_stop() || !IsWalkableDepartEdge(at.next())) return false;
  resume = TellDeparture(at, maneuver_code::straight, Travel::kOnFoot, context);
  return true;
}

}  // namespace

const recognizer stop_recognizer{KnowsStops, RecognizeStop};
const recognizer depart_recognizer{KnowsDestinations, RecognizeDeparture};
const recognizer indoor_depart_recognizer{KnowsDestinations, RecognizeIndoorDeparture};

position SkipZeroLengthEdges(position at) {
  // Halts before another stop, so that none is skipped. If edges without length lead from stop A
  // through J1 to J2, and the next edge is 50 m long, the result is J2. If the first such edge
  // leads to stop B, the result is A.
  while (at.next_junction() && !at.next_junction().is_stop() && at.next_edge() && IsDegenerateEdge(EdgeAfter(at))) {
    at = at.next_junction();
  }
  return at;
}

}  // namespace kovu::travexor::directions
