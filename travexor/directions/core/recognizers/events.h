#pragma once

/// Changes of the local time, restrictions and closures that the route meets.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

extern const recognizer timezone_change_recognizer;
/// A change of the UTC offset within one time zone.
extern const recognizer daylight_saving_time_recognizer;
/// Entering a stretch, junction or turn that the solve was to avoid.
extern const recognizer restriction_violation_recognizer;
extern const recognizer road_closure_recognizer;

}  // namespace kovu::travexor::directions
