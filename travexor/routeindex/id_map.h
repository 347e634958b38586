#pragma once

#include <cstdint>
#include <filesystem>

#include "travexor/routeindex/memory_mapped_file.h"

namespace kovu::RouteIndex {

/// Translates between the index's own numbers and the network's element IDs, both ways (".iix").
///
/// An index edge is one direction of a network edge. Its directed edge key is the EID e along, and e + E + 1 against,
/// E being the largest network edge EID. Lookups check their index and the value they find, so a damaged map faults
/// with a message and never reads out of bounds.
class Memory_mapped_id_map {
 public:
  void open(const std::filesystem::path& path);
  void close();

  uint32_t LargestEdgeId() const { return largest_edge_; }
  uint32_t LargestNetworkTurn() const { return largest_turn_; }

  uint32_t IndexJunction(uint32_t network_junction) const;
  /// The index edge of a directed edge key.
  uint32_t IndexEdge(uint32_t key) const;
  uint32_t IndexTurn(uint32_t network_turn) const;
  uint32_t NetworkJunction(uint32_t index_junction) const;
  /// The directed edge key of an index edge.
  uint32_t EdgeKey(uint32_t index_edge) const;
  /// Only index turns up to LargestNetworkTurn() have one.
  uint32_t NetworkTurn(uint32_t index_turn) const;

  /// The lengths of the arrays, for the opener's comparison with the storages.
  uint64_t JunctionSlots() const { return to_index_junction_.size(); }
  uint64_t EdgeSlots() const { return to_index_edge_.size(); }
  uint64_t TurnSlots() const { return to_index_turn_.size(); }

 private:
  uint32_t first_value_ = 0;  ///< Carried, never read.
  uint32_t largest_edge_ = 0;
  uint32_t largest_turn_ = 0;
  MappedArray<uint32_t> to_index_junction_, to_index_edge_, to_index_turn_;
  MappedArray<uint32_t> to_network_junction_, to_network_edge_, to_network_turn_;
};

/// The key of network edge `edge` in one direction. Throws "The input network_edge_id value is too large!" past E.
uint32_t GetDirectedEdgeKey(const Memory_mapped_id_map& map, uint32_t edge, bool along);

/// A directed edge key taken apart.
struct NetworkEdgeOf {
  uint32_t eid;
  bool along;
};
inline NetworkEdgeOf SplitEdgeKey(const Memory_mapped_id_map& map, uint32_t key) {
  const uint32_t largest = map.LargestEdgeId();
  return key > largest ? NetworkEdgeOf{key - largest - 1, false} : NetworkEdgeOf{key, true};
}

}  // namespace kovu::RouteIndex
