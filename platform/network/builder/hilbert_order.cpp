/*
 * Lays a square grid over the bounds of the junctions, sorts them by how far along a Hilbert curve
 * their cells lie, and rewrites the junction numbers in the topology's edges to match; numbers
 * kept anywhere else go stale.
 */
#include "platform/network/builder/hilbert_order.h"

#include <algorithm>
#include <utility>

namespace kovu::network_builder {
namespace {

constexpr uint32_t kSide = 1 << 20;

uint64_t DistanceAlongCurve(uint32_t x, uint32_t y) {
  uint64_t distance = 0;
  for (uint32_t half = kSide / 2; half > 0; half /= 2) {
    const bool right = (x & half) != 0;
    const bool up = (y & half) != 0;
    distance = distance * 4 + ((right ? 3 : 0) ^ (up ? 1 : 0));
    // Turns the quadrant so that the curve inside it starts and ends where its neighbours expect.
    // The complement flips the higher bits too, but only lower ones are still tested.
    if (up) continue;
    if (right) {
      x = ~x;
      y = ~y;
    }
    std::swap(x, y);
  }
  return distance;
}

}  // namespace

void SortJunctionsByPlace(Topology& topology) {
  Envelope bounds;
  for (const JunctionDraft& junction : topology.junctions) bounds.Add(junction.point);
  const double side = std::max(bounds.Width(), bounds.Height());
  // The far border falls in the last cell. So does a lone point, where `side` is 0 and the
  // division would give NaN.
  const auto cell = [&](double offset) {
    return offset < side ? static_cast<uint32_t>(offset / side * (kSide - 1)) : kSide - 1;
  };

  std::vector<std::pair<uint64_t, JunctionIndex>> order;
  for (const JunctionDraft& junction : topology.junctions) {
    order.emplace_back(DistanceAlongCurve(cell(junction.point.x - bounds.xmin), cell(junction.point.y - bounds.ymin)),
                       order.size());
  }
  // Junctions in one cell keep their old order, since the old number breaks the tie.
  std::ranges::sort(order);

  std::vector<JunctionDraft> sorted;
  std::vector<JunctionIndex> new_index(order.size());
  for (const auto& [distance, old_index] : order) {
    new_index[old_index] = static_cast<JunctionIndex>(sorted.size());
    sorted.push_back(topology.junctions[old_index]);
  }
  topology.junctions = std::move(sorted);
  for (EdgeDraft& edge : topology.edges) {
    edge.from_junction = new_index[edge.from_junction];
    edge.to_junction = new_index[edge.to_junction];
  }
}

}  // namespace kovu::network_builder
