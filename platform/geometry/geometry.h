#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/com/object.h"
#include "platform/framework/clone.h"
#include "platform/framework/xml_serialize.h"
#include "platform/geometry/curve.h"
#include "platform/geometry/envelope.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/geometry/vertex.h"

namespace kovu {

/// The numbers are stored and shown.
enum class GeometryType : int32_t {
  kNull = 0,
  kPoint = 1,
  kMultipoint = 2,
  kPolyline = 3,
  kPolygon = 4,
  kEnvelope = 5
};

/// A shape of any type: its vertices, cut into parts, and the spatial reference they are in, if any.
///
/// - A point has one vertex, or none when it is empty. A multipoint has all its points in one part.
/// - The parts of a polyline are its paths. No part is empty, but a path may have no length.
/// - The parts of a polygon are closed rings, the outer ones clockwise. It may be invalid until simplified.
/// - An envelope is held as its one ring, so it serves wherever a polygon does.
/// - Z and M are NaN where missing. `HasZ` and `HasM` say whether they are stored with the shape.
///
/// A geometry is mutable and shared: `Copy` one that is not yours before changing it. Several threads may read one.
/// To measure or search a line, hand `Curve()` to the functions of curve.h; overlay and predicates are in topology.h.
class Geometry final : public Implements<Object, IClone, IPersistStream, IXMLSerialize> {
 public:
  static constexpr ClassInfo kClass{Guid("{6D1F4B53-8C0E-4A57-9B63-2E7A90C5D311}"), L"Geometry"};

  explicit Geometry(GeometryType type = GeometryType::kNull, Ref<SpatialReference> reference = nullptr);
  ~Geometry() override;

  GeometryType Type() const { return type_; }
  bool IsPoint() const { return type_ == GeometryType::kPoint; }
  bool IsPolyline() const { return type_ == GeometryType::kPolyline; }
  /// A polygon or an envelope.
  bool IsArea() const { return type_ == GeometryType::kPolygon || type_ == GeometryType::kEnvelope; }
  bool IsEmpty() const { return vertices_.empty(); }

  /// Null when the shape has none.
  const Ref<SpatialReference>& GetSpatialReference() const { return reference_; }
  /// Says what the coordinates mean, without changing them.
  void SetSpatialReference(const Ref<SpatialReference>& reference) {
    if (reference_ != reference) reference_ = reference;
  }
  /// The XY tolerance of its spatial reference; 0 without one.
  double Tolerance() const { return reference_ ? reference_->XYTolerance() : 0; }
  /// Moves the shape into `target`, which becomes its spatial reference; a null target does nothing. A shape without
  /// a known system keeps its coordinates. Throws, and changes nothing, when the shape has no place in the target.
  void Project(const Ref<SpatialReference>& target);

  bool HasZ() const { return has_z_; }
  bool HasM() const { return has_m_; }
  /// Turning either off drops its values.
  void SetHasZ(bool has_z);
  void SetHasM(bool has_m);
  /// Gives every vertex this height and makes the shape Z-aware.
  void SetConstantZ(double z);
  /// Measures from `from` at the start to `to` at the end, in proportion to length; makes the shape M-aware.
  void SetMeasures(double from, double to);
  /// Fills in missing measures from the known ones of the same part.
  void InterpolateMeasures();
  /// Forgets the measures; the shape stays M-aware.
  void DropMeasures();

  std::span<const Vertex> Vertices() const { return vertices_; }
  std::span<Vertex> MutableVertices() { return vertices_; }
  size_t VertexCount() const { return vertices_.size(); }
  size_t PartCount() const { return Curve().PartCount(); }
  std::span<const Vertex> Part(size_t part) const { return Curve().Part(part); }
  /// Valid until the shape changes.
  CurveView Curve() const { return {vertices_, breaks_}; }
  /// The first vertex: a point's position, a line's start. Throws E_FAIL when the shape is empty, as does `ToPoint`.
  const Vertex& FromPoint() const;
  const Vertex& ToPoint() const;
  /// A point's position.
  const Vertex& Position() const { return FromPoint(); }

  /// Becomes an empty shape of a type, keeping its memory and its spatial reference.
  void Reset(GeometryType type, bool has_z = false, bool has_m = false);
  void SetEmpty() { Reset(type_, has_z_, has_m_); }
  /// Makes `vertex` the only one.
  void SetPosition(const Vertex& vertex);
  /// Makes `vertices` the only part.
  void SetVertices(std::span<const Vertex> vertices);
  /// Appends to the last part. Whoever builds a ring this way closes it.
  void AddVertex(const Vertex& vertex);
  /// Appends a path, or a ring, which is closed if need be. No vertices, no part.
  void AddPart(std::span<const Vertex> vertices);
  /// Appends `count` > 0 vertices as a new part, for the caller to fill in.
  std::span<Vertex> NewPart(size_t count);
  /// Appends every part of `other` as a part.
  void AddParts(const Geometry& other);
  /// Appends paths, carrying on the last part where a path starts at its end (within the XY tolerance) and starting a
  /// new part where it does not.
  void AddSegments(CurveView paths);

  Envelope Bounds() const { return Envelope::Of(vertices_); }
  /// Of a line, or of the boundary of an area, in map units; 0 for points.
  double Length(Metric metric = Metric::k2D) const;
  /// In square map units, of the polygon as it would be once simplified; 0 for points and lines.
  double Area() const;

  /// The stretch between two fractions as a new polyline, backwards when `from` > `to`. Z and M are interpolated.
  Ref<Geometry> SubCurve(double from, double to, Metric metric = Metric::k2D) const;
  /// The same between two distances from the start.
  Ref<Geometry> SubCurveByLength(double from, double to, Metric metric = Metric::k2D) const;
  /// The point at a fraction as a new shape; empty when this one is.
  Ref<Geometry> PointAt(double fraction, Metric metric = Metric::k2D) const;

  /// Reverses the order of the parts and of their vertices.
  void Reverse();
  /// Drops the vertices that the shape can spare while staying within `max_offset` of them. A ring that collapses
  /// goes; a path keeps its two ends.
  void Generalize(double max_offset);
  /// Adds vertices until no segment is longer than `max_length`.
  void Densify(double max_length);

  Ref<Geometry> Copy() const;
  /// An empty shape of a type with this one's spatial reference and its Z- and M-awareness.
  Ref<Geometry> NewLike(GeometryType type) const;
  /// Becomes a copy of `other`, reusing its memory.
  void CopyFrom(const Geometry& other);
  /// The same type, awareness, parts and vertices, exactly. Spatial references are not compared.
  bool Equals(const Geometry& other) const;

  Ref<IClone> Clone() const override { return Copy(); }
  void Assign(const IClone* source) override;
  /// As Equals, and in the same coordinate system if both have one.
  bool IsEqual(const IClone* other) const override;
  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  bool HasSegments() const { return IsPolyline() || IsArea(); }
  bool Owns(std::span<const Vertex> vertices) const;
  void BeginPart();
  template <typename Rewrite>
  void RewriteParts(Rewrite rewrite);

  GeometryType type_;
  bool has_z_ = false;
  bool has_m_ = false;
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> breaks_;  ///< Where each part but the first begins.
  Ref<SpatialReference> reference_;
};

// New shapes. Each is Z- or M-aware when a vertex that it is given has a Z or an M; `Make<Geometry>(type, reference)`
// makes an empty one.

Ref<Geometry> MakePoint(const Vertex& position, Ref<SpatialReference> reference = nullptr);
Ref<Geometry> MakeMultipoint(std::span<const Vertex> points, Ref<SpatialReference> reference = nullptr);
Ref<Geometry> MakePolyline(std::span<const Vertex> path, Ref<SpatialReference> reference = nullptr);
/// The ring is closed and turned clockwise if need be.
Ref<Geometry> MakePolygon(std::span<const Vertex> ring, Ref<SpatialReference> reference = nullptr);
Ref<Geometry> MakeEnvelope(const Envelope& envelope, Ref<SpatialReference> reference = nullptr);
/// A polygon with `kSegmentsPerCircle` corners on the circle. For "everything within a radius", search
/// `Envelope::Around` and measure: that is exact and faster.
Ref<Geometry> MakeCircle(const Vertex& center, double radius, Ref<SpatialReference> reference = nullptr);

inline Ref<Geometry> MakePolyline(std::initializer_list<Vertex> path, Ref<SpatialReference> reference = nullptr) {
  return MakePolyline(std::span(path.begin(), path.size()), std::move(reference));
}
inline Ref<Geometry> MakePolygon(std::initializer_list<Vertex> ring, Ref<SpatialReference> reference = nullptr) {
  return MakePolygon(std::span(ring.begin(), ring.size()), std::move(reference));
}

}  // namespace kovu
