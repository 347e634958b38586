#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "travexor/routeindex/arc_reader.h"
#include "travexor/routeindex/barrier_view.h"
#include "travexor/routeindex/search_frontier.h"

// What the searches over the index share: the flags of an edge and the step from an entry onto its neighbours.
namespace kovu::RouteIndex {

/// Steps are offered by the tens of millions, through lambdas that the reader calls from several places; inlined,
/// they cost a few instructions an arc instead of a call.
#define KOVU_INLINE_STEP __attribute__((always_inline))

/// A search holds a few hundred entries, and its table grows when it needs to.
inline constexpr size_t kFrontierCapacity = 1024;
/// A matrix keeps one search per destination for the whole run. Their frontiers start small and grow when they need
/// to: where a matrix settles its destinations' searches whole, it does so in a frontier of its own, and theirs are
/// never used.
inline constexpr size_t kDestinationFrontierCapacity = 16;
inline constexpr uint32_t kCancelPollMask = 0x3FF;
/// Edge flags: the edge ends where it starts, and its class in two bits.
inline constexpr uint8_t kEndsWhereItStarts = 0x40;
inline constexpr uint8_t kClassBits = 0x30;
inline constexpr uint8_t kClassOne = 0x10;
inline constexpr uint8_t kClassTwo = 0x20;

/// The path label after a step from an entry of `label` over an arc with these labels, or kForbiddenLabel: the labels
/// combined in the search's order, then NextPathLabel. Labels below 8, which are all that the searches meet, are looked
/// up in a table made from those two.
class StepLabels {
 public:
  StepLabels() {
    for (const bool forward : {false, true}) {
      for (uint8_t label = 0; label < kSmall; ++label) {
        for (uint8_t transition = 0; transition < kSmall; ++transition) {
          for (uint8_t neighbour = 0; neighbour < kSmall; ++neighbour) {
            table_[At(forward, label, transition, neighbour)] = Combine(label, transition, neighbour, forward);
          }
        }
      }
    }
  }
  KOVU_INLINE_STEP uint8_t operator()(uint8_t label, uint8_t transition, uint8_t neighbour, bool forward) const {
    if ((label | transition | neighbour) >= kSmall) return Combine(label, transition, neighbour, forward);
    return table_[At(forward, label, transition, neighbour)];
  }

 private:
  static constexpr uint8_t kSmall = 8;
  static size_t At(bool forward, uint8_t label, uint8_t transition, uint8_t neighbour) {
    return ((size_t{forward} * kSmall + label) * kSmall + transition) * kSmall + neighbour;
  }
  [[gnu::noinline]] static uint8_t Combine(uint8_t label, uint8_t transition, uint8_t neighbour, bool forward) {
    const uint8_t combined = forward ? CombineLabels(CombineLabels(label, transition), neighbour)
                                     : CombineLabels(CombineLabels(neighbour, transition), label);
    return combined == kForbiddenLabel ? kForbiddenLabel : NextPathLabel(combined, forward);
  }

  std::array<uint8_t, 2 * kSmall * kSmall * kSmall> table_{};
};
inline const StepLabels kStepLabels;

/// Calls `step(arc, label)` for each arc from `edge` in the search's direction that the labels allow, with the path
/// label after it. With `class_filter`, an edge of class two does not step down onto edges of class one.
template <class Step>
void ForEachStep(IndexArcReader& arcs, const RouteIndexFiles& index, uint32_t edge, uint8_t label, bool forward,
                 uint64_t storage, bool class_filter, bool labelled_only, Step step) {
  const bool filter = class_filter && (index.get_edge_data(edge) & kClassBits) == kClassTwo;
  // The lambdas take their scalars by value: held by reference, they would be read again after every store.
  arcs.ForEachArc(edge, storage, forward, labelled_only,
                  [&index, &step, filter, label, forward](const IndexArc& arc) KOVU_INLINE_STEP {
                    if (filter && (index.get_edge_data(arc.neighbour) & kClassBits) == kClassOne) return;
                    const uint8_t next = kStepLabels(label, arc.transitionLabel, arc.neighbourLabel, forward);
                    if (next == kForbiddenLabel) return;
                    step(arc, next);
                  });
}

/// A step from an entry onto a neighbour, with its costs for each weight and the path label after it.
template <int N>
struct FoundStep {
  std::array<double, N> costs;
  uint32_t edge;
  uint8_t label;
};

/// Calls `relax(step)` for each step from `entry`, whose edge costs `full` in all, that costs less than kUnreached.
/// The steps are gathered first and the frontier's slot of each is asked for, so that the cache misses of a few dozen
/// lookups overlap instead of following one another; they are relaxed in the order in which the arcs were read.
template <int N, class Relax>
void RelaxSteps(IndexArcReader& arcs, const RouteIndexFiles& index, const SearchEntry<N>& entry,
                const std::array<double, N>& full, bool forward, uint64_t storage, bool class_filter,
                bool labelled_only, const SearchFrontier<SearchEntry<N>>& frontier, std::vector<FoundStep<N>>& found,
                Relax relax) {
  found.clear();
  ForEachStep(arcs, index, entry.edge, entry.label, forward, storage, class_filter, labelled_only,
              [&found, &frontier, full](const IndexArc& arc, uint8_t label) KOVU_INLINE_STEP {
                // Set field by field: a step built whole has its padding zeroed apart and read back as one word.
                FoundStep<N> step;
                for (int k = 0; k < N; ++k) step.costs[k] = full[k] + arc.cost[k];
                if (!(step.costs[0] < kUnreached)) return;
                step.edge = arc.neighbour;
                step.label = label;
                frontier.Prefetch(arc.neighbour);
                found.push_back(step);
              });
  for (const FoundStep<N>& step : found) relax(step);
}

/// Calls `seed(edge, label, costs)` for each edge on which a search starts from a junction: the edges that leave it
/// forward, those that reach it backward, each with its own costs for the request's weights.
template <class Seed>
void ForEachEdgeAtJunction(const RouteIndexBarrierView& view, const Memory_mapped_id_map& id_map,
                           AdjacencyRequest request, uint32_t junction, bool forward,
                           std::vector<AdjacencyRecord>& arcs, Seed seed) {
  const RouteIndexFiles& index = view.index();
  uint32_t start = index.get_node_data(junction);
  if (!forward) {
    const NetworkEdgeOf edge = SplitEdgeKey(id_map, id_map.EdgeKey(start));
    start = id_map.IndexEdge(GetDirectedEdgeKey(id_map, edge.eid, !edge.along));
  }
  request.direction = forward ? 1 : 2;
  request.labelledOnly = 0;
  request.keepImpassable = 1;
  for (const uint64_t storage : {0, 1}) {
    request.storage = storage;
    view.GetAdjacencies(start, request, arcs);
    for (const AdjacencyRecord& arc : arcs) {
      if (arc.viaKind == kShortcut && arc.flag == 0) continue;
      seed(arc.neighbour, arc.neighbourLabel, arc.neighbourWeight);
    }
  }
  // No step leads from an edge onto itself, so an edge that ends where it starts is a way on of its own.
  if ((index.get_edge_data(start) & kEndsWhereItStarts) != 0) {
    std::array<double, 3> costs{kImpassable, kImpassable, kImpassable};
    for (uint32_t k = 0; k < request.weightCount && k < 3; ++k)
      costs[k] = view.GetEdgeCost(start, request.weightIds[k]);
    if (costs[0] < kImpassable) seed(start, index.get_element_label({kEdge, start}, request.weightIds[0]), costs);
  }
}

}  // namespace kovu::RouteIndex
