/*
 * Declares a compact maneuver that can hold its geometry as a shape, as compressed text or as
 * both. A caller either sets a shape with its units, from which the text is made on demand, or
 * sets the text directly, which drops the shape. Length, time, arrival and maneuver type come from
 * the shared base.
 */
#pragma once

#include "travexor/directions/output/objects/compressed_geometry.h"
#include "travexor/directions/output/objects/maneuver_step.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/compact_street_directions.h"

namespace kovu::DirectionsX {

/// One maneuver in the form for transfer. Of its shape only the compressed text is stored.
class RZCompactStreetDirection final
    : public Implements<ManeuverStep, IRZCompactStreetDirection, IRZCompactStreetDirection2,
                        IRZCompactStreetDirectionImpl, IRZCompactStreetDirectionImpl2, IRZCompactStreetDirectionImpl3> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZCompactStreetDirection, L"RZCompactStreetDirection"};
  RZCompactStreetDirection() : Implements(kFirstDocumentWithCompactDirections) {}

  HRESULT get_Length(double* length) override { return Give(length, length_); }
  HRESULT get_Time(double* time) override { return Give(time, time_); }
  HRESULT get_Text(std::wstring* text) override { return Give(text, text_); }
  // Not inline like its neighbours, because it may have to compress the shape first.
  HRESULT get_CompressedGeometry(std::wstring* text) override;
  HRESULT get_ETA(OleDate* arrival) override { return Give(arrival, arrival_); }

  HRESULT put_Text(std::wstring_view text) override { return Keep(text_, text); }
  HRESULT put_CompressedGeometry(std::wstring_view text) override;
  HRESULT SetGeometry(Geometry* shape, double xy_unit, double z_unit, double m_unit) override;
  // Null if the direction was created anew and given only compressed text, since no shape is made
  // from it.
  HRESULT get_Geometry(Ref<Geometry>* shape) override { return Give(shape, shape_); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  // For the current form the view refers to the member text, so it must be used before that text
  // changes.
  std::wstring_view CompressedAt(DocumentVersion version) const;

  std::wstring text_;
  Ref<Geometry> shape_;
  // Needed only for compressing; set together with the shape.
  CompressionUnits units_;
  /// While it is empty, it is made from the shape when it is needed.
  mutable std::wstring compressed_;
};

}  // namespace kovu::DirectionsX
