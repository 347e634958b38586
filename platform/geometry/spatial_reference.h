#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/object.h"
#include "platform/framework/clone.h"
#include "platform/framework/xml_serialize.h"
#include "platform/geometry/coordinate_system.h"
#include "platform/geometry/envelope.h"

namespace kovu {

inline constexpr int32_t kWgs84Code = 4326;

/// How fine and how far the coordinates of a dataset go. These values describe: coordinates are kept as full doubles
/// and never rounded to the resolution, so there is no such step as snapping a shape to its spatial reference.
struct Precision {
  double xy_resolution = 0.0001;  ///< One over the "storage units per map unit".
  double z_resolution = 0.0001;
  double m_resolution = 0.0001;
  double xy_tolerance = 0.001;  ///< Points this near each other count as one.
  double z_tolerance = 0.001;
  double m_tolerance = 0.001;
  /// The x, y, z and m domains. The lower bounds are the "false origins".
  Envelope domain{-4.5e11, -4.5e11, 4.5e11, 4.5e11, {-100000, 9e11}, {-100000, 9e11}};

  bool operator==(const Precision&) const = default;
};

/// A horizontal coordinate system (geographic, projected or unknown), perhaps a vertical one, and a precision.
/// x is always east and y north, whatever order the definition gives its axes.
///
/// It never changes once made, so it is shared freely, between threads too; `With...` makes a changed copy.
class SpatialReference final : public Implements<Object, IClone, IPersistStream, IXMLSerialize> {
 public:
  static constexpr ClassInfo kClass{Guid("{6D1F4B52-8C0E-4A57-9B63-2E7A90C5D311}"), L"SpatialReference"};

  /// The unknown system. Use the factories below; this is for loading from a stream.
  SpatialReference();
  SpatialReference(CoordinateSystems systems, const Precision& precision);

  static Ref<SpatialReference> Unknown();
  static Ref<SpatialReference> Wgs84();
  /// By well-known ID. Throws E_INVALIDARG when that names no horizontal system.
  static Ref<SpatialReference> FromCode(int32_t code);
  /// From UTF-8 well-known text and the ID that goes with it, if any; this does not open PROJ's database. Without a
  /// text (empty or "undefined") the ID decides, and an ID below 1 then gives the unknown system.
  static Ref<SpatialReference> FromWkt(std::string_view wkt, int32_t code = 0);
  /// As a person writes it: an ID ("4326"), "EPSG:4326", "EPSG:32632+5773" with a vertical system, or well-known text.
  static Ref<SpatialReference> FromText(std::wstring_view text);

  Ref<SpatialReference> WithPrecision(const Precision& precision) const;
  /// With the vertical system of a well-known ID.
  Ref<SpatialReference> WithVertical(int32_t code) const;

  const CoordinateSystem& Horizontal() const { return *systems_.horizontal; }
  /// Null when there is no vertical system. Its `unit.factor` is the metres per unit of Z.
  const CoordinateSystem* Vertical() const { return systems_.vertical; }

  bool IsUnknown() const { return Horizontal().kind == CoordinateSystemKind::kUnknown; }
  bool IsGeographic() const { return Horizontal().kind == CoordinateSystemKind::kGeographic; }
  bool IsProjected() const { return Horizontal().kind == CoordinateSystemKind::kProjected; }
  /// The horizontal system's well-known ID; 0 when it has none.
  int32_t FactoryCode() const { return Horizontal().code; }
  const std::wstring& Name() const { return Horizontal().name; }
  /// UTF-8 well-known text, compound when there is a vertical system; empty for the unknown system.
  std::string Wkt() const;

  /// 0 unless projected.
  double MetersPerUnit() const { return IsProjected() ? Horizontal().unit.factor : 0; }
  /// 0 unless geographic.
  double RadiansPerUnit() const { return IsGeographic() ? Horizontal().unit.factor : 0; }

  const Precision& GetPrecision() const { return precision_; }
  double XYTolerance() const { return precision_.xy_tolerance; }
  double ZTolerance() const { return precision_.z_tolerance; }
  double MTolerance() const { return precision_.m_tolerance; }
  double XYResolution() const { return precision_.xy_resolution; }
  const Envelope& Domain() const { return precision_.domain; }
  const Interval& ZDomain() const { return precision_.domain.z; }
  const Interval& MDomain() const { return precision_.domain.m; }

  /// Whether x and y mean the same in both. Vertical systems and precisions are not compared.
  bool Equals(const SpatialReference& other) const;

  /// Being immutable, it is its own clone and refuses to be assigned to.
  Ref<IClone> Clone() const override { return const_cast<SpatialReference*>(this); }
  void Assign(const IClone* source) override;
  bool IsEqual(const IClone* other) const override;
  void Save(ObjectStream& stream) const override;
  /// Like Deserialize, only for an object that nobody else holds yet.
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  CoordinateSystems systems_;
  Precision precision_;
};

}  // namespace kovu
