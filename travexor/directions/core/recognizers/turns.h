#pragma once

/// Turns at a single junction, and what all turns share.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

extern const recognizer simple_turn_recognizer;
/// Two turns in quick succession, as one item.
extern const recognizer double_turn_recognizer;
extern const recognizer maritime_turn_recognizer;

/// Whether other roads meet at the junction, and the route turns there by at least `least_angle` either way.
bool IsTurnAngleInRange(position at, float least_angle);
/// Turns onto ramps, roundabouts and ferries have recognizers of their own.
bool IsTurnEligible(position at);
bool HasSameNameOrBothUnnamed(const edge_element& a, const edge_element& b);

/// Staying on a street is told where that takes a real turn. A change of street, onto `out`, is told nearly always.
bool IsWorthTelling(position at, position out, bool stays_on_street);

/// Marks the junction `at` as a turn, and makes its item with the name of the road after `end` and the time at `start`.
DirectionItem MakeTurnItem(position start, position at, position end, float angle, const recognition_context& context);
/// Appends the turn at a junction, with its signpost and the junction's own names.
void TellSignedTurn(position at, recognition_context& context);

}  // namespace kovu::travexor::directions
