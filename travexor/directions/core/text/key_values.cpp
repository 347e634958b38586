#include "travexor/directions/core/text/key_values.h"

namespace kovu::travexor::directions {

key_compass CompassSector(float heading) {
  using enum key_compass;
  constexpr std::pair<float, key_compass> kUpperBounds[] = {
      {67.5f, northeast},  {112.5f, east}, {157.5f, southeast}, {202.5f, south},
      {247.5f, southwest}, {292.5f, west}, {337.5f, northwest}};
  if (heading <= 22.5f) return north;
  for (const auto& [bound, sector] : kUpperBounds) {
    if (heading < bound) return sector;
  }
  return north;
}

key_side KeySide(std::optional<side_of_travel> side) {
  if (!side) return key_side::none;
  return side == side_of_travel::left ? key_side::left : key_side::right;
}

key_action TurnAction(maneuver_code code) {
  constexpr std::pair<maneuver_code, key_action> kActions[] = {
      {maneuver_code::straight, key_action::straight},       {maneuver_code::bear_left, key_action::bear_left},
      {maneuver_code::bear_right, key_action::bear_right},   {maneuver_code::turn_left, key_action::left},
      {maneuver_code::turn_right, key_action::right},        {maneuver_code::sharp_left, key_action::sharp_left},
      {maneuver_code::sharp_right, key_action::sharp_right},
  };
  return MapValue(kActions, code);
}

key_action HighwayTurnAction(maneuver_code code) {
  return code == maneuver_code::straight ? key_action::go_on : TurnAction(code);
}

key_action ForkAction(maneuver_code code) {
  constexpr std::pair<maneuver_code, key_action> kActions[] = {
      {maneuver_code::left_fork, key_action::keep_left},
      {maneuver_code::right_fork, key_action::keep_right},
      {maneuver_code::central_fork, key_action::keep_middle},
  };
  return MapValue(kActions, code);
}

key_maneuver ShortManeuverValue(maneuver_code code) {
  using enum maneuver_code;
  constexpr std::pair<maneuver_code, key_maneuver> kValues[] = {
      {on_ferry, key_maneuver::ferry},
      {central_fork, key_maneuver::central_fork},
      {left_fork, key_maneuver::left_fork},
      {right_fork, key_maneuver::right_fork},
      {left_ramp, key_maneuver::left_ramp},
      {right_ramp, key_maneuver::right_ramp},
      {bear_left, key_maneuver::bear_left},
      {bear_right, key_maneuver::bear_right},
      {turn_left, key_maneuver::left},
      {turn_right, key_maneuver::right},
      {sharp_left, key_maneuver::sharp_left},
      {sharp_right, key_maneuver::sharp_right},
      {roundabout, key_maneuver::roundabout},
      {clockwise_roundabout, key_maneuver::roundabout},
      {counter_clockwise_roundabout, key_maneuver::roundabout},
  };
  return IsUTurnCode(code) ? key_maneuver::u_turn : MapValue(kValues, code);
}

key_maneuver ShortTurnManeuverValue(float angle) {
  using enum key_maneuver;
  if (angle < 45) return bear_right;
  if (angle < 110) return right;
  if (angle < 180) return sharp_right;
  if (angle < 250) return sharp_left;
  return angle < 315 ? left : bear_left;
}

key_maneuver DoubleTurnManeuverValue(float angle) {
  const key_maneuver value = ShortTurnManeuverValue(angle);
  if (value == key_maneuver::left) return key_maneuver::double_left;
  return value == key_maneuver::right ? key_maneuver::double_right : value;
}

}  // namespace kovu::travexor::directions
