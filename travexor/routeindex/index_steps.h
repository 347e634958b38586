#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "travexor/routeindex/barrier_view.h"

// What the searches over the index share: the flags of an edge and the step from an entry onto its neighbours.
namespace kovu::RouteIndex {

inline constexpr size_t kFrontierCapacity = 5000;
inline constexpr uint32_t kCancelPollMask = 0x3FF;
/// Edge flags: the edge ends where it starts, and its class in two bits.
inline constexpr uint8_t kEndsWhereItStarts = 0x40;
inline constexpr uint8_t kClassBits = 0x30;
inline constexpr uint8_t kClassOne = 0x10;
inline constexpr uint8_t kClassTwo = 0x20;

/// Calls `step(arc, label)` for each arc from `edge` in the search's direction that the labels allow, with the path
/// label after it. With `class_filter`, an edge of class two does not step down onto edges of class one.
template <class Step>
void ForEachStep(const RouteIndexBarrierView& view, AdjacencyRequest request, uint32_t edge, uint8_t label,
                 bool forward, bool class_filter, std::vector<AdjacencyRecord>& arcs, Step step) {
  const RouteIndexFiles& index = view.index();
  request.direction = forward ? 1 : 2;
  const bool filter = class_filter && (index.get_edge_data(edge) & kClassBits) == kClassTwo;
  view.GetAdjacencies(edge, request, arcs);
  for (const AdjacencyRecord& arc : arcs) {
    if (filter && (index.get_edge_data(arc.neighbour) & kClassBits) == kClassOne) continue;
    const uint8_t combined = forward ? CombineLabels(CombineLabels(label, arc.transitionLabel), arc.neighbourLabel)
                                     : CombineLabels(CombineLabels(arc.neighbourLabel, arc.transitionLabel), label);
    if (combined == kForbiddenLabel) continue;
    step(arc, NextPathLabel(combined, forward));
  }
}

}  // namespace kovu::RouteIndex
