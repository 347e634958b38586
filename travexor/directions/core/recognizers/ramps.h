#pragma once

/// Leaving a road for a run of ramps.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// Named for the road at the ramp's end. Where that is a highway and no fork lies between, it tells the merge too.
extern const recognizer ramp_recognizer;

}  // namespace kovu::travexor::directions
