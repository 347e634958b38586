#pragma once

/// Turns that lead through a chain of edges, each told as one maneuver.

#include "travexor/directions/core/recognizers/recognizer.h"

namespace kovu::travexor::directions {

/// Through the edges inside an intersection; told at the junction that turns the most.
extern const recognizer internal_intersection_turn_recognizer;
/// Along a slip road; told where that begins.
extern const recognizer maneuver_turn_recognizer;

/// Whether the edge has the flag, and has not been given up as part of a chain.
inline bool IsChainEdge(const edge_element& edge, edge_flag kind) {
  return edge.flags.has(kind) && !edge.flags.has(edge_flag::ignored_maneuver_or_intersection);
}

/// Whether a chain of intersection edges ends at the junction, or leads on from it.
bool BelongsToIntersectionChain(position at);

}  // namespace kovu::travexor::directions
