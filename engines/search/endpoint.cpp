/*
 * Turns search locations into the places where a path can start or end: one for a junction, up to
 * two for an edge. Unlocated entries are skipped, so each endpoint carries its index in the input.
 */
#include "engines/search/endpoint.h"

#include "engines/search/err.h"

namespace kovu::rz {
namespace {

bool is_in(const Graph& graph, const tn::Network_position& position) {
  if (position.junction != kNoIndex) return position.junction < graph.JunctionCount();
  return position.edge.arc < graph.ArcCount() && position.edge.fraction >= 0 && position.edge.fraction <= 1;
}

Endpoint on_edge(const Graph& graph, uint32_t location, tn::Edge_position at, Role role) {
  // At fraction 0.3, an origin has 0.3 to 1 left to travel to the head, while a destination is
  // reached over 0 to 0.3 from the tail.
  if (role == Role::origin) return {location, graph.head[at.arc], at.arc, {at.fraction, 1}};
  return {location, graph.Tail(at.arc), at.arc, {0, at.fraction}};
}

}  // namespace

std::vector<Endpoint> endpoints_of(const Graph& graph, std::span<const Search_location> locations, Role role) {
  std::vector<Endpoint> endpoints;
  for (uint32_t index = 0; index < locations.size(); ++index) {
    const Search_location& location = locations[index];
    if (!location.position.is_located()) continue;
    if (!is_in(graph, location.position)) throw Err(Err::Code::invalid_argument, "A location is not on this network.");
    if (location.position.junction != kNoIndex) {
      endpoints.push_back({index, location.position.junction});
      continue;
    }
    const auto [arc, fraction] = location.position.edge;
    // The same point seen from the opposite arc: 0.3 becomes 0.7.
    for (const tn::Edge_position at : {tn::Edge_position{arc, fraction}, {graph.opposite[arc], 1 - fraction}}) {
      if (can_approach(location.curb_approach, location.on_right_side, !graph.IsAgainst(at.arc))) {
        endpoints.push_back(on_edge(graph, index, at, role));
      }
    }
  }
  return endpoints;
}

}  // namespace kovu::rz
