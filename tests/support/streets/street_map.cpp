/*
 * Measures paths and cuts streets into links at their junctions, from the plain data of the map
 * alone.
 */
#include "tests/support/streets/street_map.h"

#include <cmath>

namespace kovu::test {

StreetMap::StreetMap() = default;
StreetMap::StreetMap(const StreetMap&) = default;
StreetMap::StreetMap(StreetMap&&) noexcept = default;
StreetMap& StreetMap::operator=(const StreetMap&) = default;
StreetMap& StreetMap::operator=(StreetMap&&) noexcept = default;
StreetMap::~StreetMap() = default;

double StreetMap::Length(const std::vector<int>& path) const {
  double length = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    length += std::hypot(nodes[path[i]].x - nodes[path[i - 1]].x, nodes[path[i]].y - nodes[path[i - 1]].y);
  }
  return length;
}

std::vector<MapLink> StreetMap::Links() const {
  std::vector<int> uses(nodes.size());
  for (const MapStreet& street : streets) {
    // A node that one street passes twice counts 2, so a street that crosses itself is cut there
    // too.
    for (const int node : street.nodes) ++uses[node];
  }
  std::vector<MapLink> links;
  for (int s = 0; s < static_cast<int>(streets.size()); ++s) {
    const std::vector<int>& path = streets[s].nodes;
    // The share of the street's length up to a node: after 25 m of 100 m it is 0.25.
    const auto position = [&](auto at) { return Length({path.begin(), at + 1}) / Length(path); };
    auto start = path.begin();
    for (auto at = start + 1; at != path.end(); ++at) {
      // The last node ends a link even if no other street uses it; inner nodes do so only if
      // shared or with a feature.
      if (at + 1 != path.end() && uses[*at] == 1 && !nodes[*at].has_feature) continue;
      const MapLink along{s, false, {start, at + 1}, position(start), position(at)};
      links.push_back(along);
      links.push_back({s, true, {along.nodes.rbegin(), along.nodes.rend()}, along.to, along.from});
      start = at;
    }
  }
  return links;
}

}  // namespace kovu::test
