/*
 * Turns the way from a roundabout's entry to its exit into one item at the entry. The recognizers
 * share `RecognizeRoundabout`, which finds the exit, lets a matcher accept or decline, sets the
 * marks and picks the place to resume. The matchers differ in the road they name and in how strict
 * they are. The simple one declines nothing, so the others have to be asked before it.
 */
#include "travexor/directions/core/recognizers/roundabouts.h"

#include "travexor/directions/core/model/item_spans.h"
#include "travexor/directions/core/recognizers/item_names.h"
#include "travexor/directions/core/recognizers/lanes.h"
#include "travexor/directions/core/recognizers/u_turns.h"

namespace kovu::travexor::directions {
namespace {

constexpr double kLongestUTurnMeters = 400;

struct Roundabout {
  position entry;
  position exit;
};

// Counts the junctions after the entry, up to and including the exit, that have an outgoing
// adjacency. With J1, J2 and J3 after the entry, the exit at J3 and adjacencies at J1 and J3, the
// result is 2. It is 0 if the route stops on the roundabout.
uint32_t CountRoundaboutExits(const Roundabout& roundabout) {
  if (roundabout.exit.is_stop()) return 0;
  uint32_t count = 0;
  for (position at : position_range(roundabout.entry.next_junction(), roundabout.exit.next()))
    count += HasOutgoingAdjacency(at);
  return count;
}

/// `road` is the one that the item names.
DirectionItem MakeRoundaboutItem(const Roundabout& roundabout, maneuver_code code, const edge_element& road,
                                 const recognition_context& context) {
  DirectionItem item = MakeJunctionItem(roundabout.entry, AdjustCodeForDrivingSide(code, road.driving_side));
  SetItemNames(road, context, item);
  item.exit_number = CountRoundaboutExits(roundabout);
  if (!IsEventCode(code)) AppendSpanBetweenJunctions(item, roundabout.entry, roundabout.exit);
  AppendLaneEntries(JunctionLanes(roundabout.entry.junction()), item);
  return item;
}

position FindEndOfExitRamp(position exit) {
  return exit.is_stop() ? exit.route().end_position() : FindEndOfTypeRun(exit, {element_type::ramp});
}

std::optional<DirectionItem> MatchHighwayStay(const Roundabout& roundabout, const recognition_context& context) {
  if (!roundabout.entry.previous_edge() || !roundabout.exit.next_edge()) return std::nullopt;
  const edge_element& in = EdgeBefore(roundabout.entry);
  const edge_element& out = EdgeAfter(roundabout.exit);
  const float angle = TurnAngle(in, out);
  // Angles up to 90 and from 270 count as going on, so 90 still passes and 100 does not.
  if (in.type != out.type || !IsHighwayOrMajorRoad(in) || (angle > 90 && angle < 270) || !EdgesShareFullName(in, out))
    return std::nullopt;
  const bool is_maneuver = context.settings.flags.has(generation_flag::highway_stay_is_maneuver);
  return MakeRoundaboutItem(roundabout, is_maneuver ? maneuver_code::roundabout : maneuver_code::general_event, out,
                            context);
}

bool IsRoundaboutUTurn(const Roundabout& roundabout) {
  const position in = roundabout.entry.previous_edge();
  // This is the second edge after the exit, so a route with a single edge left does not match. The
  // item's own angle is taken to the first edge and may differ from the one tested here.
  const position back = roundabout.exit.next_edge().next_edge();
  return in && back && IsWithin(kLongestUTurnMeters, roundabout.entry, roundabout.exit) &&
         IsTurnBackAngle(TurnAngle(in.edge(), back.edge())) && EdgesShareName(in.edge(), back.edge());
}

std::optional<DirectionItem> MatchUTurn(const Roundabout& roundabout, const recognition_context& context) {
  if (roundabout.exit.is_stop() || !IsRoundaboutUTurn(roundabout)) return std::nullopt;
  const edge_element& out = EdgeAfter(roundabout.exit);
  DirectionItem item = MakeRoundaboutItem(roundabout, maneuver_code::u_turn, out, context);
  item.turn_angles = {TurnAngle(EdgeBefore(roundabout.entry), out)};
  return item;
}

std::optional<DirectionItem> MatchRamp(const Roundabout& roundabout, const recognition_context& context) {
  const position ramp_end = FindEndOfExitRamp(roundabout.exit);
  if (!ramp_end) return std::nullopt;
  Mark(roundabout.entry, junction_flag::turn_to_ramp_preceded_by_roundabout);
  // A ramp that ends the route has no road behind it, so the item is named for the ramp's last
  // edge.
  const edge_element& road = ramp_end.next_edge() ? EdgeAfter(ramp_end) : EdgeBefore(ramp_end);
  DirectionItem item = MakeRoundaboutItem(roundabout, maneuver_code::roundabout, road, context);
  SignpostFill(roundabout.exit, context, item);
  return item;
}

std::optional<DirectionItem> MatchSimple(const Roundabout& roundabout, const recognition_context& context) {
  const bool leaves = !roundabout.exit.is_stop() && roundabout.exit.next_edge();
  DirectionItem item =
      leaves ? MakeRoundaboutItem(roundabout, maneuver_code::roundabout, EdgeAfter(roundabout.exit), context)
             : MakeJunctionItem(roundabout.entry, maneuver_code::roundabout);
  SignpostFill(roundabout.exit, context, item);
  return item;
}

position AtExit(position exit) { return exit; }

position PastExitRamp(position exit) {
  const position ramp_end = FindEndOfExitRamp(exit);
  if (!ramp_end) return exit;
  // The turn recognizers read this mark, which keeps a change of street name at the ramp's end
  // from being told as a turn.
  if (ramp_end.next_edge() && IsHighwayOrMajorRoad(EdgeAfter(ramp_end))) Mark(ramp_end, junction_flag::ramp_to_highway);
  return ramp_end;
}

template <auto MatchRoundabout, auto PositionAfterRoundabout>
bool RecognizeRoundabout(position entry, position& resume, recognition_context& context) {
  const position exit = FindRoundaboutExit(entry);
  if (!exit) return false;
  // Set before the matcher is asked, so it stays even if this one declines; the next recognizer
  // finds the same exit. A simple turn is not told at a junction with this mark.
  Mark(exit, junction_flag::roundabout_exit_point);
  std::optional<DirectionItem> item = MatchRoundabout({entry, exit}, context);
  if (!item) return false;

  Mark(entry, junction_flag::turn_to_roundabout);
  // An event leaves the entry without this mark, though the walk still resumes behind the
  // roundabout.
  if (!IsEventCode(item->point_type)) Mark(entry, junction_flag::maneuver_point);
  // A U-turn brings its own angle, from the road in to the road out. Otherwise the angle is that
  // of entering, and there is none if the route starts here.
  if (item->turn_angles.empty() && entry.previous_edge()) item->turn_angles = {TurnAngleAt(entry)};
  context.items.push_back(std::move(*item));
  resume = PositionAfterRoundabout(exit);
  return true;
}

}  // namespace

const recognizer roundabout_highway_stay_recognizer{HasRoadClasses, RecognizeRoundabout<MatchHighwayStay, AtExit>};
const recognizer roundabout_u_turn_recognizer{HasRoadClasses, RecognizeRoundabout<MatchUTurn, PastExitRamp>};
const recognizer roundabout_ramp_recognizer{HasRoadClasses, RecognizeRoundabout<MatchRamp, PastExitRamp>};
const recognizer roundabout_simple_recognizer{HasRoadClasses, RecognizeRoundabout<MatchSimple, AtExit>};

}  // namespace kovu::travexor::directions
