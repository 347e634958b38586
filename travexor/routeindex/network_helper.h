#pragma once

#include <cstdint>
#include <vector>

#include "platform/network/route_index/index_costs.h"
#include "travexor/routeindex/id_map.h"

namespace kovu {
class TrackCancel;
}

namespace kovu::RouteIndex {

/// What the index cannot answer from its files: the live costs of junctions and turns, which barriers make the index
/// work out again, and whether the user asked to stop.
class RI_network_helper {
 public:
  /// One attribute id for each of the indexed travel mode's weight ids, in the same order.
  RI_network_helper(const Memory_mapped_id_map& id_map, std::vector<uint32_t> weight_ids,
                    std::vector<uint32_t> attribute_ids)
      : id_map_(id_map), weight_ids_(std::move(weight_ids)), attribute_ids_(std::move(attribute_ids)) {}
  virtual ~RI_network_helper() = default;

  /// The live cost of an index junction, edge (kind 1) or turn (any other kind), for the weight at `weight_index`.
  virtual double GetElementWeight(uint32_t kind, uint32_t id, uint32_t weight_index) const = 0;
  /// Passing from one index edge onto the next: the junction between them plus the turn, if there is one.
  virtual double GetTurnWeight(uint32_t from_edge, uint32_t to_edge, uint32_t weight_index) const = 0;
  /// The index junction at which an index edge ends.
  virtual uint32_t GetEndJunction(uint32_t edge) const = 0;
  /// Throws unless the index edge is a direction of an edge of the network, as every edge of a route must be.
  virtual void CheckNetworkEdge(uint32_t edge) const = 0;
  virtual bool IsCancelled() const = 0;

  const Memory_mapped_id_map& id_map() const { return id_map_; }
  const std::vector<uint32_t>& attribute_ids() const { return attribute_ids_; }
  /// The weight index that the operations above take for a weight id of the index. Throws for another.
  uint32_t WeightIndexOf(uint32_t weight_id) const;

 protected:
  const Memory_mapped_id_map& id_map_;
  std::vector<uint32_t> weight_ids_;
  std::vector<uint32_t> attribute_ids_;
};

/// The helper over a built network, costed by the travel mode that the index matched. Its index junctions, edges and
/// turns are translated through the id map into the network's elements, and from there into the graph.
class RouteIndexNetworkHelper final : public RI_network_helper {
 public:
  /// `costs` and `cancel` (which may be null) must outlive the helper; the costs' weights are the attribute ids, and
  /// `weight_ids` the index's weight ids of the same attributes.
  RouteIndexNetworkHelper(const Memory_mapped_id_map& id_map, const route_index::ModeCosts& costs,
                          std::vector<uint32_t> weight_ids, TrackCancel* cancel);

  double GetElementWeight(uint32_t kind, uint32_t id, uint32_t weight_index) const override;
  double GetTurnWeight(uint32_t from_edge, uint32_t to_edge, uint32_t weight_index) const override;
  uint32_t GetEndJunction(uint32_t edge) const override;
  void CheckNetworkEdge(uint32_t edge) const override;
  bool IsCancelled() const override;

 private:
  /// The network edge of an index edge, from the id map alone.
  NetworkEdgeOf NetworkEdge(uint32_t index_edge) const;
  /// The graph's arc of an index edge; throws `missing` when the network has no such edge.
  uint32_t ArcOf(uint32_t index_edge, const char* missing) const;

  const route_index::ModeCosts& costs_;
  TrackCancel* cancel_;
};

}  // namespace kovu::RouteIndex
