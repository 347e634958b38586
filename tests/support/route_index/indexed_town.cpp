/*
 * Builds a street network with one indexed travel mode, opens the index files and prepares the
 * costs and the helper that searches need. The remaining methods translate between the two
 * numberings: map places and barriers are first found on the network, then expressed in index
 * junctions and edges. Positions change scale on the way, from a fraction of the street to a
 * fraction of one edge.
 */
#include "tests/support/route_index/indexed_town.h"

#include <cstring>
#include <stdexcept>

#include "platform/network/network_dataset.h"
#include "platform/network/route_index/location.h"
#include "platform/store/catalog.h"
#include "travexor/routeindex/location_seeds.h"

namespace kovu::test {

IndexedTown::IndexedTown(StreetMap map, std::wstring mode, UTurnPolicy u_turns)
    : workspace_(CreateWorkspace(PathText(folder_.path() / "city.lms"))) {
  network_ = std::make_unique<TestNetwork>(std::move(map), workspace_, [&](NetworkSchema& schema, Workspace&) {
    schema.indexed_travel_modes = {mode};
    for (TravelModeSettings& each : schema.travel_modes) each.u_turns = u_turns;
  });
  std::vector<std::wstring> messages;
  if (!RouteIndex::OpenRouteIndexFiles(index_, GetRouteIndexBasePath(*network_->network()), messages)) {
    throw std::runtime_error("The route index of the test network does not open");
  }
  const NetworkDataset& network = *network_->network();
  const TravelModeSettings& settings = *network.schema().FindTravelMode(mode);
  values_ = std::make_shared<AttributeValues>(*network.SharedValues());
  // The parameter values are set on a copy, not on the network's shared object.
  values_->SetParameterValues(settings.parameter_values);
  std::vector<int32_t> attributes;
  // `this->` is needed because the constructor's parameter `mode` hides the method of that name.
  for (const uint64_t id : this->mode().attributeIds) attributes.push_back(static_cast<int32_t>(id));
  costs_ = std::make_unique<route_index::ModeCosts>(*values_, settings, attributes);
  std::vector<uint32_t> weights;
  for (const uint64_t id : this->mode().weightIds) weights.push_back(static_cast<uint32_t>(id));
  // The helper is built from the id map and the costs. It is the last member declared, so it is
  // destroyed before them.
  helper_ = std::make_unique<RouteIndex::RouteIndexNetworkHelper>(index_.id_map(), *costs_, weights, nullptr);
}

uint32_t IndexedTown::IndexEdgeOf(const Edge& edge) const {
  return index_.id_map().IndexEdge(
      RouteIndex::GetDirectedEdgeKey(index_.id_map(), static_cast<uint32_t>(edge.Id()), edge.IsAlong()));
}

void IndexedTown::CopyWithEdgeKey(uint32_t index_edge, uint32_t key, const std::filesystem::path& base) const {
  const std::filesystem::path original = GetRouteIndexBasePath(*network_->network());
  for (const std::string_view extension : kRouteIndexExtensions) {
    std::string bytes = ReadFile(RouteIndexFile(original, extension));
    if (extension == ".iix") {
      // After the header, the arrays towards the index, then those towards the network: junctions, edges, turns.
      uint64_t counts[3];
      std::memcpy(counts, bytes.data() + 32, sizeof counts);
      // The key array follows four others: junctions, edges and turns towards the index, then
      // junctions back. With counts 3, 6 and 2, index edge 1 is at 56 + 4 * (6 + 6 + 2 + 1) = 116.
      // The array from key to index edge stays as it was.
      const uint64_t key_at = 56 + 4 * (2 * counts[0] + counts[1] + counts[2] + index_edge);
      std::memcpy(bytes.data() + key_at, &key, sizeof key);
    }
    WriteFile(RouteIndexFile(base, extension), bytes);
  }
}

void IndexedTown::AddBlockingBarriers(std::span<const MapBarrier> barriers, RouteIndex::RouteIndexBarrierTable& table,
                                      RouteIndex::RouteIndexCustomizer& customizer) const {
  using RouteIndex::RouteIndexBarrier;
  const auto file = [&](uint32_t side, const RouteIndexBarrier& record) {
    table.AddBarrier(side, record);
    customizer.AddBarrier(side, record);
  };
  const Graph& graph = network_->network()->graph();
  for (const MapBarrier& barrier : barriers) {
    if (barrier.kind != MapBarrier::Kind::kBlock) continue;
    if (barrier.node >= 0) {
      const auto eid = static_cast<uint32_t>(network_->JunctionOf(barrier.node).Id());
      file(RouteIndex::kJunctionSide,
           {0, 0, -1.0, index_.id_map().IndexJunction(eid), RouteIndexBarrier::kRestriction});
      continue;
    }
    const int64_t oid = network_->map().streets[barrier.street].oid;
    for (const EdgeIndex index : graph.EdgesOfFeature(TestNetwork::kStreetsSource, oid)) {
      const Edge edge(graph, graph.ArcOf(index, false));
      const double low = edge.FromPosition();
      const double high = edge.ToPosition();
      // A street may consist of several edges, each covering low to high of it. Touching counts: a
      // barrier at exactly 0.5 is filed on the edge that ends there and on the one that starts
      // there.
      if (barrier.to < low || barrier.from > high) continue;
      // Clips the stretch to the edge and rescales it. On an edge from 0.25 to 0.75, a barrier
      // from 0.5 to 1 becomes 0.5 to 1 of the edge.
      const double from = (std::max(barrier.from, low) - low) / (high - low);
      const double to = (std::min(barrier.to, high) - low) / (high - low);
      const Edge barred = barrier.against ? edge.Opposite() : edge;
      // The opposite edge is measured from its other end, so 0.5 to 1 becomes 0 to 0.5. Swapping
      // the ends keeps the first no greater than the second.
      const RouteIndexBarrier record{0, barrier.against ? 1 - to : from, barrier.against ? 1 - from : to,
                                     IndexEdgeOf(barred), RouteIndexBarrier::kRestriction};
      file(RouteIndex::kEdgeSide, record);
    }
  }
}

RouteIndex::IndexLocation IndexedTown::Location(const MapPlace& place) const {
  LocationRecord record;
  if (place.node >= 0) {
    record.element_id = network_->JunctionOf(place.node).Id();
  } else {
    const Edge found = network_->EdgeOf(place);
    // The position is measured along the street's own direction, so the edge is turned that way
    // first. Place 0.4 on an edge from 0.25 to 0.75 gives 0.3.
    const Edge edge = found.IsAlong() ? found : found.Opposite();
    record.element_type = ElementType::kEdge;
    record.element_id = edge.Id();
    record.position = (place.position - edge.FromPosition()) / (edge.ToPosition() - edge.FromPosition());
    record.along = place.along;
    record.against = place.against;
  }
  return RouteIndex::MapLocationToIndexSeeds(index_.id_map(), record);
}

}  // namespace kovu::test
