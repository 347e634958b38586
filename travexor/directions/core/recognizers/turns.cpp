/*
 * Decides whether a bend or a change of street is worth an item, and builds that item. Staying on
 * a street takes a clear angle, while a new street takes little more than a name. Single, double
 * and maritime turns first check that there are edges around the junction, since the angle and
 * name tests read both sides without asking. Building a turn item also marks the junction, so it
 * comes after the tests.
 */
#include "travexor/directions/core/recognizers/turns.h"

#include "travexor/base/mile_distances.h"
#include "travexor/directions/core/model/item_spans.h"
#include "travexor/directions/core/recognizers/chain_turns.h"
#include "travexor/directions/core/recognizers/item_names.h"
#include "travexor/directions/core/recognizers/landmarks.h"
#include "travexor/directions/core/recognizers/lanes.h"

namespace kovu::travexor::directions {
namespace {

constexpr float kLeastTurnAngle = 45;
constexpr double kDoubleTurnMeters = kFourHundredthsMileMeters;

// Angles run from 0, straight ahead, round to 360, so a least angle of 45 allows 45 to 315: 50
// passes, while 330, a bend of 30 to the other side, does not.
bool IsTurnOfAtLeast(float angle, float least_angle) { return angle >= least_angle && angle <= 360 - least_angle; }

bool HasTurnOrNamedContinuation(position at, position out) {
  // The item for a roundabout with an exit ramp has already named the road that begins here.
  if (HasMark(out.previous_junction(), junction_flag::ramp_to_highway)) return false;
  return TurnAngleAt(at) != 0 || !IsUnnamedEdge(out.edge());
}

// Two unnamed edges count as one street even where the name-change mark is set, so a bend between
// them has to reach 45 degrees.
bool StaysOnStreet(position at) {
  return !HasMark(at, junction_flag::full_name_change) ||
         (IsUnnamedEdge(EdgeBefore(at)) && IsUnnamedEdge(EdgeAfter(at)));
}

bool IsSingleTurnPlace(position at) {
  if (!IsNetworkJunction(at) || !HasEdgesAround(at) || HasMark(at, junction_flag::roundabout_exit_point)) return false;
  const edge_element& out = EdgeAfter(at);
  return !IsDegenerateEdge(out) && out.type != element_type::ramp && IsTurnEligible(at) &&
         !BelongsToIntersectionChain(at);
}

bool RecognizeSimpleTurn(position at, position&, recognition_context& context) {
  if (!IsSingleTurnPlace(at)) return false;
  const bool stays = StaysOnStreet(at);
  if (!IsWorthTelling(at, at.next_edge(), stays)) return false;
  DirectionItem item = MakeTurnItem(at, at, at, TurnAngleAt(at), context);
  // Street names are the fallback where there is no landmark or signpost to fill in.
  if (!FillLandmarkOrSignpost(at, context, item)) (stays ? CrossStreetFill : IntersectionNameFill)(at, context, item);
  AppendLaneEntries(JunctionLanes(at.junction()), item);
  context.items.push_back(std::move(item));
  return true;
}

bool RecognizeMaritimeTurn(position at, position&, recognition_context& context) {
  if (!IsNetworkJunction(at) || !HasEdgesAround(at)) return false;
  if (EdgeBefore(at).type != element_type::sailing_line || EdgeAfter(at).type != element_type::sailing_line)
    return false;
  if (!IsWorthTelling(at, at.next_edge(), StaysOnStreet(at))) return false;
  TellSignedTurn(at, context);
  return true;
}

bool IsHalfOfDoubleTurn(position at) {
  if (!HasEdgesAround(at) || at.junction().adjacencies.empty() || HasMark(at, junction_flag::u_turn)) return false;
  return (EdgeBefore(at).type == EdgeAfter(at).type || IsTurnEligible(at)) &&
         IsTurnOfAtLeast(TurnAngleAt(at), kLeastTurnAngle);
}

// Below 180 is right: 90 and then 270 gives `turn_right_then_left`.
maneuver_code DoubleTurnCode(float first_angle, float second_angle) {
  using enum maneuver_code;
  const bool then_right = second_angle < 180;
  if (first_angle < 180) return then_right ? turn_right_then_right : turn_right_then_left;
  return then_right ? turn_left_then_right : turn_left_then_left;
}

bool RecognizeDoubleTurn(position first, position& resume, recognition_context& context) {
  const position second = first.next_junction();
  // `second` may be the end position, so it is tested as a turn before the distance to it is
  // taken.
  if (!IsHalfOfDoubleTurn(first) || !IsHalfOfDoubleTurn(second) || IsBeyond(kDoubleTurnMeters, first, second))
    return false;
  Mark(first, junction_flag::maneuver_point);
  DirectionItem item = MakeJunctionItem(first, DoubleTurnCode(TurnAngleAt(first), TurnAngleAt(second)));
  for (position turn : {first, second}) {
    SetItemNames(EdgeAfter(turn), context, item);
    item.turn_angles.push_back(TurnAngleAt(turn));
  }
  IntersectionNameFill(first, context, item);
  AppendSpanBetweenJunctions(item, first, second);
  AppendLaneEntries(JunctionLanes(first.junction()), item);
  context.items.push_back(std::move(item));
  // Goes past the second turn, which could otherwise be told again on its own.
  resume = second.next_junction();
  return true;
}

bool WantsDoubleTurns(const recognition_context& context) {
  return context.settings.flags.has(generation_flag::double_turns);
}

}  // namespace

const recognizer simple_turn_recognizer{AlwaysEnabled, RecognizeSimpleTurn};
const recognizer double_turn_recognizer{WantsDoubleTurns, RecognizeDoubleTurn};
const recognizer maritime_turn_recognizer{AlwaysEnabled, RecognizeMaritimeTurn};

bool IsTurnAngleInRange(position at, float least_angle) {
  return at.element().type == element_type::road_intersection && IsTurnOfAtLeast(TurnAngleAt(at), least_angle);
}

// Needs an edge after `at`. Street to ramp is not eligible; ramp to ramp and ramp to street are.
bool IsTurnEligible(position at) {
  const element_type out = EdgeAfter(at).type;
  if (out == element_type::ramp) return at.previous_edge() && EdgeBefore(at).type == element_type::ramp;
  return out != element_type::roundabout_road && out != element_type::ferry;
}

bool HasSameNameOrBothUnnamed(const edge_element& a, const edge_element& b) {
  return EdgesShareFullName(a, b) || (IsUnnamedEdge(a) && IsUnnamedEdge(b));
}

// At a road intersection on the same street, 30 degrees is not told and 60 is. Onto a new street
// 30 is told, and so is 0 if `out` has a name, except behind a junction marked `ramp_to_highway`.
bool IsWorthTelling(position at, position out, bool stays_on_street) {
  return stays_on_street ? IsTurnAngleInRange(at, kLeastTurnAngle) : HasTurnOrNamedContinuation(at, out);
}

// The three junctions may differ: the time comes from `start`, the place and the marks belong to
// `at`, and the names come from the edge after `end`.
DirectionItem MakeTurnItem(position start, position at, position end, float angle, const recognition_context& context) {
  Mark(at, junction_flag::turn);
  Mark(at, junction_flag::maneuver_point);
  DirectionItem item(at, TurnAngleToManeuverCode(angle));
  SetItemNames(EdgeAfter(end), context, item);
  item.SetTime(JunctionArrivalTime(start.junction()));
  item.turn_angles = {angle};
  return item;
}

void TellSignedTurn(position at, recognition_context& context) {
  DirectionItem item = MakeTurnItem(at, at, at, TurnAngleAt(at), context);
  SignpostFill(at, context, item);
  IntersectionNameFill(at, context, item);
  context.items.push_back(std::move(item));
}

}  // namespace kovu::travexor::directions
