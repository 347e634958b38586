// Shapes and spatial references as objects: their classes, their stream and XML forms, and copying by way of IClone.

#include "platform/com/class_registry.h"
#include "platform/com/utf8.h"
#include "platform/framework/object_stream.h"
#include "platform/geometry/geometry_json.h"

namespace kovu {
namespace {

const ClassTable kClasses(L"kovuGeometry", {Creatable<Geometry>(), Creatable<SpatialReference>()});

constexpr int16_t kVersion = 1;

/// Visits the numbers of a precision with their XML names, in their stored order.
void ForEachNumber(auto& precision, auto visit) {
  // The order of these calls is the stream layout. Save and Load ignore the names, so moving,
  // adding or removing a call changes what the doubles of a stored stream mean, while the XML form
  // goes by name.
  visit(L"XYResolution", precision.xy_resolution);
  visit(L"ZResolution", precision.z_resolution);
  visit(L"MResolution", precision.m_resolution);
  visit(L"XYTolerance", precision.xy_tolerance);
  visit(L"ZTolerance", precision.z_tolerance);
  visit(L"MTolerance", precision.m_tolerance);
  visit(L"XMin", precision.domain.xmin);
  visit(L"YMin", precision.domain.ymin);
  visit(L"XMax", precision.domain.xmax);
  visit(L"YMax", precision.domain.ymax);
  visit(L"ZMin", precision.domain.z.min);
  visit(L"ZMax", precision.domain.z.max);
  visit(L"MMin", precision.domain.m.min);
  visit(L"MMax", precision.domain.m.max);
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
  ForEachNumber(precision_, [&](auto, double number) { stream.Write(number); });
}

void SpatialReference::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  // The code needs a statement of its own: it comes before the WKT in the stream, and the order in
  // which function arguments are evaluated is not fixed.
  const auto code = stream.Read<int32_t>();
  systems_ = FromWkt(ToUtf8(stream.Read<std::wstring>()), code)->systems_;
  ForEachNumber(precision_, [&](auto, double& number) { stream.Read(number); });
}

void SpatialReference::Serialize(XMLSerializeData& data) const {
  data.Add(L"WKID", FactoryCode()).Add(L"WKT", FromUtf8(Wkt()));
  ForEachNumber(precision_, [&](auto name, double number) { data.Add(name, number); });
}

void SpatialReference::Deserialize(const XMLSerializeData& data) {
  const Ref<SpatialReference> named = FromWkt(ToUtf8(data.Get<std::wstring>(L"WKT")), data.Get<int32_t>(L"WKID"));
  systems_ = named->systems_;
  // The precision of the named system goes in first, and the numbers from the data are then read
  // over it. Load has no such step because its stream holds all fourteen numbers.
  precision_ = named->precision_;
  ForEachNumber(precision_, [&](auto name, double& number) { data.Read(name, number); });
}

void Geometry::Assign(const IClone* source) {
  const Ref<Geometry> shape = As<Geometry>(source);
  if (!shape) throw HrException(source ? E_FAIL : E_INVALIDARG, L"Only a shape can be assigned to a shape.");
  CopyFrom(*shape);
}

bool Geometry::IsEqual(const IClone* other) const {
  const Ref<Geometry> shape = As<Geometry>(other);
  // References count here only if both shapes have one. This test is therefore not transitive: a
  // shape without a reference passes against one in 4326 and one in 3857, which fail against each
  // other.
  return shape && Equals(*shape) && (!reference_ || !shape->reference_ || reference_->Equals(*shape->reference_));
}

void Geometry::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  // The flags go before the vertices because they tell Load how many doubles to take for each:
  // with z alone it is x, y and z.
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
  // The type is checked before use, as the stream can hold any number there. The test relies on
  // kNull being the lowest type and kEnvelope the highest.
  if (type < GeometryType::kNull || type > GeometryType::kEnvelope) ObjectStream::ThrowDamaged();
  // Reset also sets the z and m flags, so it has to come before they are read from the stream.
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

void Geometry::Serialize(XMLSerializeData& data) const {
  // The reference has its own entry below, so it is left out of the coordinates; Deserialize
  // passes it back in as the fallback.
  data.Add(L"Coordinates", GeometryToJson(*this, {.with_spatial_reference = false}).ToString());
  if (reference_) data.Add(L"SpatialReference", reference_);
}

void Geometry::Deserialize(const XMLSerializeData& data) {
  const Json coordinates = Json::Parse(data.Get<std::wstring>(L"Coordinates"));
  // The new shape is complete before CopyFrom starts, so coordinates that cannot be read throw
  // with this shape unchanged.
  CopyFrom(*GeometryFromJson(coordinates, data.Get<Ref<SpatialReference>>(L"SpatialReference")));
}

}  // namespace kovu
