/*
 * Holds what a client asks of a closest-facility solve: setters pass a value through Keep into a
 * member, and getters hand it out through Give. The state is five location inputs, the flags in
 * returns_ and the settings in directions_. RZServerClosestFacilityResults::FillFromContext reads
 * the flags back through these getters, by pointer to member, to decide which classes of the
 * solved context it copies. The flags therefore have to be set before the results are filled; a
 * later change leaves a filled answer as it was.
 */
#pragma once

#include <string>

#include "travexor/interfaces/class_ids/server.h"
#include "travexor/server/service_limits.h"
#include "travexor/server/solver_params.h"

namespace kovu {

/// A closest-facility request: its facilities, incidents and barriers, the settings of IRZClosestFacilitySolver, its
/// directions and which parts of the solve the answer holds.
class RZServerClosestFacilityParams : public Implements<RZServerSolverParams, IRZServerClosestFacilityParams> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerClosestFacilityParams, L"RZServerClosestFacilityParams",
                                    ErrorSource::kNameAndHelp};

  RZServerClosestFacilityParams();
  /// `settings` is a closest-facility solver whose settings the request takes over.
  explicit RZServerClosestFacilityParams(Ref<IUnknown> settings);

  // Stores a reference to the location object and reads none of its rows here, as do the four
  // setters like it. A second call replaces the first object; locations do not add up.
  HRESULT putref_Facilities(IRZServerLocations* facilities) override {
    return Keep(facilities_, Locations(facilities));
  }
  HRESULT get_Facilities(Ref<IRZServerLocations>* facilities) override { return Give(facilities, facilities_); }
  HRESULT putref_Incidents(IRZServerLocations* incidents) override { return Keep(incidents_, Locations(incidents)); }
  HRESULT get_Incidents(Ref<IRZServerLocations>* incidents) override { return Give(incidents, incidents_); }
  // The three barrier kinds stay apart from input to answer: results for this one come from the
  // context class Barriers, the others from PolylineBarriers and PolygonBarriers.
  HRESULT putref_Barriers(IRZServerLocations* barriers) override { return Keep(barriers_, Locations(barriers)); }
  HRESULT get_Barriers(Ref<IRZServerLocations>* barriers) override { return Give(barriers, barriers_); }
  HRESULT putref_PolylineBarriers(IRZServerLocations* barriers) override {
    return Keep(polyline_barriers_, Locations(barriers));
  }
  HRESULT get_PolylineBarriers(Ref<IRZServerLocations>* barriers) override {
    return Give(barriers, polyline_barriers_);
  }
  HRESULT putref_PolygonBarriers(IRZServerLocations* barriers) override {
    return Keep(polygon_barriers_, Locations(barriers));
  }
  HRESULT get_PolygonBarriers(Ref<IRZServerLocations>* barriers) override { return Give(barriers, polygon_barriers_); }

  // Independent of ReturnCFRoutes: this flag asks for an array of bare polylines, the other for
  // the whole CFRoutes record set, and either works alone. They also differ on failure, as a
  // negative solve code still yields the record set but no polylines.
  HRESULT put_ReturnCFRouteGeometries(bool value) override { return Keep(returns_.route_geometries, value); }
  HRESULT get_ReturnCFRouteGeometries(bool* value) override { return Give(value, returns_.route_geometries); }
  HRESULT put_ReturnCFRoutes(bool value) override { return Keep(returns_.routes, value); }
  HRESULT get_ReturnCFRoutes(bool* value) override { return Give(value, returns_.routes); }
  HRESULT put_ReturnFacilities(bool value) override { return Keep(returns_.facilities, value); }
  HRESULT get_ReturnFacilities(bool* value) override { return Give(value, returns_.facilities); }
  HRESULT put_ReturnIncidents(bool value) override { return Keep(returns_.incidents, value); }
  HRESULT get_ReturnIncidents(bool* value) override { return Give(value, returns_.incidents); }
  HRESULT put_ReturnBarriers(bool value) override { return Keep(returns_.barriers, value); }
  HRESULT get_ReturnBarriers(bool* value) override { return Give(value, returns_.barriers); }
  HRESULT put_ReturnPolylineBarriers(bool value) override { return Keep(returns_.polyline_barriers, value); }
  HRESULT get_ReturnPolylineBarriers(bool* value) override { return Give(value, returns_.polyline_barriers); }
  HRESULT put_ReturnPolygonBarriers(bool value) override { return Keep(returns_.polygon_barriers, value); }
  HRESULT get_ReturnPolygonBarriers(bool* value) override { return Give(value, returns_.polygon_barriers); }
  // The three traversal flags travel together into one CopyTraversedElements call, which a solve
  // with a negative code does not reach.
  HRESULT put_ReturnTraversedEdges(bool value) override { return Keep(returns_.traversed_edges, value); }
  HRESULT get_ReturnTraversedEdges(bool* value) override { return Give(value, returns_.traversed_edges); }
  HRESULT put_ReturnTraversedJunctions(bool value) override { return Keep(returns_.traversed_junctions, value); }
  HRESULT get_ReturnTraversedJunctions(bool* value) override { return Give(value, returns_.traversed_junctions); }
  HRESULT put_ReturnTraversedTurns(bool value) override { return Keep(returns_.traversed_turns, value); }
  HRESULT get_ReturnTraversedTurns(bool* value) override { return Give(value, returns_.traversed_turns); }

  // FillFromContext does not read the two direction flags; directions enter the results by a
  // separate put_Directions call.
  HRESULT put_ReturnDirections(bool value) override { return Keep(returns_.directions, value); }
  HRESULT get_ReturnDirections(bool* value) override { return Give(value, returns_.directions); }
  HRESULT put_ReturnCompactDirections(bool value) override { return Keep(returns_.compact_directions, value); }
  HRESULT get_ReturnCompactDirections(bool* value) override { return Give(value, returns_.compact_directions); }
  HRESULT put_DirectionsLanguage(std::wstring_view language) override { return Keep(directions_.language, language); }
  HRESULT get_DirectionsLanguage(std::wstring* language) override { return Give(language, directions_.language); }
  // The number is handed on without a test against the listed units, so a bad one is not reported
  // by this setter.
  HRESULT put_DirectionsLengthUnits(int32_t units) override { return Keep(directions_.length_units, units); }
  HRESULT get_DirectionsLengthUnits(int32_t* units) override { return Give(units, directions_.length_units); }
  HRESULT put_DirectionsTimeAttributeName(std::wstring_view name) override {
    return Keep(directions_.time_attribute, name);
  }
  HRESULT get_DirectionsTimeAttributeName(std::wstring* name) override {
    return Give(name, directions_.time_attribute);
  }
  // Takes the number, not the word: DirectionsOutputTypeFromName turns "kovuDOTSummaryOnly" into
  // 4, for example, and 4 is what belongs here.
  HRESULT put_DirectionsOutputType(int32_t type) override { return Keep(directions_.output_type, type); }
  HRESULT get_DirectionsOutputType(int32_t* type) override { return Give(type, directions_.output_type); }
  HRESULT put_DirectionsStyleName(std::wstring_view name) override { return Keep(directions_.style, name); }
  HRESULT get_DirectionsStyleName(std::wstring* name) override { return Give(name, directions_.style); }
  // Has no matching setter among these methods, so a client can read the value but not change it
  // through a property.
  HRESULT get_DirectionsEnabled(bool* enabled) override { return Give(enabled, directions_.enabled); }

  HRESULT GetDirectionsOutput(Ref<IUnknown>* output) override;
  HRESULT InitializeFromLayer(IRZLayer* layer, IRZServerHost* host, IRZServerProperties* properties,
                              bool populate_classes) override;
  HRESULT ValidateForSolve(IRZLayer* layer, IRZServerHost* host, IRZServerProperties* properties, Messages* messages,
                           TrackCancel* cancel) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  // The results class uses the same namespace as its lowest step: answers written for it hold
  // neither compact directions nor line and polygon barriers.
  std::wstring MinNamespaceSupported() const override { return std::wstring(c_xml_ns_kovu_92); }

 private:
  // The initializers switch each part off, so a part has to be asked for. A flag that stays false
  // makes FillFromContext skip the copy, and the client finds null there rather than an empty
  // record set.
  struct Returns {
    bool route_geometries = false;
    bool routes = false;
    bool facilities = false;
    bool incidents = false;
    bool barriers = false;
    bool polyline_barriers = false;
    bool polygon_barriers = false;
    // Not kept by Save: each request asks for them anew.
    bool traversed_edges = false;
    bool traversed_junctions = false;
    bool traversed_turns = false;
    bool directions = false;
    bool compact_directions = false;
  };

  // Wraps the raw interface pointer in the Ref type of the five location members, so that the
  // setters give Keep a value of the member's own type.
  static Ref<IRZServerLocations> Locations(IRZServerLocations* locations) { return Ref<IRZServerLocations>(locations); }

  Ref<IRZServerLocations> facilities_;
  Ref<IRZServerLocations> incidents_;
  Ref<IRZServerLocations> barriers_;
  Ref<IRZServerLocations> polyline_barriers_;
  Ref<IRZServerLocations> polygon_barriers_;
  Returns returns_;
  RequestDirections directions_;
};

/// Fails, and logs, when the request or one of its incidents asks for more facilities than
/// "ClosestFacility_MaxFacilitiesToFind" allows.
void ValidateFacilityCount(IRZContext& context, IRZServerProperties& properties, IRZServerHost* host);

}  // namespace kovu
