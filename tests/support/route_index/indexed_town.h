#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/files.h"
#include "platform/network/route_index/index_costs.h"
#include "platform/store/workspace.h"
#include "tests/support/streets/plain_dijkstra.h"
#include "tests/support/streets/test_network.h"
#include "travexor/routeindex/barrier_view.h"
#include "travexor/routeindex/customizer.h"
#include "travexor/routeindex/network_helper.h"
#include "travexor/routeindex/route_index_files.h"

namespace kovu::test {

/// A street map built in a database of its own with one travel mode indexed, and that index opened, with what its
/// searches stand on: the travel mode's costs, the network helper, an empty barrier table.
class IndexedTown {
 public:
  /// `adapt` may change the schema further; the mode's U-turn policy is the one of `u_turns`.
  IndexedTown(StreetMap map, std::wstring mode = L"Driving Time", UTurnPolicy u_turns = UTurnPolicy::kAlways);

  const TestNetwork& network() const { return *network_; }
  const RouteIndex::RouteIndexFiles& index() const { return index_; }
  const RouteIndex::IndexedTravelMode& mode() const { return index_.travel_modes().front(); }
  uint32_t Weight(size_t k = 0) const { return static_cast<uint32_t>(mode().weightIds.at(k)); }
  const RouteIndex::RI_network_helper& helper() const { return *helper_; }
  /// The travel mode's costs on the network, by the mode's attribute ids, for a helper of another opening of the index.
  const route_index::ModeCosts& costs() const { return *costs_; }

  /// The index's places of a place on the map, in the directions in which it may be left or reached.
  RouteIndex::IndexLocation Location(const MapPlace& place) const;
  /// The records of the barriers that block, filed in both the table and the customizer, on each index edge that
  /// their stretch touches. The others are left out.
  void AddBlockingBarriers(std::span<const MapBarrier> barriers, RouteIndex::RouteIndexBarrierTable& table,
                           RouteIndex::RouteIndexCustomizer& customizer) const;
  /// The index edge of a network edge in one direction.
  uint32_t IndexEdgeOf(const Edge& edge) const;
  /// Writes a copy of the index files at `base` whose id map gives `index_edge` the directed edge key `key`.
  void CopyWithEdgeKey(uint32_t index_edge, uint32_t key, const std::filesystem::path& base) const;

 private:
  TemporaryFolder folder_;
  Ref<Workspace> workspace_;
  std::unique_ptr<TestNetwork> network_;
  RouteIndex::RouteIndexFiles index_;
  std::shared_ptr<AttributeValues> values_;
  std::unique_ptr<route_index::ModeCosts> costs_;
  std::unique_ptr<RouteIndex::RouteIndexNetworkHelper> helper_;
};

}  // namespace kovu::test
