#include "travexor/directions/core/recognizers/walking_turns.h"

#include <cmath>

#include "travexor/directions/core/model/item_spans.h"
#include "travexor/directions/core/recognizers/item_names.h"
#include "travexor/directions/core/recognizers/turns.h"

namespace kovu::travexor::directions {
namespace {

constexpr float kLeastWalkwayAngle = 15;
constexpr double kLookAheadMeters = 2.5;

bool IsFootway(const edge_element& edge) {
  const element_type group = ElementClassGroup(edge.type);
  return group == element_type::walkway || group == element_type::indoor;
}

bool IsNearRightAngle(float angle) { return std::abs(angle - 90) <= 5 || std::abs(angle - 270) <= 5; }

maneuver_code WalkingTurnCode(float angle) {
  if (angle <= 45 || angle >= 315) return maneuver_code::straight;
  return angle <= 180 ? maneuver_code::turn_right : maneuver_code::turn_left;
}

/// Whether `edge` ends so soon after the junction `at` that the turn there may be judged by the edge after it.
bool CanLookPast(position edge, position at) {
  return edge.next_edge() && !edge.next_junction().is_stop() && IsWithin(kLookAheadMeters, at.previous_edge(), edge);
}

bool LeavesLevelChange(position at) {
  if (!HasEdgesAround(at)) return false;
  const edge_element& in = EdgeBefore(at);
  return IsLevelChangeEdge(in) && in.type != element_type::elevator && !IsLevelChangeEdge(EdgeAfter(at));
}

/// These turns take the time of the next junction.
DirectionItem MakeWalkingItem(position at, maneuver_code code, junction_flag kind) {
  Mark(at, junction_flag::maneuver_point);
  Mark(at, kind);
  DirectionItem item(at, code);
  if (const position next = at.next_junction()) item.SetTime(JunctionArrivalTime(next.junction()));
  return item;
}

/// Returns the junction at the end of `out`.
position TellIndoorTurn(position at, position out, junction_flag kind, recognition_context& context) {
  const float angle = TurnAngle(EdgeBefore(at), out.edge());
  DirectionItem item = MakeWalkingItem(at, WalkingTurnCode(angle), kind);
  SetItemName(out.edge(), context, item);
  AppendSpanBetweenJunctions(item, at, out.previous_junction());
  item.turn_angles = {angle};
  context.items.push_back(std::move(item));
  return out.next_junction();
}

bool RecognizeIndoorTurn(position at, position& resume, recognition_context& context) {
  constexpr int kEdgesTried = 3;
  if (!IsNetworkJunction(at) || !HasEdgesAround(at) || !IsRealTurnAngle(TurnAngleAt(at))) return false;
  if (!IsFootway(EdgeBefore(at)) || !IsFootway(EdgeAfter(at))) return false;
  position out = at.next_edge();
  for (int i = 0; i < kEdgesTried && IsIndoors(out.edge()); ++i, out = out.next_edge()) {
    if (IsNearRightAngle(TurnAngle(EdgeBefore(at), out.edge()))) {
      resume = TellIndoorTurn(at, out, junction_flag::turn, context);
      return true;
    }
    if (!CanLookPast(out, at)) break;
  }
  return false;
}

bool RecognizeIndoorTurnAfterElevation(position at, position& resume, recognition_context& context) {
  constexpr int kEdgesPassed = 4;
  if (!IsNetworkJunction(at) || !LeavesLevelChange(at) || !IsIndoors(EdgeBefore(at)) || !IsIndoors(EdgeAfter(at)))
    return false;
  position out = at.next_edge();
  for (int i = 0; i < kEdgesPassed && IsIndoors(out.edge()) && CanLookPast(out, at); ++i) out = out.next_edge();
  resume = TellIndoorTurn(at, out, junction_flag::turn_after_elevation, context);
  return true;
}

bool RecognizeOutdoorTurnAfterElevation(position at, position&, recognition_context& context) {
  if (!LeavesLevelChange(at) || IsIndoors(EdgeBefore(at)) || IsIndoors(EdgeAfter(at))) return false;
  if (!IsTurnAngleInRange(at, kLeastWalkwayAngle)) return false;
  DirectionItem item =
      MakeWalkingItem(at, TurnAngleToManeuverCode(TurnAngleAt(at)), junction_flag::turn_after_elevation);
  item.names = {FirstName(EdgeAfter(at).names)};
  context.items.push_back(std::move(item));
  return true;
}

bool RecognizeStreetTurn(position at, position&, recognition_context& context) {
  if (!IsNetworkJunction(at) || !HasEdgesAround(at) || !IsStreetEdge(EdgeBefore(at)) || !IsStreetEdge(EdgeAfter(at)))
    return false;
  if (!IsWorthTelling(at, at.next_edge(), HasSameNameOrBothUnnamed(EdgeBefore(at), EdgeAfter(at)))) return false;
  TellSignedTurn(at, context);
  return true;
}

bool RecognizeWalkwayTurn(position at, position&, recognition_context& context) {
  if (!HasEdgesAround(at) || !IsOutdoorWalkway(EdgeBefore(at)) || !IsOutdoorWalkway(EdgeAfter(at))) return false;
  if (!IsTurnAngleInRange(at, kLeastWalkwayAngle)) return false;
  TellSignedTurn(at, context);
  return true;
}

}  // namespace

const recognizer indoor_simple_turn_recognizer{AlwaysEnabled, RecognizeIndoorTurn};
const recognizer indoor_simple_turn_after_elevation_recognizer{AlwaysEnabled, RecognizeIndoorTurnAfterElevation};
const recognizer outdoor_simple_turn_after_elevation_recognizer{AlwaysEnabled, RecognizeOutdoorTurnAfterElevation};
const recognizer outdoor_street_simple_turn_recognizer{AlwaysEnabled, RecognizeStreetTurn};
const recognizer outdoor_walkway_simple_turn_recognizer{AlwaysEnabled, RecognizeWalkwayTurn};

}  // namespace kovu::travexor::directions
