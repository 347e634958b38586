#pragma once

/// Turning back, other than through a roundabout.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// At a junction that `MarkReversalJunctions` has marked.
extern const recognizer u_turn_azimuth_recognizer;
/// Onto a one-way road that runs back along the one before it.
extern const recognizer u_turn_at_first_road_recognizer;
/// Over to the other carriageway, by edges that the network marks as inside an intersection.
extern const recognizer u_turn_via_intersection_recognizer;
/// The same by any short connection.
extern const recognizer u_turn_via_connection_recognizer;

/// Marks the junctions at which the route turns back on the same street.
void MarkReversalJunctions(directions_route& route);

/// Whether the route could leave the junction by another road.
bool HasOutgoingAdjacency(position at);

}  // namespace kovu::travexor::directions
