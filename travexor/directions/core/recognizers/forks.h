#pragma once

/// Junctions where the road divides at a small angle.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// By the angles of the roads.
extern const recognizer road_fork_recognizer;
/// By the network's table of road splits.
extern const recognizer road_split_fork_recognizer;

/// Whether the junction is a fork between roads of the route's own class, of either kind, that is worth a maneuver.
bool IsForkAmongEquals(position at, recognition_context& context);
/// Which way the route forks by the angles alone, whatever the classes of the roads; `unknown` where it does not.
maneuver_code GeometricalForkCode(position at, recognition_context& context);
/// Which way it forks from the branches that are marked `road_split`.
maneuver_code MarkedForkCode(position at);

/// A run of ramps may lead through roundabouts.
inline position FindEndOfRampRun(position start) {
  return FindEndOfTypeRun(start, {element_type::ramp, element_type::roundabout_road});
}

}  // namespace kovu::travexor::directions
