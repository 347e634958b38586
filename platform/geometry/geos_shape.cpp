/*
 * Builds GEOS geometries from shapes and reads results back into shapes. From chooses points,
 * lines or polygons by the shape's type, and the builders pass their vertices through Sequence,
 * which refuses coordinates that are not finite. Own and Answer check what GEOS returned and throw
 * the message that the context's handler stored in last_error. The context and that message are
 * kept per thread, and Context makes the handle on a thread's first call.
 */
#include "platform/geometry/geos_shape.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/com/error.h"
#include "platform/framework/text.h"
#include "platform/geometry/ring.h"

namespace kovu::geos {
namespace {

thread_local std::string last_error;

[[noreturn]] void ThrowLastError() {
  throw HrException(E_FAIL, L"A geometry operation failed: " + FromUtf8(last_error));
}

GEOSCoordSequence* Sequence(std::span<const Vertex> vertices) {
  // GEOS copies the ordinates, so one buffer per thread can be reused. It holds x and y in turn,
  // while the size passed counts vertices: three vertices make six doubles and a size of 3.
  thread_local std::vector<double> ordinates;
  ordinates.clear();
  for (const Vertex& vertex : vertices) {
    if (std::isnan(vertex.x) || std::isnan(vertex.y)) {
      throw HrException(E_INVALIDARG, L"A shape has a coordinate that is not a number.");
    }
    if (std::isinf(vertex.x) || std::isinf(vertex.y)) {
      throw HrException(E_INVALIDARG, L"A shape has a coordinate that is infinite.");
    }
    ordinates.push_back(vertex.x);
    ordinates.push_back(vertex.y);
  }
  // The result has no owner yet; callers hand it at once to a GEOS create call, which takes it
  // over.
  GEOSCoordSequence* sequence =
      GEOSCoordSeq_copyFromBuffer_r(Context(), ordinates.data(), static_cast<unsigned>(vertices.size()), false, false);
  if (!sequence) ThrowLastError();
  return sequence;
}

std::vector<GEOSGeometry*> GiveUp(std::vector<Shape>& shapes) {
  std::vector<GEOSGeometry*> released;
  // Reserving first means no push_back can throw after release has left a pointer without an
  // owner.
  released.reserve(shapes.size());
  for (Shape& shape : shapes) released.push_back(shape.release());
  return released;
}

Shape Collect(int type, std::vector<Shape> members) {
  // One member is returned as it is, without a collection around it; none give an empty collection
  // of the type.
  if (members.size() == 1) return std::move(members.front());
  std::vector<GEOSGeometry*> released = GiveUp(members);
  return Own(GEOSGeom_createCollection_r(Context(), type, released.data(), static_cast<unsigned>(released.size())));
}

Shape PointFrom(const Vertex& point) { return Own(GEOSGeom_createPoint_r(Context(), Sequence({&point, 1}))); }

Shape PointsFrom(std::span<const Vertex> points) {
  std::vector<Shape> members;
  for (const Vertex& point : points) members.push_back(PointFrom(point));
  return Collect(GEOS_MULTIPOINT, std::move(members));
}

/// GEOS has no line without length; one that is nothing else stands there as its points.
Shape LinesFrom(CurveView paths) {
  std::vector<Shape> members;
  for (size_t part = 0; part < paths.PartCount(); ++part) {
    const std::span<const Vertex> path = paths.Part(part);
    // An empty path is skipped as well: all_of is true for an empty range and does not run the
    // test, so front() is not called.
    if (std::ranges::all_of(path, [&](const Vertex& vertex) { return SameXY(vertex, path.front()); })) continue;
    members.push_back(Own(GEOSGeom_createLineString_r(Context(), Sequence(path))));
  }
  // Paths (0,0)-(0,0) and (1,1)-(2,1) give just the line; the first alone gives its two points.
  return members.empty() ? PointsFrom(paths.Vertices()) : Collect(GEOS_MULTILINESTRING, std::move(members));
}

/// Null for a ring of too few vertices to enclose anything.
Shape RingFrom(std::span<const Vertex> ring) {
  std::vector<Vertex> closed;
  AppendOrientedRing(ring, true, closed);
  // The closing vertex counts, so a triangle has four.
  return closed.size() < 4 ? nullptr : Own(GEOSGeom_createLinearRing_r(Context(), Sequence(closed)));
}

Shape Repaired(Shape polygons) {
  if (Answer(GEOSisValid_r(Context(), polygons.get()))) return polygons;
  const auto destroy = [](GEOSMakeValidParams* params) { GEOSMakeValidParams_destroy_r(Context(), params); };
  const std::unique_ptr<GEOSMakeValidParams, decltype(destroy)> params(GEOSMakeValidParams_create_r(Context()));
  GEOSMakeValidParams_setMethod_r(Context(), params.get(), GEOS_MAKE_VALID_STRUCTURE);
  // Pieces that shrink to a line or a point are dropped instead of being kept beside the areas.
  GEOSMakeValidParams_setKeepCollapsed_r(Context(), params.get(), false);
  return Own(GEOSMakeValidWithParams_r(Context(), polygons.get(), params.get()));
}

Shape PolygonsFrom(CurveView rings) {
  std::vector<Shape> members;
  for (const RingGroup& group : GroupRings(rings)) {
    Shape outer = RingFrom(rings.Part(group.outer));
    if (!outer) continue;
    std::vector<Shape> holes;
    for (const size_t part : group.holes) {
      if (Shape hole = RingFrom(rings.Part(part))) holes.push_back(std::move(hole));
    }
    std::vector<GEOSGeometry*> released = GiveUp(holes);
    members.push_back(Own(
        GEOSGeom_createPolygon_r(Context(), outer.release(), released.data(), static_cast<unsigned>(released.size()))));
  }
  // Repair runs on the whole collection, as polygons valid on their own can still overlap each
  // other.
  return Repaired(Collect(GEOS_MULTIPOLYGON, std::move(members)));
}

std::vector<Vertex> VerticesOf(const GEOSGeometry* simple) {
  const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(Context(), simple);
  unsigned size = 0;
  if (!sequence || !GEOSCoordSeq_getSize_r(Context(), sequence, &size)) ThrowLastError();
  std::vector<Vertex> vertices(size);
  for (unsigned i = 0; i < size; ++i) GEOSCoordSeq_getXY_r(Context(), sequence, i, &vertices[i].x, &vertices[i].y);
  return vertices;
}

void AppendRing(const GEOSGeometry* ring, bool is_outer, Geometry& target) {
  std::vector<Vertex> oriented;
  // is_outer doubles as the clockwise argument: outer rings are stored clockwise and holes
  // counter-clockwise, the reverse of what GeoJSON gets.
  AppendOrientedRing(VerticesOf(ring), is_outer, oriented);
  target.AddPart(oriented);
}

}  // namespace

GEOSContextHandle_t Context() {
  // The handle is a plain variable, so that it can still be read while the thread's other objects are destroyed.
  thread_local GEOSContextHandle_t context = nullptr;
  struct Closer {
    // The handle is set to null before it is finished, so that a later call on this thread does
    // not pick up a dead one.
    ~Closer() { GEOS_finish_r(std::exchange(context, nullptr)); }
  };
  if (!context) {
    context = GEOS_init_r();
    GEOSContext_setErrorMessageHandler_r(
        context, [](const char* message, void*) { last_error = message; }, nullptr);
    thread_local Closer closer;
  }
  return context;
}

Shape Own(GEOSGeometry* shape) {
  if (!shape) ThrowLastError();
  return Shape(shape);
}

PreparedShape Own(const GEOSPreparedGeometry* shape) {
  if (!shape) ThrowLastError();
  return PreparedShape(shape);
}

bool Answer(char answer) {
  // GEOS predicates return 0 for false, 1 for true and 2 for an exception.
  if (answer != 0 && answer != 1) ThrowLastError();
  return answer == 1;
}

Shape From(const Geometry& shape) {
  if (shape.IsPolyline()) return LinesFrom(shape.Curve());
  if (!shape.IsArea()) return PointsFrom(shape.Vertices());
  const bool is_envelope = shape.Type() == GeometryType::kEnvelope && !shape.IsEmpty();
  // A flat envelope encloses nothing as a polygon. One from (0,0) to (5,0) has area 0 and becomes
  // a line; one shrunk to a single position ends as points through LinesFrom.
  if (is_envelope && SignedArea(shape.Vertices()) == 0) return LinesFrom(shape.Curve());
  return PolygonsFrom(shape.Curve());
}

void AppendTo(const GEOSGeometry* source, Geometry& target) {
  // Past this check a point has a vertex, which front() below relies on.
  if (Answer(GEOSisEmpty_r(Context(), source))) return;
  switch (GEOSGeomTypeId_r(Context(), source)) {
    case GEOS_POINT:
      if (!target.IsPolyline() && !target.IsArea()) target.AddVertex(VerticesOf(source).front());
      return;
    case GEOS_LINESTRING:
    case GEOS_LINEARRING:
      if (target.IsPolyline()) target.AddSegments(VerticesOf(source));
      return;
    case GEOS_POLYGON:
      if (!target.IsArea()) return;
      AppendRing(GEOSGetExteriorRing_r(Context(), source), true, target);
      for (int i = 0, count = GEOSGetNumInteriorRings_r(Context(), source); i < count; ++i) {
        AppendRing(GEOSGetInteriorRingN_r(Context(), source, i), false, target);
      }
      return;
    default:
      // Collections are walked member by member, so nested ones flatten out. The members still
      // belong to the source and must not be freed here.
      for (int i = 0, count = GEOSGetNumGeometries_r(Context(), source); i < count; ++i) {
        AppendTo(GEOSGetGeometryN_r(Context(), source, i), target);
      }
  }
}

}  // namespace kovu::geos
