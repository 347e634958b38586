/*
 * Recognizes where a route leaves a road for ramps and tells it as one maneuver named for the road
 * at the far end. RecognizeRamp finds the end of the run, marks the junctions, and passes the
 * result to TellRamp. Marks are how the steps communicate: the one for a highway reached by ramp
 * makes TellRamp add the span of the whole run. In that case the resume position also moves past
 * the merge.
 */
#include "travexor/directions/core/recognizers/ramps.h"

#include "travexor/directions/core/model/item_spans.h"
#include "travexor/directions/core/recognizers/forks.h"
#include "travexor/directions/core/recognizers/item_names.h"
#include "travexor/directions/core/recognizers/lanes.h"

namespace kovu::travexor::directions {
namespace {

// Accepts less than 45 degrees to either side, so 330 passes while 45 and 50 do not. Edges without
// a usable direction never count as straight.
bool IsStraightContinuation(const edge_element& a, const edge_element& b) {
  if (IsDegenerateEdge(a) || IsDegenerateEdge(b) || !a.immedaite_azimuth.valid() || !b.immedaite_azimuth.valid())
    return false;
  const float angle = TurnAngle(a, b);
  return angle < 45 || angle > 315;
}

/// A major road counts as a highway where a ramp meets it at a small angle. `road` is one of the junction's two edges.
bool IsHighwayAt(position at, const edge_element& road) {
  // The angle is read from both edges at the junction, so a major road needs an edge on either
  // side of `at`.
  return road.type == element_type::highway_road ||
         (road.type == element_type::major_road && IsStraightContinuation(EdgeBefore(at), EdgeAfter(at)));
}

bool IsHighwayEntry(position edge) { return edge && IsHighwayAt(edge.previous_junction(), edge.edge()); }

bool LeadsOnWithoutChoice(position start, position end, recognition_context& context) {
  for (position at : position_range(start, end)) {
    // The run may include roundabouts, and one of them makes the answer false just as a fork does.
    if (EdgeAfter(at).type != element_type::ramp || IsForkAmongEquals(at, context)) return false;
  }
  return true;
}

position FirstEdgePastRamps(position at) {
  // Does not halt at stops, unlike FindEndOfRampRun, and gives an empty position when the route
  // ends on a ramp.
  position edge = at.next_edge();
  while (edge && edge.edge().type == element_type::ramp) edge = edge.next_edge();
  return edge;
}

/// A ramp that lies straight ahead takes its side from the roads beside it.
maneuver_code RampCode(position at, recognition_context& context) {
  const maneuver_code code = TurnAngleToRampManeuverCode(TurnAngleAt(at));
  if (code != maneuver_code::straight) return code;
  const maneuver_code fork = GeometricalForkCode(at, context);
  // Marked for every fork found, even one that leaves the code `straight`.
  if (fork != maneuver_code::unknown) Mark(at, junction_flag::geometrical_fork);
  if (fork == maneuver_code::left_fork) return maneuver_code::left_ramp;
  return fork == maneuver_code::right_fork ? maneuver_code::right_ramp : code;
}

void TellRamp(position start, position end, const edge_element& road, recognition_context& context) {
  Mark(start, junction_flag::turn_to_ramp);
  if (IsHighwayAt(start, EdgeBefore(start))) Mark(start, junction_flag::ramp_from_highway);
  DirectionItem item = MakeJunctionItem(start, RampCode(start, context));
  SetItemNames(road, context, item);
  // Reads a mark that RecognizeRamp sets, so the marks must be in place before this call.
  if (HasMark(start, junction_flag::turn_to_highway_preceded_by_ramp)) AppendSpanBetweenJunctions(item, start, end);
  item.turn_angles = {TurnAngleAt(start)};
  SignpostFill(start, context, item);
  AppendLaneEntries(JunctionLanes(start.junction()), item);
  context.items.push_back(std::move(item));
}

bool EntersRamp(position at) {
  if (!HasEdgesAround(at) || EdgeAfter(at).type != element_type::ramp) return false;
  // Coming from a ramp or a roundabout, the route is not leaving a road, so no new ramp maneuver
  // starts.
  return EdgeBefore(at).type != element_type::ramp && EdgeBefore(at).type != element_type::roundabout_road;
}

bool RecognizeRamp(position start, position& resume, recognition_context& context) {
  if (!EntersRamp(start)) return false;
  const position end = FindEndOfRampRun(start);
  if (!end) return false;
  const bool dead_end = end.is_stop() || !end.next_edge();
  // On a dead end there is no road beyond, so the run's last edge gives the name. That edge is a
  // ramp or a roundabout and thus not a highway entry.
  const position road = dead_end ? end.previous_edge() : end.next_edge();

  Mark(start, junction_flag::maneuver_point);
  if (IsHighwayEntry(road) && LeadsOnWithoutChoice(start, end, context)) {
    Mark(start, junction_flag::turn_to_highway_preceded_by_ramp);
    // Skips the junctions of the run and `end` itself, because this item already covers the merge.
    resume = end.next_junction();
  }
  // A run that ends at a stop may have more ramps behind it, so these are passed before looking
  // for the highway.
  if (IsHighwayEntry(FirstEdgePastRamps(end))) Mark(end, junction_flag::ramp_to_highway);

  // With no other road to take, a ramp back onto the same road is only that road going on.
  const bool has_choice = start.element().type == element_type::road_intersection;
  if (!has_choice && !dead_end && EdgesShareFullName(EdgeBefore(start), road.edge())) return false;
  TellRamp(start, end, road.edge(), context);
  return true;
}

}  // namespace

const recognizer ramp_recognizer{HasRoadClasses, RecognizeRamp};

}  // namespace kovu::travexor::directions
