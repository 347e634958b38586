#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engines/polygons/service_area_line_record.h"
#include "platform/geometry/vertex.h"

namespace kovu::sa {

/// The reached ranges of a square grid of streets one block apart, searched from the junction at `centre`: every
/// junction costs its Manhattan distance, and each street runs from its cheaper end.
inline std::vector<ServiceAreaLineRecord> GridSearch(uint32_t facility, Vertex centre, int radius, double cutoff,
                                                     int neighbour_at = 0) {
  std::vector<ServiceAreaLineRecord> records;
  uint32_t oid = 1;
  const auto own_cost = [&](int x, int y) { return std::abs(x) + std::abs(y) + 0.0; };
  // With a neighbour `neighbour_at` blocks east, each street goes to the facility that reaches it first.
  const auto neighbour_cost = [&](int x, int y) { return std::abs(x - neighbour_at) + std::abs(y) + 0.0; };
  const auto nearer = [&](int x, int y) { return neighbour_at != 0 && neighbour_cost(x, y) < own_cost(x, y); };
  const auto cost = [&](int x, int y) {
    return std::min(own_cost(x, y), neighbour_at != 0 ? neighbour_cost(x, y) : 1e9);
  };
  for (int x = -radius; x <= radius; ++x) {
    for (int y = -radius; y <= radius; ++y) {
      for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
        int ax = x, ay = y, bx = x + dx, by = y + dy;
        if (std::abs(bx) > radius || std::abs(by) > radius) continue;
        if (cost(ax, ay) > cost(bx, by)) std::swap(ax, bx), std::swap(ay, by);
        if (cost(ax, ay) >= cutoff) continue;
        ServiceAreaLineRecord record;
        record.from_source_position = 0;
        record.to_source_position = 1;
        record.from_cost = cost(ax, ay);
        record.to_cost = cost(bx, by);
        record.from_x = centre.x + ax, record.from_y = centre.y + ay;
        record.to_x = centre.x + bx, record.to_y = centre.y + by;
        if (record.to_cost > cutoff) {
          // The search stops part of the way along the street.
          const double t = (cutoff - record.from_cost) / (record.to_cost - record.from_cost);
          record.to_source_position = t;
          record.to_cost = cutoff;
          record.to_x = record.from_x + t * (record.to_x - record.from_x);
          record.to_y = record.from_y + t * (record.to_y - record.from_y);
        }
        record.length = Distance({record.from_x, record.from_y}, {record.to_x, record.to_y});
        record.facility_id = nearer(ax, ay) ? facility + 1 : facility;
        record.source_id = 1;
        record.source_oid = oid++;
        records.push_back(record);
      }
    }
  }
  // The facility's own junction comes first, as a search settles it first.
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.from_cost < b.from_cost; });
  return records;
}

}  // namespace kovu::sa
