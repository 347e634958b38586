/*
 * Holds what a service-area request asks for: the location sets that feed the solve and the flags
 * that choose its outputs. A client sets both through the interface, ValidateForSolve receives the
 * service's properties to judge them by, and RZServerServiceAreaResults reads the flags back when
 * it fills the answer. Save and Load carry the request through a binary stream, Serialize and
 * Deserialize through XML. The free functions at the end take the base solver parameters, so they
 * work without access to the private members here.
 */
#pragma once

#include "travexor/interfaces/class_ids/server.h"
#include "travexor/server/solver_params.h"

namespace kovu {

/// A service-area request: its facilities and barriers, the settings of IRZServiceAreaSolver and which parts of the
/// solve the answer holds. It has no directions.
class RZServerServiceAreaParams : public Implements<RZServerSolverParams, IRZServerServiceAreaParams> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerServiceAreaParams, L"RZServerServiceAreaParams",
                                    ErrorSource::kNameAndHelp};

  RZServerServiceAreaParams();
  /// `settings` is a service-area solver whose settings the request takes over.
  explicit RZServerServiceAreaParams(Ref<IUnknown> settings);

  // The interface passes a bare pointer while the member is a counted reference, so the setter
  // builds the Ref before it calls Keep. The barrier setters below do the same.
  HRESULT putref_Facilities(IRZServerLocations* facilities) override {
    return Keep(facilities_, Ref<IRZServerLocations>(facilities));
  }
  HRESULT get_Facilities(Ref<IRZServerLocations>* facilities) override { return Give(facilities, facilities_); }
  HRESULT putref_Barriers(IRZServerLocations* barriers) override {
    return Keep(barriers_, Ref<IRZServerLocations>(barriers));
  }
  HRESULT get_Barriers(Ref<IRZServerLocations>* barriers) override { return Give(barriers, barriers_); }
  HRESULT putref_PolylineBarriers(IRZServerLocations* barriers) override {
    return Keep(polyline_barriers_, Ref<IRZServerLocations>(barriers));
  }
  HRESULT get_PolylineBarriers(Ref<IRZServerLocations>* barriers) override {
    return Give(barriers, polyline_barriers_);
  }
  HRESULT putref_PolygonBarriers(IRZServerLocations* barriers) override {
    return Keep(polygon_barriers_, Ref<IRZServerLocations>(barriers));
  }
  HRESULT get_PolygonBarriers(Ref<IRZServerLocations>* barriers) override { return Give(barriers, polygon_barriers_); }

  // Shapes and records have separate flags: ReturnSALineGeometries asks for bare polylines,
  // ReturnSALines for a record set. A setter sees one flag and cannot notice a clash between the
  // two; ValidateGeometryOutputChoice is the check that throws when both of a pair are true.
  HRESULT put_ReturnSALineGeometries(bool value) override { return Keep(returns_.line_geometries, value); }
  HRESULT get_ReturnSALineGeometries(bool* value) override { return Give(value, returns_.line_geometries); }
  HRESULT put_ReturnSALines(bool value) override { return Keep(returns_.lines, value); }
  HRESULT get_ReturnSALines(bool* value) override { return Give(value, returns_.lines); }
  HRESULT put_ReturnSAPolygonGeometries(bool value) override { return Keep(returns_.polygon_geometries, value); }
  HRESULT get_ReturnSAPolygonGeometries(bool* value) override { return Give(value, returns_.polygon_geometries); }
  HRESULT put_ReturnSAPolygons(bool value) override { return Keep(returns_.polygons, value); }
  HRESULT get_ReturnSAPolygons(bool* value) override { return Give(value, returns_.polygons); }
  HRESULT put_ReturnFacilities(bool value) override { return Keep(returns_.facilities, value); }
  HRESULT get_ReturnFacilities(bool* value) override { return Give(value, returns_.facilities); }
  // The three barrier flags are independent. Asking for the point barriers here brings neither the
  // polyline nor the polygon barriers into the answer.
  HRESULT put_ReturnBarriers(bool value) override { return Keep(returns_.barriers, value); }
  HRESULT get_ReturnBarriers(bool* value) override { return Give(value, returns_.barriers); }
  HRESULT put_ReturnPolylineBarriers(bool value) override { return Keep(returns_.polyline_barriers, value); }
  HRESULT get_ReturnPolylineBarriers(bool* value) override { return Give(value, returns_.polyline_barriers); }
  HRESULT put_ReturnPolygonBarriers(bool value) override { return Keep(returns_.polygon_barriers, value); }
  HRESULT get_ReturnPolygonBarriers(bool* value) override { return Give(value, returns_.polygon_barriers); }

  HRESULT InitializeFromLayer(IRZLayer* layer, IRZServerHost* host, IRZServerProperties* properties,
                              bool populate_classes) override;
  HRESULT ValidateForSolve(IRZLayer* layer, IRZServerHost* host, IRZServerProperties* properties, Messages* messages,
                           TrackCancel* cancel) override;

  // Values in the binary stream have no names, so Load has to read them in the order in which Save
  // writes them.
  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  // A fixed answer: it does not depend on which barriers or outputs the request holds.
  std::wstring MinNamespaceSupported() const override { return std::wstring(c_xml_ns_kovu_92); }

 private:
  // A flag starts false, so an output is left out of the answer until something turns its flag on.
  // FillFromContext skips the copy for a false flag and leaves that member of the answer as it
  // was.
  struct Returns {
    bool line_geometries = false;
    bool lines = false;
    bool polygon_geometries = false;
    bool polygons = false;
    bool facilities = false;
    bool barriers = false;
    bool polyline_barriers = false;
    bool polygon_barriers = false;
  };

  // Const, so it can judge the flags but not correct them.
  void ValidateOutputs(IRZServerProperties& properties, Messages* messages) const;
  void ValidateTrimDistance(IRZServerProperties& properties) const;

  // Null until a set of locations is given, like the three barrier sets below.
  Ref<IRZServerLocations> facilities_;
  Ref<IRZServerLocations> barriers_;
  Ref<IRZServerLocations> polyline_barriers_;
  Ref<IRZServerLocations> polygon_barriers_;
  Returns returns_;
};

/// Fails, and logs, when the request's default or per-facility breaks are more, or larger, than the service allows
/// for the outputs that it asks for.
void ValidateServiceAreaBreaks(const RZServerSolverParams& params, IRZContext& context, IRZServerProperties& properties,
                               IRZServerHost* host);
/// Turns the hierarchy off for detailed outputs, and on again when a break reaches beyond the service's threshold.
/// A walking analysis keeps its own setting.
void ForceServiceAreaHierarchy(const RZServerSolverParams& params, IRZContext& context, IRZServerProperties& properties,
                               Messages* messages, IRZServerHost* host);

}  // namespace kovu
