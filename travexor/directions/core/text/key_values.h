#pragma once

/// The values that angles and maneuver codes have in a template key.

#include "travexor/directions/core/text/text_request.h"

namespace kovu::travexor::directions {

key_compass CompassSector(float heading);
key_side KeySide(std::optional<side_of_travel> side);

/// `none` for a code that is neither a turn nor straight ahead.
key_action TurnAction(maneuver_code code);
/// The same, but straight ahead is merely going on.
key_action HighwayTurnAction(maneuver_code code);
key_action ForkAction(maneuver_code code);
/// `none` for a code without a short text of its own.
key_maneuver ShortManeuverValue(maneuver_code code);

/// One turn of a double turn, for the short text.
key_maneuver ShortTurnManeuverValue(float angle);
/// The same for the full sentence.
key_maneuver DoubleTurnManeuverValue(float angle);

/// The value of a table's row for `key`, or the zero value.
template <class Key, class Value, size_t kSize>
Value MapValue(const std::pair<Key, Value> (&table)[kSize], Key key) {
  for (const auto& [known, value] : table) {
    if (known == key) return value;
  }
  return {};
}

}  // namespace kovu::travexor::directions
