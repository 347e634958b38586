#pragma once

/// Changes of level.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// One item for a whole run of stairs, escalators, elevators or ramps, named for the floor that it reaches.
extern const recognizer elevation_recognizer;

}  // namespace kovu::travexor::directions
