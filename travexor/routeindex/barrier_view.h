#pragma once

#include <cfloat>
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "travexor/routeindex/barrier_table.h"
#include "travexor/routeindex/network_helper.h"
#include "travexor/routeindex/route_index_files.h"

namespace kovu::RouteIndex {

/// Where a location touches the index: a junction, or an index edge at a fraction of it in its own direction.
struct LocationPosition {
  uint32_t element = 0;
  uint32_t kind = kEdge;
  double fraction = 0;
};
/// The places of one location.
using IndexLocation = std::vector<LocationPosition>;

/// One step of a path on the index. Forward, the cost runs from the origin to where the edge is entered; backward,
/// from where it is left to the destination. A first forward or last backward node includes its own part of its edge.
struct PathNode {
  uint32_t edge = 0;
  double cost = 0;
  uint8_t label = 0;
};

/// The edge below two others through which a shortcut between them runs, with the costs of its two arcs.
struct ShortcutMiddle {
  float firstCost = FLT_MAX;
  uint32_t middleEdge = kNone;
  float secondCost = FLT_MAX;
  float turnWeight = FLT_MAX;  ///< Of the turn from the first edge over the middle to the second, if there is one.
  uint8_t middleLabel = kNeutralLabel;

  bool found() const { return middleEdge != kNone; }
};

/// How every search of a solve reads the index: the costs that the solve's barriers changed, from its barrier table,
/// and every other cost as the index stores it. Adjacencies made impassable by barriers are left out, but for edges
/// where the solve's locations lie, so that a search can still start or end on them.
class RouteIndexBarrierView {
 public:
  RouteIndexBarrierView(const RouteIndexFiles& index, const RouteIndexBarrierTable& table,
                        const RI_network_helper& helper, std::span<const IndexLocation> origins,
                        std::span<const IndexLocation> destinations);

  const RouteIndexFiles& index() const { return index_; }
  const RI_network_helper& helper() const { return helper_; }

  uint32_t GetElementCode(uint32_t kind, uint32_t id, uint32_t weight) const;
  /// Label mode 1 reads direction 1 of a cost that differs by direction; 0 and 5 read direction 0.
  double GetElementCost(uint32_t kind, uint32_t id, uint32_t weight, uint32_t label_mode) const;
  double GetEdgeCost(uint32_t edge, uint32_t weight) const;
  /// The stretch [from, to] of an edge, with the barriers on it.
  double GetPartialEdgeCost(uint32_t edge, uint32_t weight, double from, double to) const;
  double GetJunctionCost(uint32_t junction, uint32_t weight_index) const;
  /// Passing from an edge that ends where it starts back onto itself: its junction with the barriers there, and the
  /// turn. The index holds no step from an edge onto itself, so the network prices it.
  double GetLoopTurnCost(uint32_t edge, uint32_t weight) const;
  void GetAdjacencies(uint32_t edge, const AdjacencyRequest& request, std::vector<AdjacencyRecord>& out) const;

  /// Puts the middle edge of every shortcut between two nodes of the path in place, until none is left. Direction 1
  /// unpacks the forward half of a path, 2 the backward half; both are in travel order. A search that unpacks many
  /// paths keeps a PathUnpacker instead, which reads each pair of edges from the index once.
  void UnpackPath(uint32_t weight, uint32_t direction, std::vector<PathNode>& path) const;
  ShortcutMiddle FindShortcutMiddle(uint32_t first, uint32_t second, uint8_t first_label, uint8_t second_label,
                                    float prefix, float target, uint32_t direction, uint32_t weight) const;
  /// Throws unless each edge of an unpacked path is a direction of a network edge and leads onto the next by a step of
  /// the network: a pair that no middle was found for would otherwise leave a gap in the route.
  void CheckUnpackedPath(std::span<const uint32_t> edges) const;
  /// Throws for a path of more nodes than a least route over the index can have: a damaged file's shortcuts may unpack
  /// without end, and its negative costs may join a search's entries in a loop of predecessors.
  void CheckPathLength(size_t nodes) const;

  /// Whether the solve's barriers changed any cost, so that the stored costs alone do not answer.
  bool BarriersChangedCosts() const { return table_.HasCosts(); }

 private:
  const RouteIndexFiles& index_;
  const RouteIndexBarrierTable& table_;
  const RI_network_helper& helper_;
  std::unordered_set<uint32_t> origin_edges_;
  std::unordered_set<uint32_t> destination_edges_;
};

/// The path label after a transition whose labels combined to `combined`, searching forward or backward.
inline uint8_t NextPathLabel(uint8_t combined, bool forward) {
  switch (combined) {
    case 1:
      return forward ? 4 : 3;
    case 3:
      return forward ? 2 : 3;
    case 4:
      return forward ? 4 : 2;
    default:
      return combined;
  }
}

}  // namespace kovu::RouteIndex
