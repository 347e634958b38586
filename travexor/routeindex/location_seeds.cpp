#include "travexor/routeindex/location_seeds.h"

namespace kovu::RouteIndex {

namespace {

/// An element ID as the index numbers them. One that 32 bits cannot hold becomes kNone, which lies beyond every
/// array of the id map, rather than wrapping round onto an element that it has.
uint32_t IndexNumbered(ElementId id) { return id < 0 || id > ElementId{kNone} ? kNone : static_cast<uint32_t>(id); }

}  // namespace

IndexLocation MapLocationToIndexSeeds(const Memory_mapped_id_map& map, const LocationRecord& record) {
  const uint32_t element = IndexNumbered(record.element_id);
  if (record.element_type == ElementType::kJunction) {
    return {LocationPosition{map.IndexJunction(element), kJunction, 0}};
  }
  IndexLocation seeds;
  if (record.along) {
    seeds.push_back({map.IndexEdge(GetDirectedEdgeKey(map, element, true)), kEdge, record.position});
  }
  if (record.against) {
    seeds.push_back({map.IndexEdge(GetDirectedEdgeKey(map, element, false)), kEdge, 1 - record.position});
  }
  return seeds;
}

std::vector<IndexLocation> MapLocationsToIndexSeeds(const Memory_mapped_id_map& map,
                                                    std::span<const LocationRecord> records) {
  std::vector<IndexLocation> seeds;
  seeds.reserve(records.size());
  for (const LocationRecord& record : records) seeds.push_back(MapLocationToIndexSeeds(map, record));
  return seeds;
}

}  // namespace kovu::RouteIndex
