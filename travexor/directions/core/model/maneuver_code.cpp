/*
 * Sorts turn angles in degrees into maneuver codes, and adapts roundabouts and U-turns to the side
 * of the road that traffic uses.
 */
#include "travexor/directions/core/model/maneuver_code.h"

namespace kovu::travexor::directions {

maneuver_code TurnAngleToManeuverCode(float angle) {
  using enum maneuver_code;
  // Angles grow to the right from 0, straight on: 90 is a right turn and 270 a left one. Exactly
  // 180 counts as sharp left, and NaN fails every test and ends as unknown.
  if (angle <= 15 || angle >= 345) return straight;
  if (angle <= 45) return bear_right;
  if (angle <= 110) return turn_right;
  if (angle < 180) return sharp_right;
  if (angle < 250) return sharp_left;
  if (angle < 315) return turn_left;
  if (angle < 345) return bear_left;
  return unknown;
}

maneuver_code TurnAngleToRampManeuverCode(float angle) {
  using enum maneuver_code;
  // Must come first, as the general mapping would make 180 a sharp left.
  if (angle == 180) return u_turn;
  const maneuver_code code = TurnAngleToManeuverCode(angle);
  if (code == bear_right) return right_ramp;
  return code == bear_left ? left_ramp : code;
}

maneuver_code AdjustCodeForDrivingSide(maneuver_code code, std::optional<traffic_side> side) {
  using enum maneuver_code;
  const bool on_right = side == traffic_side::right_side;
  // An empty side equals neither value, so the code stays neutral.
  if (!on_right && side != traffic_side::left_side) return code;
  if (code == roundabout) return on_right ? counter_clockwise_roundabout : clockwise_roundabout;
  if (code == u_turn) return on_right ? right_handed_u_turn : left_handed_u_turn;
  return code;
}

}  // namespace kovu::travexor::directions
