#pragma once

/// The kinds of direction item, and the choice of one for a turn angle.

#include <cstdint>
#include <optional>

#include "travexor/directions/core/model/route_element.h"

namespace kovu::travexor::directions {

/// The values of the DirectionPointType field. From `general_event` on they are events, not maneuvers.
enum class maneuver_code : int32_t {
  unknown = 0,
  header = 1,
  arrive = 50,
  depart = 51,
  straight = 52,
  on_ferry = 100,
  off_ferry = 101,
  central_fork = 102,
  roundabout = 103,
  u_turn = 104,
  door = 150,
  stairs = 151,
  elevator = 152,
  escalator = 153,
  pedestrian_ramp = 154,
  left_fork = 200,
  left_ramp = 201,
  clockwise_roundabout = 202,
  left_handed_u_turn = 203,
  bear_left = 204,
  turn_left = 205,
  sharp_left = 206,
  turn_left_then_left = 207,
  turn_left_then_right = 208,
  right_fork = 300,
  right_ramp = 301,
  counter_clockwise_roundabout = 302,
  right_handed_u_turn = 303,
  bear_right = 304,
  turn_right = 305,
  sharp_right = 306,
  turn_right_then_left = 307,
  turn_right_then_right = 308,
  up_elevator = 400,
  up_escalator = 401,
  up_stairs = 402,
  down_elevator = 500,
  down_escalator = 501,
  down_stairs = 502,
  general_event = 1000,
  landmark = 1001,
  time_zone_change = 1002,
  traffic_event = 1003,
  scaled_cost_barrier_event = 1004,
  boundary_crossing = 1005,
  restriction_violation = 1006,
  lane_guidance = 1007,
};

constexpr bool IsEventCode(maneuver_code code) { return code >= maneuver_code::general_event; }
constexpr bool IsStopCode(maneuver_code code) { return code == maneuver_code::arrive || code == maneuver_code::depart; }
constexpr bool IsUTurnCode(maneuver_code code) {
  return code == maneuver_code::u_turn || code == maneuver_code::left_handed_u_turn ||
         code == maneuver_code::right_handed_u_turn;
}
/// A single turn, or straight ahead.
constexpr bool IsTurnTextCode(maneuver_code code) {
  using enum maneuver_code;
  return code == straight || (code >= bear_left && code <= sharp_left) || (code >= bear_right && code <= sharp_right);
}
constexpr bool IsDoubleTurnCode(maneuver_code code) {
  using enum maneuver_code;
  return code == turn_left_then_left || code == turn_left_then_right || code == turn_right_then_left ||
         code == turn_right_then_right;
}

/// Straight, bear, turn or sharp, for an angle in [0, 360).
maneuver_code TurnAngleToManeuverCode(float angle);
/// The same with a ramp in place of bearing off, and a U-turn at exactly 180 degrees.
maneuver_code TurnAngleToRampManeuverCode(float angle);
/// Gives a roundabout or a U-turn its sense of rotation, where the side is known.
maneuver_code AdjustCodeForDrivingSide(maneuver_code code, std::optional<traffic_side> side);

}  // namespace kovu::travexor::directions
