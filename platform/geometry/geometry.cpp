/*
 * Builds, edits and measures shapes that keep all their vertices in one flat array, with a second
 * array of the indices where later parts begin. The two must change together, so whole parts go in
 * through `AddPart`, which leaves the bookkeeping to `BeginPart`, and the rewriting edits empty
 * both arrays and refill them the same way. Spans passed in may point into the shape's own array,
 * which growing or clearing would invalidate, so such input is copied first. Work along lines is
 * handed to the free functions of the same names, and the `Make...` functions lead through
 * `MakeShape`.
 */
#include "platform/geometry/geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/com/error.h"
#include "platform/geometry/arc.h"
#include "platform/geometry/geos_shape.h"
#include "platform/geometry/projection.h"
#include "platform/geometry/ring.h"

namespace kovu {
namespace {

// A triangle, the smallest ring with an area, takes three corners and the first one repeated to
// close it.
constexpr size_t kLeastRingVertices = 4;

[[noreturn]] void ThrowEmpty() { throw HrException(E_FAIL, L"The operation needs a shape that is not empty."); }

// The shape is Z- or M-aware as soon as one vertex has a value that is not NaN. `Reset` sets this
// before `AddPart` brings in the vertices, because it also clears them.
Ref<Geometry> MakeShape(GeometryType type, std::span<const Vertex> vertices, Ref<SpatialReference> reference) {
  const auto any = [&](double Vertex::*ordinate) {
    return std::ranges::any_of(vertices, [&](const Vertex& vertex) { return !std::isnan(vertex.*ordinate); });
  };
  auto shape = Make<Geometry>(type, std::move(reference));
  shape->Reset(type, any(&Vertex::z), any(&Vertex::m));
  shape->AddPart(vertices);
  return shape;
}

}  // namespace

Geometry::Geometry(GeometryType type, Ref<SpatialReference> reference)
    : type_(type), reference_(std::move(reference)) {}

Geometry::~Geometry() = default;

void Geometry::AddVertex(const Vertex& vertex) { vertices_.push_back(vertex); }

// A projected rectangle need not stay upright, so an envelope has its bounds projected and its
// ring rebuilt from them. The reference is replaced last: both branches still read the old one.
void Geometry::Project(const Ref<SpatialReference>& target) {
  if (!target || target == reference_) return;
  if (type_ == GeometryType::kEnvelope) {
    vertices_ = MakeEnvelope(Projected(Bounds(), reference_.get(), target.get()))->vertices_;
  } else {
    kovu::Project(vertices_, reference_.get(), target.get());
  }
  reference_ = target;
}

void Geometry::SetHasZ(bool has_z) {
  if (!has_z) SetConstantZ(kNoOrdinate);
  // Must follow `SetConstantZ`, which has just switched the flag on.
  has_z_ = has_z;
}

void Geometry::SetHasM(bool has_m) {
  if (!has_m) DropMeasures();
  has_m_ = has_m;
}

void Geometry::SetConstantZ(double z) {
  for (Vertex& vertex : vertices_) vertex.z = z;
  has_z_ = true;
}

void Geometry::SetMeasures(double from, double to) {
  kovu::SetMeasures(vertices_, from, to, breaks_);
  has_m_ = true;
}

void Geometry::InterpolateMeasures() {
  for (size_t part = 0; part < PartCount(); ++part) {
    kovu::InterpolateMeasures(MutableVertices().subspan(Curve().PartBegin(part), Part(part).size()));
  }
}

void Geometry::DropMeasures() {
  for (Vertex& vertex : vertices_) vertex.m = kNoOrdinate;
}

const Vertex& Geometry::FromPoint() const {
  if (IsEmpty()) ThrowEmpty();
  return vertices_.front();
}

const Vertex& Geometry::ToPoint() const {
  if (IsEmpty()) ThrowEmpty();
  return vertices_.back();
}

void Geometry::Reset(GeometryType type, bool has_z, bool has_m) {
  type_ = type;
  has_z_ = has_z;
  has_m_ = has_m;
  vertices_.clear();
  breaks_.clear();
}

void Geometry::SetPosition(const Vertex& vertex) {
  // `vertex` may refer to an element of this shape, which `SetEmpty` is about to destroy.
  const Vertex position = vertex;
  SetEmpty();
  AddVertex(position);
}

void Geometry::SetVertices(std::span<const Vertex> vertices) {
  if (Owns(vertices)) return SetVertices(std::vector(vertices.begin(), vertices.end()));
  SetEmpty();
  AddPart(vertices);
}

// Looks only at where the span starts. `std::less` orders even pointers into unrelated arrays,
// where a plain `<` promises nothing. An empty shape owns nothing.
bool Geometry::Owns(std::span<const Vertex> vertices) const {
  return std::less_equal()(vertices_.data(), vertices.data()) &&
         std::less()(vertices.data(), vertices_.data() + vertices_.size());
}

// Marks the next vertex to be added as the start of a part, so vertices must follow at once or the
// part stays empty. The first part needs no mark, and points never get one, which keeps a
// multipoint in one part.
void Geometry::BeginPart() {
  if (!IsEmpty() && HasSegments()) breaks_.push_back(static_cast<uint32_t>(vertices_.size()));
}

void Geometry::AddPart(std::span<const Vertex> vertices) {
  if (vertices.empty()) return;
  if (Owns(vertices)) return AddPart(std::vector(vertices.begin(), vertices.end()));
  BeginPart();
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  if (IsArea() && !SameXY(vertices.front(), vertices.back())) AddVertex(vertices.front());
}

// The span is good until the vertex array next changes. Unlike `AddPart`, this closes no ring, so
// the caller must write the closing vertex too.
std::span<Vertex> Geometry::NewPart(size_t count) {
  if (count > 0) BeginPart();
  vertices_.resize(vertices_.size() + count);
  return MutableVertices().last(count);
}

void Geometry::AddParts(const Geometry& other) {
  // The count is taken before the loop because `other` may be this very shape, whose part count
  // grows as parts are added.
  for (size_t part = 0, count = other.PartCount(); part < count; ++part) AddPart(other.Part(part));
}

void Geometry::AddSegments(CurveView paths) {
  if (Owns(paths.Vertices())) {
    const Ref<Geometry> copy = NewLike(GeometryType::kPolyline);
    for (size_t part = 0; part < paths.PartCount(); ++part) copy->AddPart(paths.Part(part));
    return AddSegments(copy->Curve());
  }
  for (size_t part = 0; part < paths.PartCount(); ++part) {
    const std::span<const Vertex> path = paths.Part(part);
    const bool carries_on = !IsEmpty() && Distance(vertices_.back(), path.front()) <= Tolerance();
    if (!carries_on) BeginPart();
    // `carries_on` counts as 1 and skips the path's first vertex, so the joint is not doubled:
    // after a part ending at (5, 0), the path (5, 0), (9, 0) adds only (9, 0).
    vertices_.insert(vertices_.end(), path.begin() + carries_on, path.end());
  }
}

double Geometry::Length(Metric metric) const { return HasSegments() ? kovu::Length(Curve(), metric) : 0; }

double Geometry::Area() const {
  if (!IsArea()) return 0;
  double area = 0;
  GEOSArea_r(geos::Context(), geos::From(*this).get(), &area);
  return area;
}

Ref<Geometry> Geometry::SubCurve(double from, double to, Metric metric) const {
  Ref<Geometry> stretch = NewLike(GeometryType::kPolyline);
  AppendSubCurve(Curve(), from, to, stretch->vertices_, &stretch->breaks_, metric);
  return stretch;
}

Ref<Geometry> Geometry::SubCurveByLength(double from, double to, Metric metric) const {
  const double length = Length(metric);
  return length > 0 ? SubCurve(from / length, to / length, metric) : SubCurve(0, 1, metric);
}

Ref<Geometry> Geometry::PointAt(double fraction, Metric metric) const {
  Ref<Geometry> point = NewLike(GeometryType::kPoint);
  if (!IsEmpty()) point->AddVertex(kovu::PointAt(Curve(), fraction, metric));
  return point;
}

void Geometry::Reverse() {
  std::ranges::reverse(vertices_);
  std::ranges::reverse(breaks_);
  // A part's old end becomes its new start, counted from the other end. With 10 vertices and
  // breaks 2 and 5, the parts of 2, 3 and 5 vertices become 5, 3 and 2, and the breaks 5 and 8.
  for (uint32_t& index : breaks_) index = static_cast<uint32_t>(vertices_.size() - index);
}

// Runs `rewrite` on each part of a polyline or polygon and puts the results back with `AddPart`,
// so a part that comes out empty disappears. Envelopes are left alone, as their ring must stay a
// plain rectangle. The old arrays are moved into locals, which keeps the parts readable while the
// shape is refilled.
template <typename Rewrite>
void Geometry::RewriteParts(Rewrite rewrite) {
  if (!IsPolyline() && type_ != GeometryType::kPolygon) return;
  const std::vector<Vertex> vertices = std::exchange(vertices_, {});
  const std::vector<uint32_t> breaks = std::exchange(breaks_, {});
  const CurveView old(vertices, breaks);
  std::vector<Vertex> rewritten;
  for (size_t part = 0; part < old.PartCount(); ++part) {
    rewritten.clear();
    rewrite(old.Part(part), rewritten);
    AddPart(rewritten);
  }
}

void Geometry::Generalize(double max_offset) {
  // Written as a negation so that NaN is refused as well.
  if (!(max_offset >= 0)) throw HrException(E_INVALIDARG, L"The offset of a generalization must not be negative.");
  RewriteParts([&](std::span<const Vertex> part, std::vector<Vertex>& kept) {
    AppendGeneralized(part, max_offset, kept);
    if (IsArea() && kept.size() < kLeastRingVertices) kept.clear();
  });
}

void Geometry::Densify(double max_length) {
  if (!(max_length > 0)) throw HrException(E_INVALIDARG, L"The segment length of a densification must be positive.");
  RewriteParts(
      [&](std::span<const Vertex> part, std::vector<Vertex>& dense) { AppendDensified(part, max_length, dense); });
}

Ref<Geometry> Geometry::Copy() const {
  auto copy = Make<Geometry>();
  copy->CopyFrom(*this);
  return copy;
}

Ref<Geometry> Geometry::NewLike(GeometryType type) const {
  auto shape = Make<Geometry>(type, reference_);
  shape->Reset(type, has_z_, has_m_);
  return shape;
}

void Geometry::CopyFrom(const Geometry& other) {
  type_ = other.type_;
  has_z_ = other.has_z_;
  has_m_ = other.has_m_;
  vertices_ = other.vertices_;
  breaks_ = other.breaks_;
  SetSpatialReference(other.reference_);
}

bool Geometry::Equals(const Geometry& other) const {
  return type_ == other.type_ && has_z_ == other.has_z_ && has_m_ == other.has_m_ && breaks_ == other.breaks_ &&
         vertices_ == other.vertices_;
}

Ref<Geometry> MakePoint(const Vertex& position, Ref<SpatialReference> reference) {
  return MakeShape(GeometryType::kPoint, {&position, 1}, std::move(reference));
}

Ref<Geometry> MakeMultipoint(std::span<const Vertex> points, Ref<SpatialReference> reference) {
  return MakeShape(GeometryType::kMultipoint, points, std::move(reference));
}

Ref<Geometry> MakePolyline(std::span<const Vertex> path, Ref<SpatialReference> reference) {
  return MakeShape(GeometryType::kPolyline, path, std::move(reference));
}

Ref<Geometry> MakePolygon(std::span<const Vertex> ring, Ref<SpatialReference> reference) {
  Ref<Geometry> polygon = MakeShape(GeometryType::kPolygon, ring, std::move(reference));
  // `AddPart` closes rings but does not turn them, so it is done here. A closed ring stays closed
  // when reversed, and one of zero area is left as given.
  if (SignedArea(ring) < 0) polygon->Reverse();
  return polygon;
}

Ref<Geometry> MakeEnvelope(const Envelope& box, Ref<SpatialReference> reference) {
  if (box.IsEmpty()) return Make<Geometry>(GeometryType::kEnvelope, std::move(reference));
  // An empty range runs from infinity to minus infinity, which would pass for real values; NaN
  // marks the ordinate as missing.
  const Interval none{kNoOrdinate, kNoOrdinate};
  const Interval z = box.z.IsEmpty() ? none : box.z;
  const Interval m = box.m.IsEmpty() ? none : box.m;
  // Clockwise from the lower left. The left corners carry the least Z and M and the right ones the
  // greatest, so `Bounds` gives the ranges back: Z from 5 to 9 puts 5 on the left and 9 on the
  // right.
  const Vertex ring[] = {{box.xmin, box.ymin, z.min, m.min},
                         {box.xmin, box.ymax, z.min, m.min},
                         {box.xmax, box.ymax, z.max, m.max},
                         {box.xmax, box.ymin, z.max, m.max},
                         {box.xmin, box.ymin, z.min, m.min}};
  return MakeShape(GeometryType::kEnvelope, ring, std::move(reference));
}

Ref<Geometry> MakeCircle(const Vertex& center, double radius, Ref<SpatialReference> reference) {
  const CircularArc circle = CircularArc::Circle({center.x, center.y}, radius);
  std::vector<Vertex> ring{circle.from};
  AppendArc(circle, ring);
  return MakePolygon(ring, std::move(reference));
}

}  // namespace kovu
