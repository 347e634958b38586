#pragma once

/// Arriving at a stop, and setting off from it.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// The arrive and depart items of a stop.
extern const recognizer stop_recognizer;
/// The first maneuver after a stop, unless that leads onto a roundabout or a ferry.
extern const recognizer depart_recognizer;
extern const recognizer indoor_depart_recognizer;

/// The junction where the route really leaves the stop `at`, past edges without length.
position SkipZeroLengthEdges(position at);

}  // namespace kovu::travexor::directions
