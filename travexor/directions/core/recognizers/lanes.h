#pragma once

/// Lane guidance: on a maneuver, and as an item of its own.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// An event for lanes that no maneuver tells and that leave a choice to make.
extern const recognizer lanes_recognizer;

/// Appends the lanes to the item's, without direct repeats.
void AppendLaneEntries(const lane_list& lanes, DirectionItem& item);
/// The last lanes that the route meets from `start` up to the junction of the `turn`.
const lane_list& FindTurnLanes(position start, position turn);

}  // namespace kovu::travexor::directions
