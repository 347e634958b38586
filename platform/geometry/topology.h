#pragma once

// Overlay, buffer and spatial predicates, in the plane.
//
// - Where two shapes are in different known systems, the second is projected into the first's.
// - A polygon need not be valid: it is read as `Simplified` would leave it.
// - Shapes within the XY tolerance of each other intersect. A shape without a spatial reference has no tolerance.
// - Results are new shapes in the first's spatial reference, with Z and M taken from the nearest place of the inputs.

#include <memory>

#include "platform/geometry/geometry.h"

namespace kovu {

/// The numbers are those that callers of the platform know.
enum class Dimension { kPoints = 1, kLines = 2, kAreas = 4 };

/// A polygon becomes valid: rings that nest are outer rings and holes in turn, outer rings that overlap merge, a ring
/// that crosses itself is split, and what has no area goes. Other shapes lose their repeated vertices.
[[nodiscard]] Ref<Geometry> Simplified(const Geometry& shape);

/// The pieces of one dimension that the two shapes share: a multipoint, a polyline or a polygon, perhaps empty.
/// Points that lie on a shared line are not pieces of their own.
Ref<Geometry> Intersection(const Geometry& a, const Geometry& b, Dimension dimension);
/// `a` less `b`, of the dimension of `a`.
Ref<Geometry> Difference(const Geometry& a, const Geometry& b);
/// Of the dimension of `a`.
Ref<Geometry> Union(const Geometry& a, const Geometry& b);
/// The polygon within `distance` map units of the shape; a negative distance shrinks an area. E_INVALIDARG for NaN.
Ref<Geometry> Buffer(const Geometry& shape, double distance);

bool Intersects(const Geometry& a, const Geometry& b);
inline bool Disjoint(const Geometry& a, const Geometry& b) { return !Intersects(a, b); }
/// No point of `b` is outside `a`, and their interiors meet.
bool Contains(const Geometry& a, const Geometry& b);
bool Overlaps(const Geometry& a, const Geometry& b);
bool Touches(const Geometry& a, const Geometry& b);

/// One shape made ready to be tested against many, as by a spatial filter. It keeps its own copy, and does not
/// project: the others are taken to be in its system. An envelope is tested without allocating. One thread at a time.
class PreparedGeometry {
 public:
  explicit PreparedGeometry(const Geometry& shape);
  PreparedGeometry(PreparedGeometry&&) noexcept;
  PreparedGeometry& operator=(PreparedGeometry&&) noexcept;
  ~PreparedGeometry();

  /// The shape's bounds widened by the tolerance: nothing outside them intersects it.
  const Envelope& SearchBounds() const { return search_bounds_; }

  bool Intersects(const Geometry& other) const;
  bool Contains(const Geometry& other) const;

 private:
  struct Index;
  const Index& GetIndex() const;

  Ref<Geometry> shape_;
  double tolerance_ = 0;
  Envelope search_bounds_;
  mutable std::unique_ptr<Index> index_;
};

}  // namespace kovu
