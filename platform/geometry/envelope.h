#pragma once

#include <algorithm>
#include <limits>
#include <span>

#include "platform/geometry/vertex.h"

namespace kovu {

/// A closed range of numbers. It starts empty, and NaN never enters it.
struct Interval {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();

  bool IsEmpty() const { return !(min <= max); }
  bool Contains(double value) const { return min <= value && value <= max; }
  void Add(double value) {
    if (value < min) min = value;
    if (value > max) max = value;
  }
  void Add(const Interval& other) {
    min = std::min(min, other.min);
    max = std::max(max, other.max);
  }
  bool operator==(const Interval&) const = default;
};

/// An upright rectangle with the ranges of Z and M, as a plain value. It starts empty; its edges belong to it.
/// `MakeEnvelope` (geometry.h) gives it a spatial reference and lets it travel as a shape.
struct Envelope {
  double xmin = std::numeric_limits<double>::infinity();
  double ymin = std::numeric_limits<double>::infinity();
  double xmax = -std::numeric_limits<double>::infinity();
  double ymax = -std::numeric_limits<double>::infinity();
  Interval z{};
  Interval m{};

  static Envelope Of(std::span<const Vertex> vertices) {
    Envelope bounds;
    for (const Vertex& vertex : vertices) bounds.Add(vertex);
    return bounds;
  }
  /// The square that holds the circle of `radius` about `center`.
  static Envelope Around(const Vertex& center, double radius) {
    return {center.x - radius, center.y - radius, center.x + radius, center.y + radius};
  }

  bool IsEmpty() const { return !(xmin <= xmax && ymin <= ymax); }
  double Width() const { return IsEmpty() ? 0 : xmax - xmin; }
  double Height() const { return IsEmpty() ? 0 : ymax - ymin; }
  Vertex LowerLeft() const { return {xmin, ymin}; }
  Vertex UpperRight() const { return {xmax, ymax}; }
  Vertex Center() const { return {(xmin + xmax) / 2, (ymin + ymax) / 2}; }

  bool Contains(const Vertex& v) const { return xmin <= v.x && v.x <= xmax && ymin <= v.y && v.y <= ymax; }
  bool Contains(const Envelope& other) const {
    return !other.IsEmpty() && Contains(other.LowerLeft()) && Contains(other.UpperRight());
  }
  bool Intersects(const Envelope& other) const {
    return std::max(xmin, other.xmin) <= std::min(xmax, other.xmax) &&
           std::max(ymin, other.ymin) <= std::min(ymax, other.ymax);
  }

  void Add(const Vertex& vertex) {
    Add(Envelope{vertex.x, vertex.y, vertex.x, vertex.y});
    z.Add(vertex.z);
    m.Add(vertex.m);
  }
  /// Grows to the union with `other`.
  void Add(const Envelope& other) {
    xmin = std::min(xmin, other.xmin);
    ymin = std::min(ymin, other.ymin);
    xmax = std::max(xmax, other.xmax);
    ymax = std::max(ymax, other.ymax);
    z.Add(other.z);
    m.Add(other.m);
  }

  /// Wider by `dx` on the left and on the right, and by `dy` below and above.
  Envelope Expanded(double dx, double dy) const { return {xmin - dx, ymin - dy, xmax + dx, ymax + dy, z, m}; }
  Envelope Expanded(double margin) const { return Expanded(margin, margin); }
  /// With its width and height multiplied by `ratio`, about the same centre.
  Envelope Scaled(double ratio) const { return Expanded(Width() * (ratio - 1) / 2, Height() * (ratio - 1) / 2); }
  /// The rectangle that lies in both; the Z and M ranges are this one's.
  Envelope Intersection(const Envelope& other) const {
    if (!Intersects(other)) return {};
    return {std::max(xmin, other.xmin),
            std::max(ymin, other.ymin),
            std::min(xmax, other.xmax),
            std::min(ymax, other.ymax),
            z,
            m};
  }

  bool operator==(const Envelope&) const = default;
};

}  // namespace kovu
