#pragma once

/// Passing from one administrative area, or one building, to another.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// Entering or leaving a building.
extern const recognizer building_entrance_recognizer;
/// The way on from its door, where no turn tells that.
extern const recognizer building_depart_recognizer;
/// From one building straight into another.
extern const recognizer simple_building_transition_recognizer;
extern const recognizer cross_boundary_recognizer;

}  // namespace kovu::travexor::directions
