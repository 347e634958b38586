#pragma once

/// The way through a roundabout, as one item at its entry.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// On along the same highway.
extern const recognizer roundabout_highway_stay_recognizer;
/// Back along the same street.
extern const recognizer roundabout_u_turn_recognizer;
/// Out onto a ramp; named for the road at the ramp's end.
extern const recognizer roundabout_ramp_recognizer;
/// Any other roundabout.
extern const recognizer roundabout_simple_recognizer;

/// Where the route leaves the roundabout that it enters at `entry`, or stops on it; else the end position.
inline position FindRoundaboutExit(position entry) { return FindEndOfTypeRun(entry, {element_type::roundabout_road}); }

}  // namespace kovu::travexor::directions
