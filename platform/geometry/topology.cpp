/*
 * Runs overlays and buffers through GEOS and turns the outcome back into a Geometry. For an
 * overlay, Operand brings the second shape into the first's system, points and lines are snapped
 * to the other shape, and ResultOf converts what GEOS returns and then refills Z and M from the
 * inputs. Overlaps and Touches put their question to GEOS after a check of the bounds, while
 * Intersects and Contains rest on PreparedGeometry.
 */
#include "platform/geometry/topology.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/com/error.h"
#include "platform/geometry/arc.h"
#include "platform/geometry/geos_shape.h"
#include "platform/geometry/projection.h"

namespace kovu {
namespace {

using geos::Context;

/// The second shape of an operation, in the system of the first.
class Operand {
 public:
  // A copy is made only when the systems differ. Otherwise the operand just refers to the second
  // shape, which must outlive it.
  Operand(const Geometry& first, const Geometry& second) : given_(second) {
    if (!NeedsProjection(second.GetSpatialReference().get(), first.GetSpatialReference().get())) return;
    projected_ = second.Copy();
    projected_->Project(first.GetSpatialReference());
  }

  const Geometry& operator*() const { return projected_ ? *projected_ : given_; }

 private:
  const Geometry& given_;
  Ref<Geometry> projected_;
};

/// Finds the Z and M that some shapes have at a place.
class OrdinateSource {
 public:
  void Add(const Geometry& shape) {
    // try_emplace keeps the vertex that came first, so at a shared place the earlier shape's
    // ordinates win.
    for (const Vertex& vertex : shape.Vertices()) vertices_.try_emplace({vertex.x, vertex.y}, vertex);
    shapes_.push_back(&shape);
  }

  Vertex Nearest(const Vertex& place) const {
    if (const auto found = vertices_.find({place.x, place.y}); found != vertices_.end()) return found->second;
    CurveHit best;
    // The first shape has the say wherever the place lies on both.
    const auto consider = [&](CurveView curve, double handicap) {
      const CurveHit hit = NearestPoint(curve, place);
      if (hit.distance + handicap < best.distance) best = hit;
    };
    for (const Geometry* shape : shapes_) {
      // A later shape must be nearer by more than the first one's tolerance. With a tolerance of
      // 0.001, a first shape 0.0005 away still beats a second at distance 0, as 0 + 0.001 is not
      // below 0.0005.
      const double handicap = shape == shapes_.front() ? 0 : shapes_.front()->Tolerance();
      if (shape->IsPolyline() || shape->IsArea()) {
        consider(shape->Curve(), handicap);
      } else {
        // Separate points have no line between them, so each is measured as a curve of one vertex.
        for (const Vertex& point : shape->Vertices()) consider(std::span(&point, 1), handicap);
      }
    }
    return best.point;
  }

 private:
  std::map<std::pair<double, double>, Vertex> vertices_;
  std::vector<const Geometry*> shapes_;
};

/// Gives `result` one ordinate back from those of `inputs` that have it.
void RestoreOrdinate(Geometry& result, std::initializer_list<const Geometry*> inputs, double Vertex::*ordinate) {
  const bool is_z = ordinate == &Vertex::z;
  OrdinateSource source;
  bool any = false;
  for (const Geometry* input : inputs) {
    // An input without the ordinate is left out, or its missing values could be the nearest ones.
    if (!(is_z ? input->HasZ() : input->HasM())) continue;
    source.Add(*input);
    any = true;
  }
  if (!any) return;
  is_z ? result.SetHasZ(true) : result.SetHasM(true);
  for (Vertex& vertex : result.MutableVertices()) vertex.*ordinate = source.Nearest(vertex).*ordinate;
}

Ref<Geometry> ResultOf(GEOSGeometry* outcome, GeometryType type, std::initializer_list<const Geometry*> inputs) {
  auto result = Make<Geometry>(type, (*inputs.begin())->GetSpatialReference());
  // Takes ownership of the outcome, so callers must hand over a geometry that nothing else frees.
  geos::AppendTo(geos::Own(outcome).get(), *result);
  RestoreOrdinate(*result, inputs, &Vertex::z);
  RestoreOrdinate(*result, inputs, &Vertex::m);
  return result;
}

/// The type that holds any number of pieces of the shape's dimension.
GeometryType PluralTypeOf(const Geometry& shape) {
  if (shape.IsArea()) return GeometryType::kPolygon;
  return shape.IsPolyline() ? GeometryType::kPolyline : GeometryType::kMultipoint;
}

using Overlay = GEOSGeometry* (*)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);

Ref<Geometry> Overlaid(Overlay overlay, const Geometry& a, const Geometry& second, GeometryType type) {
  const Operand b(a, second);
  geos::Shape left = geos::From(a);
  geos::Shape right = geos::From(*b);
  // Points and lines that run along each other seldom do so to the last bit: give each the other's near vertices.
  // An area is left alone, since snapping could make it invalid.
  if (const double tolerance = std::max(a.Tolerance(), (*b).Tolerance()); tolerance > 0) {
    if (!(*b).IsArea()) right = geos::Own(GEOSSnap_r(Context(), right.get(), left.get(), tolerance));
    // The right side may already have moved, so the left is snapped to its new position.
    if (!a.IsArea()) left = geos::Own(GEOSSnap_r(Context(), left.get(), right.get(), tolerance));
  }
  // The projected operand is passed on, not the second shape, because ordinates are looked up by
  // coordinates in the first's system.
  return ResultOf(overlay(Context(), left.get(), right.get()), type, {&a, &*b});
}

using Relation = char (*)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);

bool Holds(Relation relation, const Geometry& a, const Geometry& second) {
  const Operand b(a, second);
  // Shapes whose bounds are apart can neither overlap nor touch, which spares the conversion to
  // GEOS.
  return a.Bounds().Intersects((*b).Bounds()) &&
         geos::Answer(relation(Context(), geos::From(a).get(), geos::From(*b).get()));
}

// Drops only neighbours within a part that are equal in all four ordinates: A, A, B, A becomes A,
// B, A, and two vertices that differ in Z alone both stay.
Ref<Geometry> WithoutRepeats(const Geometry& shape) {
  Ref<Geometry> result = shape.NewLike(shape.Type());
  std::vector<Vertex> kept;
  for (size_t part = 0; part < shape.PartCount(); ++part) {
    kept.clear();
    std::ranges::unique_copy(shape.Part(part), std::back_inserter(kept));
    // A line of A, A shrinks to A and is doubled again, so that it keeps two vertices.
    if (shape.IsPolyline() && kept.size() == 1) kept.push_back(kept.front());
    result->AddPart(kept);
  }
  return result;
}

}  // namespace

Ref<Geometry> Simplified(const Geometry& shape) {
  if (shape.Type() == GeometryType::kEnvelope) return shape.Copy();
  if (!shape.IsArea()) return WithoutRepeats(shape);
  // ResultOf frees what it is given, hence the release.
  return WithoutRepeats(*ResultOf(geos::From(shape).release(), GeometryType::kPolygon, {&shape}));
}

Ref<Geometry> Intersection(const Geometry& a, const Geometry& b, Dimension dimension) {
  const GeometryType type = dimension == Dimension::kPoints  ? GeometryType::kMultipoint
                            : dimension == Dimension::kLines ? GeometryType::kPolyline
                                                             : GeometryType::kPolygon;
  return Overlaid(GEOSIntersection_r, a, b, type);
}

Ref<Geometry> Difference(const Geometry& a, const Geometry& b) {
  return Overlaid(GEOSDifference_r, a, b, PluralTypeOf(a));
}

Ref<Geometry> Union(const Geometry& a, const Geometry& b) { return Overlaid(GEOSUnion_r, a, b, PluralTypeOf(a)); }

Ref<Geometry> Buffer(const Geometry& shape, double distance) {
  if (std::isnan(distance)) throw HrException(E_INVALIDARG, L"The distance of a buffer is not a number.");
  // GEOS counts segments per quarter circle, hence the division by 4.
  return ResultOf(GEOSBuffer_r(Context(), geos::From(shape).get(), distance, kSegmentsPerCircle / 4),
                  GeometryType::kPolygon, {&shape});
}

// PreparedGeometry does not project, so Operand does it first; the temporary lives until the test
// is done.
bool Intersects(const Geometry& a, const Geometry& b) { return PreparedGeometry(a).Intersects(*Operand(a, b)); }

bool Contains(const Geometry& a, const Geometry& b) { return PreparedGeometry(a).Contains(*Operand(a, b)); }

bool Overlaps(const Geometry& a, const Geometry& b) { return Holds(GEOSOverlaps_r, a, b); }

bool Touches(const Geometry& a, const Geometry& b) { return Holds(GEOSTouches_r, a, b); }

}  // namespace kovu
