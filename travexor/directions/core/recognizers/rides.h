#pragma once

/// Stretches on which the traveler is carried.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// Boarding a ferry, changing to another line, and landing.
extern const recognizer ferry_recognizer;
/// One item for a whole ride on public transit.
extern const recognizer transit_recognizer;

}  // namespace kovu::travexor::directions
