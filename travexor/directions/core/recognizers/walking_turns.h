#pragma once

/// Turns on foot. An edge with an administrative area lies indoors, in the building of that name.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// A right angle, which may be rounded off over a few short edges.
extern const recognizer indoor_simple_turn_recognizer;
/// The way on from stairs, an escalator or a ramp, even straight ahead.
extern const recognizer indoor_simple_turn_after_elevation_recognizer;
extern const recognizer outdoor_simple_turn_after_elevation_recognizer;
extern const recognizer outdoor_street_simple_turn_recognizer;
extern const recognizer outdoor_walkway_simple_turn_recognizer;

}  // namespace kovu::travexor::directions
