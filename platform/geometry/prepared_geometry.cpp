/*
 * Answers repeated questions about one shape, cheapest test first. A candidate's bounds are held
 * against the shape's own, widened by its tolerance. An envelope against points or lines is then
 * settled by plain arithmetic. What remains goes to GEOS, whose index is built from the private
 * copy at the first question that needs it and then kept.
 */
#include <algorithm>

#include "platform/geometry/geos_shape.h"
#include "platform/geometry/topology.h"

namespace kovu {
namespace {

bool SegmentMeets(const Envelope& box, const Vertex& a, const Vertex& b) {
  if (!box.Intersects({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)})) return false;
  // The segment's line misses the box only if all four corners are on one side of it.
  Interval sides;
  for (const double x : {box.xmin, box.xmax}) {
    // The sign tells on which side of the line a corner lies. For a box from (0,0) to (2,2) and a
    // segment from (0,5) to (5,0) the corners give -25, -15, -15 and -5: zero is not among them,
    // so they miss although their bounds overlap.
    for (const double y : {box.ymin, box.ymax}) sides.Add((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x));
  }
  return sides.Contains(0);
}

bool PointsOrLinesMeet(const Envelope& box, const Geometry& shape) {
  bool meets = std::ranges::any_of(shape.Vertices(), [&](const Vertex& vertex) { return box.Contains(vertex); });
  if (meets || !shape.IsPolyline()) return meets;
  shape.Curve().ForEachSegment([&](const Vertex& a, const Vertex& b) { meets = meets || SegmentMeets(box, a, b); });
  return meets;
}

}  // namespace

struct PreparedGeometry::Index {
  explicit Index(const Geometry& source)
      : shape(geos::From(source)), prepared(geos::Own(GEOSPrepare_r(geos::Context(), shape.get()))) {}

  geos::Shape shape;
  // Refers to `shape` without owning it, so it must be declared after it: it is then built second
  // and destroyed first.
  geos::PreparedShape prepared;
};

PreparedGeometry::PreparedGeometry(const Geometry& shape)
    : shape_(shape.Copy()), tolerance_(shape.Tolerance()), search_bounds_(shape.Bounds().Expanded(tolerance_)) {}

// Defaulted here because destroying or replacing the index needs the complete type.
PreparedGeometry::PreparedGeometry(PreparedGeometry&&) noexcept = default;
PreparedGeometry& PreparedGeometry::operator=(PreparedGeometry&&) noexcept = default;
PreparedGeometry::~PreparedGeometry() = default;

const PreparedGeometry::Index& PreparedGeometry::GetIndex() const {
  if (!index_) index_ = std::make_unique<Index>(*shape_);
  return *index_;
}

bool PreparedGeometry::Intersects(const Geometry& other) const {
  if (!search_bounds_.Intersects(other.Bounds())) return false;
  if (shape_->Type() == GeometryType::kEnvelope && !other.IsArea()) return PointsOrLinesMeet(search_bounds_, other);
  const GEOSPreparedGeometry* prepared = GetIndex().prepared.get();
  const geos::Shape candidate = geos::From(other);
  if (geos::Answer(GEOSPreparedIntersects_r(geos::Context(), prepared, candidate.get()))) return true;
  // The distance is asked for only after a plain miss, and only when a tolerance could turn that
  // into a hit.
  return tolerance_ > 0 &&
         geos::Answer(GEOSPreparedDistanceWithin_r(geos::Context(), prepared, candidate.get(), tolerance_));
}

bool PreparedGeometry::Contains(const Geometry& other) const {
  // The widened bounds only filter. GEOS applies no tolerance, so a shape that sticks out by less
  // than it passes here and is still refused.
  return search_bounds_.Contains(other.Bounds()) &&
         geos::Answer(GEOSPreparedContains_r(geos::Context(), GetIndex().prepared.get(), geos::From(other).get()));
}

}  // namespace kovu
