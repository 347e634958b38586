#pragma once

#include <algorithm>
#include <cmath>

namespace kovu {

/// The box around a centre and the points added to it, and the distance of the farthest.
struct ExtentAccumulator {
  double centre_x = 0;
  double centre_y = 0;
  double min_x = centre_x;
  double max_x = centre_x;
  double min_y = centre_y;
  double max_y = centre_y;
  double largest_distance = 0;

  void Add(double x, double y) {
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
    largest_distance = std::max(largest_distance, std::hypot(x - centre_x, y - centre_y));
  }

  /// Whether the other box lies in this one even when that loses a share of its width and height on each side.
  bool Covers(const ExtentAccumulator& other, double margin) const {
    const double dx = margin * (max_x - min_x);
    const double dy = margin * (max_y - min_y);
    return other.min_x >= min_x + dx && other.max_x <= max_x - dx && other.min_y >= min_y + dy &&
           other.max_y <= max_y - dy;
  }
};

}  // namespace kovu
