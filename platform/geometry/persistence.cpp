// Shapes and spatial references as objects: their classes, their stream form, and copying by way of IClone.

#include "platform/com/class_registry.h"
#include "platform/com/utf8.h"
#include "platform/framework/object_stream.h"
#include "platform/geometry/geometry.h"

namespace kovu {
namespace {

const ClassTable kClasses(L"kovuGeometry", {Creatable<Geometry>(), Creatable<SpatialReference>()});

constexpr int16_t kVersion = 1;

/// Hands the numbers of a precision, in their stored order, to `use`.
void WithNumbersOf(auto& precision, auto use) {
  auto& domain = precision.domain;
  use(precision.xy_resolution, precision.z_resolution, precision.m_resolution, precision.xy_tolerance,
      precision.z_tolerance, precision.m_tolerance, domain.xmin, domain.ymin, domain.xmax, domain.ymax, domain.z.min,
      domain.z.max, domain.m.min, domain.m.max);
}

}  // namespace

void SpatialReference::Assign(const IClone*) { throw HrException(E_FAIL, L"A spatial reference cannot be changed."); }

bool SpatialReference::IsEqual(const IClone* other) const {
  const Ref<SpatialReference> reference = As<SpatialReference>(other);
  return reference && Equals(*reference);
}

void SpatialReference::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(FactoryCode(), FromUtf8(Wkt()));
  WithNumbersOf(precision_, [&](auto... numbers) { stream.Write(numbers...); });
}

void SpatialReference::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  const auto code = stream.Read<int32_t>();
  systems_ = FromWkt(ToUtf8(stream.Read<std::wstring>()), code)->systems_;
  WithNumbersOf(precision_, [&](auto&... numbers) { stream.Read(numbers...); });
}

void Geometry::Assign(const IClone* source) {
  const Ref<Geometry> shape = As<Geometry>(source);
  if (!shape) throw HrException(source ? E_FAIL : E_INVALIDARG, L"Only a shape can be assigned to a shape.");
  CopyFrom(*shape);
}

bool Geometry::IsEqual(const IClone* other) const {
  const Ref<Geometry> shape = As<Geometry>(other);
  return shape && Equals(*shape) && (!reference_ || !shape->reference_ || reference_->Equals(*shape->reference_));
}

void Geometry::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(type_, has_z_, has_m_, reference_);
  stream.WriteCount(PartCount());
  for (size_t part = 0; part < PartCount(); ++part) {
    stream.WriteCount(Part(part).size());
    for (const Vertex& vertex : Part(part)) {
      stream.Write(vertex.x, vertex.y);
      if (has_z_) stream.Write(vertex.z);
      if (has_m_) stream.Write(vertex.m);
    }
  }
}

void Geometry::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  const auto type = stream.Read<GeometryType>();
  if (type < GeometryType::kNull || type > GeometryType::kEnvelope) ObjectStream::ThrowDamaged();
  Reset(type);
  stream.Read(has_z_, has_m_, reference_);
  for (size_t parts = stream.ReadCount(); parts > 0; --parts) {
    for (Vertex& vertex : NewPart(stream.ReadCount(2 * sizeof(double)))) {
      stream.Read(vertex.x, vertex.y);
      if (has_z_) stream.Read(vertex.z);
      if (has_m_) stream.Read(vertex.m);
    }
  }
}

}  // namespace kovu
