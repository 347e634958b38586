#pragma once

// Measuring, searching and cutting lines held as plain vertices. Nothing here counts references, and only the
// functions that fill a vector allocate. A "fraction" runs from 0 at the first vertex to 1 at the last, in proportion
// to length in map units; the gaps between parts have no length.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/geometry/vertex.h"

namespace kovu {

/// A line of one or more parts, or the rings of a polygon, over vertices that someone else owns.
class CurveView {
 public:
  CurveView() = default;
  /// `breaks` holds the index of the first vertex of every part but the first, ascending.
  CurveView(std::span<const Vertex> vertices, std::span<const uint32_t> breaks = {})
      : vertices_(vertices), breaks_(breaks) {}
  CurveView(const std::vector<Vertex>& vertices) : vertices_(vertices) {}

  bool IsEmpty() const { return vertices_.empty(); }
  std::span<const Vertex> Vertices() const { return vertices_; }
  size_t PartCount() const { return vertices_.empty() ? 0 : breaks_.size() + 1; }
  size_t PartBegin(size_t part) const { return part == 0 ? 0 : breaks_[part - 1]; }
  size_t PartEnd(size_t part) const { return part < breaks_.size() ? breaks_[part] : vertices_.size(); }
  std::span<const Vertex> Part(size_t part) const {
    return vertices_.subspan(PartBegin(part), PartEnd(part) - PartBegin(part));
  }

  /// Calls `visit(from, to)` for every segment in order.
  template <typename Visit>
  void ForEachSegment(Visit&& visit) const {
    for (size_t part = 0; part < PartCount(); ++part) {
      for (size_t i = PartBegin(part) + 1, end = PartEnd(part); i < end; ++i) visit(vertices_[i - 1], vertices_[i]);
    }
  }

 private:
  std::span<const Vertex> vertices_;
  std::span<const uint32_t> breaks_;
};

/// Whether lengths, distances and fractions take heights into account. Z is taken to be in map units.
enum class Metric { k2D, k3D };

double Length(CurveView curve, Metric metric = Metric::k2D);

/// The point of a curve that is nearest to some other point.
struct CurveHit {
  Vertex point;                                               ///< With the curve's Z and M there.
  double fraction = 0;                                        ///< 0 on a curve of no length.
  double along = 0;                                           ///< The length from the curve's start.
  double distance = std::numeric_limits<double>::infinity();  ///< From the other point; infinite on an empty curve.
  bool right_side = false;  ///< The other point is on the right, looking along the curve; false when it is on it.
  /// At the first vertex of a part after the first. Its fraction is that of the end of the part before, so the least
  /// fraction past it is what names this place: PointAt and TangentAt take that fraction to the later part.
  bool starts_part = false;
};

/// Of several equally near points the first along the curve is taken. The ends have the fractions 0 and 1 exactly.
CurveHit NearestPoint(CurveView curve, const Vertex& point, Metric metric = Metric::k2D);

/// The point at a fraction, which is kept within 0 to 1. The curve must not be empty.
Vertex PointAt(CurveView curve, double fraction, Metric metric = Metric::k2D);

/// A direction in the plane, of length 1; (0, 0) where there is none.
struct Heading {
  double dx = 0;
  double dy = 0;
};

/// The way the curve runs at a fraction. At a vertex it is that of the segment that ends there.
Heading TangentAt(CurveView curve, double fraction);

/// The point at a fraction, moved `offset` to the right of the curve, or to the left when that is negative: the far
/// end of the normal erected there.
Vertex OffsetPointAt(CurveView curve, double fraction, double offset);

/// Appends the stretch between two fractions to `vertices`, backwards when `from` > `to`. Equal fractions give two
/// equal vertices. Where the stretch goes on in another part, the index of that part's first vertex is appended to
/// `breaks`, if given.
void AppendSubCurve(CurveView curve, double from, double to, std::vector<Vertex>& vertices,
                    std::vector<uint32_t>* breaks = nullptr, Metric metric = Metric::k2D);

/// Gives the vertices measures that run from `from` to `to` in proportion to length. On a line of no length the last
/// vertex gets `to` and the others `from`.
void SetMeasures(std::span<Vertex> vertices, double from, double to, std::span<const uint32_t> breaks = {});

/// Fills in the missing measures of one part: by length between two known ones, else with the nearest known one.
void InterpolateMeasures(std::span<Vertex> part);

/// Appends `part` without the vertices that it can spare while staying within `max_offset` of them (Douglas-Peucker).
/// No vertex moves, and the first and the last are kept.
void AppendGeneralized(std::span<const Vertex> part, double max_offset, std::vector<Vertex>& vertices);

/// Appends `part` with every segment that is longer than `max_length` cut into equal pieces that are not.
void AppendDensified(std::span<const Vertex> part, double max_length, std::vector<Vertex>& vertices);

}  // namespace kovu
