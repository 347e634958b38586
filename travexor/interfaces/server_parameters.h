#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/framework/json.h"

// The server's properties and the parts of a request's solver parameters that the answers read. A request's
// parameters also answer the solver's own interfaces: IRZSolverDefinition, IRZTimeAwareSolverSettings and that of its
// kind, such as IRZRouteSolver.

namespace kovu {

class Messages;
class ObjectArray;
class PropertySet;
class SpatialReference;
class Table;
class TrackCancel;
struct IRZLayer;
struct IRZServerHost;
struct QueryFilter;

/// The settings that the server was started with, by name without regard to case. An absent property gives the
/// default and S_FALSE.
struct IRZServerProperties : virtual IUnknown {
  static constexpr Iid<IRZServerProperties> kIid{"{939B30A6-AC23-43F0-B754-E0F5931AC70C}"};

  /// Takes the service's properties, and settles its map name and the folder of saved layers.
  virtual HRESULT Initialize(IRZServerHost* host, PropertySet* properties) = 0;
  virtual HRESULT GetMapName(std::wstring* name) = 0;
  /// Empty when no folder was found.
  virtual HRESULT GetLayerDirectory(std::wstring* path) = 0;

  /// True only for the text "true", in any case.
  virtual HRESULT GetBooleanProperty(std::wstring_view name, bool fallback, bool* value) = 0;
  /// S_FALSE with the fallback for a text that is no number.
  virtual HRESULT GetDoubleProperty(std::wstring_view name, double fallback, double* value) = 0;
  /// A decimal number at the start of the text; S_OK with the fallback when it begins with none.
  virtual HRESULT GetLongProperty(std::wstring_view name, int32_t fallback, int32_t* value) = 0;
  /// An absent name with an empty fallback gives an empty text and S_FALSE.
  virtual HRESULT GetStringProperty(std::wstring_view name, std::wstring_view fallback, std::wstring* value) = 0;
  /// A linear units code by its name, such as "kovuMeters"; S_FALSE with the fallback for another name.
  virtual HRESULT GetUnitsProperty(std::wstring_view name, int32_t fallback, int32_t* value) = 0;
  /// A time units code by its name, such as "kovuTimeUnitsMinutes"; S_FALSE with the fallback for another name.
  virtual HRESULT GetTimeUnitsProperty(std::wstring_view name, int32_t fallback, int32_t* value) = 0;
};

/// An input of a request: its rows, which the server loads into an analysis class before the solve.
struct IRZServerLocations : virtual IUnknown {
  static constexpr Iid<IRZServerLocations> kIid{"{3E1CB0A9-9917-42D7-AF13-78D2494B4714}"};

  virtual HRESULT get_DoNotLocateOnRestrictedElements(bool* value) = 0;
  virtual HRESULT put_DoNotLocateOnRestrictedElements(bool value) = 0;
};

/// The rows as property sets, one for each row; their names are field names, and "Shape" holds the geometry.
struct IRZServerPropertySets : virtual IRZServerLocations {
  static constexpr Iid<IRZServerPropertySets> kIid{"{E948A4B8-C2A1-47B9-BB92-B5A401C1BF95}"};

  /// An array of PropertySet; null when none was given.
  virtual HRESULT get_PropertySets(Ref<ObjectArray>* sets) = 0;
  virtual HRESULT putref_PropertySets(ObjectArray* sets) = 0;
};

/// The rows of a record set.
struct IRZServerRecordSet : virtual IRZServerLocations {
  static constexpr Iid<IRZServerRecordSet> kIid{"{9E481048-3173-43A0-9A7B-0D63480038BA}"};

  virtual HRESULT get_RecordSet(Ref<Table>* records) = 0;
  virtual HRESULT putref_RecordSet(Table* records) = 0;
};

/// The rows of a layer or table of the service's map that a filter selects.
struct IRZServerDataLayer : virtual IRZServerLocations {
  static constexpr Iid<IRZServerDataLayer> kIid{"{03A5259E-C543-45D0-B48F-4C03017355E4}"};

  virtual HRESULT get_DataLayerName(std::wstring* name) = 0;
  virtual HRESULT put_DataLayerName(std::wstring_view name) = 0;
  /// Empty when every row is taken.
  virtual HRESULT get_QueryFilter(std::optional<QueryFilter>* filter) = 0;
  virtual HRESULT put_QueryFilter(const std::optional<QueryFilter>& filter) = 0;
};

/// What every kind of request has. Its solver settings are those of the solver's own interfaces, which a parameter
/// object answers as well: IRZSolverDefinition, IRZSolverDefinitionImpl, IRZSolverOutputGeneralization,
/// IRZSolverOverrides and IRZTimeAwareSolverSettings.
struct IRZServerSolverParams : virtual IUnknown {
  static constexpr Iid<IRZServerSolverParams> kIid{};

  virtual HRESULT put_RZLayerName(std::wstring_view name) = 0;
  virtual HRESULT get_RZLayerName(std::wstring* name) = 0;
  virtual HRESULT put_SnapTolerance(double tolerance) = 0;
  virtual HRESULT get_SnapTolerance(double* tolerance) = 0;
  virtual HRESULT put_MaxSnapTolerance(double tolerance) = 0;
  virtual HRESULT get_MaxSnapTolerance(double* tolerance) = 0;
  /// A linear units code; 9 is metres.
  virtual HRESULT put_SnapToleranceUnits(int32_t units) = 0;
  virtual HRESULT get_SnapToleranceUnits(int32_t* units) = 0;
  /// The field defaults and candidate field names of the input classes, as the layer has them.
  virtual HRESULT get_RZClassCandidateFieldMaps(Ref<IUnknown>* maps) = 0;
  virtual HRESULT put_ReturnMap(bool value) = 0;
  virtual HRESULT get_ReturnMap(bool* value) = 0;
  virtual HRESULT putref_MapDescription(IUnknown* description) = 0;
  virtual HRESULT get_MapDescription(Ref<IUnknown>* description) = 0;
  virtual HRESULT putref_ImageDescription(IUnknown* description) = 0;
  virtual HRESULT get_ImageDescription(Ref<IUnknown>* description) = 0;
  virtual HRESULT putref_OutputSpatialReference(SpatialReference* reference) = 0;
  /// Null for that of the network.
  virtual HRESULT get_OutputSpatialReference(Ref<SpatialReference>* reference) = 0;
  virtual HRESULT put_ReturnPartialResultsOnError(bool value) = 0;
  virtual HRESULT get_ReturnPartialResultsOnError(bool* value) = 0;
  virtual HRESULT put_SaveLayerOnServer(bool value) = 0;
  virtual HRESULT get_SaveLayerOnServer(bool* value) = 0;
  /// The layer that an earlier solve saved; empty for the published layer.
  virtual HRESULT put_LayerToken(std::wstring_view token) = 0;
  virtual HRESULT get_LayerToken(std::wstring* token) = 0;
  /// The travel mode as JSON text; empty for none.
  virtual HRESULT put_TravelMode(std::wstring_view travel_mode) = 0;
  virtual HRESULT get_TravelMode(std::wstring* travel_mode) = 0;
  virtual HRESULT putref_TravelModeObject(IUnknown* travel_mode) = 0;
  virtual HRESULT get_TravelModeObject(Ref<IUnknown>* travel_mode) = 0;
};

/// The members of a request that only the server sets, and the server's work on a layer.
struct IRZServerSolverParamsImpl : virtual IUnknown {
  static constexpr Iid<IRZServerSolverParamsImpl> kIid{};

  virtual HRESULT put_ReturnGeometriesAsBinary(bool value) = 0;
  virtual HRESULT get_ReturnGeometriesAsBinary(bool* value) = 0;
  /// The directions that the request asks for, as an IRZDirectionsOutput; null for none.
  virtual HRESULT GetDirectionsOutput(Ref<IUnknown>* output) = 0;
  /// Fills the object from a published layer. With `populate_classes` the input sets take the rows of its classes.
  virtual HRESULT InitializeFromLayer(IRZLayer* layer, IRZServerHost* host, IRZServerProperties* properties,
                                      bool populate_classes) = 0;
  /// Checks the request against the service's limits and lays it onto the layer, inputs included. `messages` and
  /// `cancel` may be null.
  virtual HRESULT ValidateForSolve(IRZLayer* layer, IRZServerHost* host, IRZServerProperties* properties,
                                   Messages* messages, TrackCancel* cancel) = 0;
  /// The request's "checksum": that of the answer before it; empty when there is none.
  virtual HRESULT put_Checksum(std::wstring_view checksum) = 0;
  virtual HRESULT get_Checksum(std::wstring* checksum) = 0;
  virtual HRESULT put_ReturnDirectionFeatureSets(bool value) = 0;
  virtual HRESULT get_ReturnDirectionFeatureSets(bool* value) = 0;
  virtual HRESULT put_PreserveObjectID(bool value) = 0;
  virtual HRESULT get_PreserveObjectID(bool* value) = 0;
  /// Null for none.
  virtual HRESULT put_LocateSettings(const Json& settings) = 0;
  virtual HRESULT get_LocateSettings(Json* settings) = 0;
  virtual HRESULT put_ReturnLayerPackage(bool value) = 0;
  virtual HRESULT get_ReturnLayerPackage(bool* value) = 0;
};

/// The inputs of a route solve, its directions and which parts of it the answer holds. Its route settings are those
/// of IRZRouteSolver, which the object answers too.
struct IRZServerRouteParams : virtual IUnknown {
  static constexpr Iid<IRZServerRouteParams> kIid{};

  virtual HRESULT putref_Stops(IRZServerLocations* stops) = 0;
  virtual HRESULT get_Stops(Ref<IRZServerLocations>* stops) = 0;
  virtual HRESULT putref_Barriers(IRZServerLocations* barriers) = 0;
  virtual HRESULT get_Barriers(Ref<IRZServerLocations>* barriers) = 0;
  virtual HRESULT putref_PolylineBarriers(IRZServerLocations* barriers) = 0;
  virtual HRESULT get_PolylineBarriers(Ref<IRZServerLocations>* barriers) = 0;
  virtual HRESULT putref_PolygonBarriers(IRZServerLocations* barriers) = 0;
  virtual HRESULT get_PolygonBarriers(Ref<IRZServerLocations>* barriers) = 0;

  virtual HRESULT put_ReturnRouteGeometries(bool value) = 0;
  virtual HRESULT get_ReturnRouteGeometries(bool* value) = 0;
  virtual HRESULT put_ReturnRoutes(bool value) = 0;
  virtual HRESULT get_ReturnRoutes(bool* value) = 0;
  virtual HRESULT put_ReturnStops(bool value) = 0;
  virtual HRESULT get_ReturnStops(bool* value) = 0;
  virtual HRESULT put_ReturnBarriers(bool value) = 0;
  virtual HRESULT get_ReturnBarriers(bool* value) = 0;
  virtual HRESULT put_ReturnPolylineBarriers(bool value) = 0;
  virtual HRESULT get_ReturnPolylineBarriers(bool* value) = 0;
  virtual HRESULT put_ReturnPolygonBarriers(bool value) = 0;
  virtual HRESULT get_ReturnPolygonBarriers(bool* value) = 0;
  virtual HRESULT put_ReturnTraversedEdges(bool value) = 0;
  virtual HRESULT get_ReturnTraversedEdges(bool* value) = 0;
  virtual HRESULT put_ReturnTraversedJunctions(bool value) = 0;
  virtual HRESULT get_ReturnTraversedJunctions(bool* value) = 0;
  virtual HRESULT put_ReturnTraversedTurns(bool value) = 0;
  virtual HRESULT get_ReturnTraversedTurns(bool* value) = 0;

  virtual HRESULT put_ReturnDirections(bool value) = 0;
  virtual HRESULT get_ReturnDirections(bool* value) = 0;
  virtual HRESULT put_ReturnCompactDirections(bool value) = 0;
  virtual HRESULT get_ReturnCompactDirections(bool* value) = 0;
  virtual HRESULT put_DirectionsLanguage(std::wstring_view language) = 0;
  virtual HRESULT get_DirectionsLanguage(std::wstring* language) = 0;
  /// A network units code; 9 is metres.
  virtual HRESULT put_DirectionsLengthUnits(int32_t units) = 0;
  virtual HRESULT get_DirectionsLengthUnits(int32_t* units) = 0;
  virtual HRESULT put_DirectionsTimeAttributeName(std::wstring_view name) = 0;
  virtual HRESULT get_DirectionsTimeAttributeName(std::wstring* name) = 0;
  /// 0 standard, 1 complete, 2 complete without events, 3 instructions only, 4 summary only.
  virtual HRESULT put_DirectionsOutputType(int32_t type) = 0;
  virtual HRESULT get_DirectionsOutputType(int32_t* type) = 0;
  virtual HRESULT put_DirectionsStyleName(std::wstring_view name) = 0;
  virtual HRESULT get_DirectionsStyleName(std::wstring* name) = 0;
  /// Whether the layer's solver writes directions; taken from the layer.
  virtual HRESULT get_DirectionsEnabled(bool* enabled) = 0;
};

/// The inputs of a closest-facility solve, its directions and which parts of it the answer holds. Its
/// closest-facility settings are those of IRZClosestFacilitySolver, which the object answers too.
struct IRZServerClosestFacilityParams : virtual IUnknown {
  static constexpr Iid<IRZServerClosestFacilityParams> kIid{"{B54ED486-F9F7-4109-BB9D-472FECA27711}"};

  virtual HRESULT putref_Facilities(IRZServerLocations* facilities) = 0;
  virtual HRESULT get_Facilities(Ref<IRZServerLocations>* facilities) = 0;
  virtual HRESULT putref_Incidents(IRZServerLocations* incidents) = 0;
  virtual HRESULT get_Incidents(Ref<IRZServerLocations>* incidents) = 0;
  virtual HRESULT putref_Barriers(IRZServerLocations* barriers) = 0;
  virtual HRESULT get_Barriers(Ref<IRZServerLocations>* barriers) = 0;
  virtual HRESULT putref_PolylineBarriers(IRZServerLocations* barriers) = 0;
  virtual HRESULT get_PolylineBarriers(Ref<IRZServerLocations>* barriers) = 0;
  virtual HRESULT putref_PolygonBarriers(IRZServerLocations* barriers) = 0;
  virtual HRESULT get_PolygonBarriers(Ref<IRZServerLocations>* barriers) = 0;

  virtual HRESULT put_ReturnCFRouteGeometries(bool value) = 0;
  virtual HRESULT get_ReturnCFRouteGeometries(bool* value) = 0;
  virtual HRESULT put_ReturnCFRoutes(bool value) = 0;
  virtual HRESULT get_ReturnCFRoutes(bool* value) = 0;
  virtual HRESULT put_ReturnFacilities(bool value) = 0;
  virtual HRESULT get_ReturnFacilities(bool* value) = 0;
  virtual HRESULT put_ReturnIncidents(bool value) = 0;
  virtual HRESULT get_ReturnIncidents(bool* value) = 0;
  virtual HRESULT put_ReturnBarriers(bool value) = 0;
  virtual HRESULT get_ReturnBarriers(bool* value) = 0;
  virtual HRESULT put_ReturnPolylineBarriers(bool value) = 0;
  virtual HRESULT get_ReturnPolylineBarriers(bool* value) = 0;
  virtual HRESULT put_ReturnPolygonBarriers(bool value) = 0;
  virtual HRESULT get_ReturnPolygonBarriers(bool* value) = 0;
  virtual HRESULT put_ReturnTraversedEdges(bool value) = 0;
  virtual HRESULT get_ReturnTraversedEdges(bool* value) = 0;
  virtual HRESULT put_ReturnTraversedJunctions(bool value) = 0;
  virtual HRESULT get_ReturnTraversedJunctions(bool* value) = 0;
  virtual HRESULT put_ReturnTraversedTurns(bool value) = 0;
  virtual HRESULT get_ReturnTraversedTurns(bool* value) = 0;

  virtual HRESULT put_ReturnDirections(bool value) = 0;
  virtual HRESULT get_ReturnDirections(bool* value) = 0;
  virtual HRESULT put_ReturnCompactDirections(bool value) = 0;
  virtual HRESULT get_ReturnCompactDirections(bool* value) = 0;
  virtual HRESULT put_DirectionsLanguage(std::wstring_view language) = 0;
  virtual HRESULT get_DirectionsLanguage(std::wstring* language) = 0;
  /// A network units code; 9 is metres.
  virtual HRESULT put_DirectionsLengthUnits(int32_t units) = 0;
  virtual HRESULT get_DirectionsLengthUnits(int32_t* units) = 0;
  virtual HRESULT put_DirectionsTimeAttributeName(std::wstring_view name) = 0;
  virtual HRESULT get_DirectionsTimeAttributeName(std::wstring* name) = 0;
  /// 0 standard, 1 complete, 2 complete without events, 3 instructions only, 4 summary only.
  virtual HRESULT put_DirectionsOutputType(int32_t type) = 0;
  virtual HRESULT get_DirectionsOutputType(int32_t* type) = 0;
  virtual HRESULT put_DirectionsStyleName(std::wstring_view name) = 0;
  virtual HRESULT get_DirectionsStyleName(std::wstring* name) = 0;
  /// Whether the layer's solver writes directions; taken from the layer.
  virtual HRESULT get_DirectionsEnabled(bool* enabled) = 0;
};

/// The inputs of a service-area solve and which parts of it the answer holds. Its service-area settings are those
/// of IRZServiceAreaSolver, which the object answers too.
struct IRZServerServiceAreaParams : virtual IUnknown {
  static constexpr Iid<IRZServerServiceAreaParams> kIid{"{D4C6E2FF-D49A-419F-9A50-F3255391064D}"};

  virtual HRESULT putref_Facilities(IRZServerLocations* facilities) = 0;
  virtual HRESULT get_Facilities(Ref<IRZServerLocations>* facilities) = 0;
  virtual HRESULT putref_Barriers(IRZServerLocations* barriers) = 0;
  virtual HRESULT get_Barriers(Ref<IRZServerLocations>* barriers) = 0;
  virtual HRESULT putref_PolylineBarriers(IRZServerLocations* barriers) = 0;
  virtual HRESULT get_PolylineBarriers(Ref<IRZServerLocations>* barriers) = 0;
  virtual HRESULT putref_PolygonBarriers(IRZServerLocations* barriers) = 0;
  virtual HRESULT get_PolygonBarriers(Ref<IRZServerLocations>* barriers) = 0;

  virtual HRESULT put_ReturnSALineGeometries(bool value) = 0;
  virtual HRESULT get_ReturnSALineGeometries(bool* value) = 0;
  virtual HRESULT put_ReturnSALines(bool value) = 0;
  virtual HRESULT get_ReturnSALines(bool* value) = 0;
  virtual HRESULT put_ReturnSAPolygonGeometries(bool value) = 0;
  virtual HRESULT get_ReturnSAPolygonGeometries(bool* value) = 0;
  virtual HRESULT put_ReturnSAPolygons(bool value) = 0;
  virtual HRESULT get_ReturnSAPolygons(bool* value) = 0;
  virtual HRESULT put_ReturnFacilities(bool value) = 0;
  virtual HRESULT get_ReturnFacilities(bool* value) = 0;
  virtual HRESULT put_ReturnBarriers(bool value) = 0;
  virtual HRESULT get_ReturnBarriers(bool* value) = 0;
  virtual HRESULT put_ReturnPolylineBarriers(bool value) = 0;
  virtual HRESULT get_ReturnPolylineBarriers(bool* value) = 0;
  virtual HRESULT put_ReturnPolygonBarriers(bool value) = 0;
  virtual HRESULT get_ReturnPolygonBarriers(bool* value) = 0;
};

/// The inputs of an OD cost-matrix solve and which parts of it the answer holds. Its cost-matrix settings are those
/// of IRZODCostMatrixSolver, which the object answers too.
struct IRZServerODCostMatrixParams : virtual IUnknown {
  static constexpr Iid<IRZServerODCostMatrixParams> kIid{"{C3DD5248-7A80-4548-A054-5D8859F9AD50}"};

  virtual HRESULT putref_Origins(IRZServerLocations* origins) = 0;
  virtual HRESULT get_Origins(Ref<IRZServerLocations>* origins) = 0;
  virtual HRESULT putref_Destinations(IRZServerLocations* destinations) = 0;
  virtual HRESULT get_Destinations(Ref<IRZServerLocations>* destinations) = 0;
  virtual HRESULT putref_Barriers(IRZServerLocations* barriers) = 0;
  virtual HRESULT get_Barriers(Ref<IRZServerLocations>* barriers) = 0;
  virtual HRESULT putref_PolylineBarriers(IRZServerLocations* barriers) = 0;
  virtual HRESULT get_PolylineBarriers(Ref<IRZServerLocations>* barriers) = 0;
  virtual HRESULT putref_PolygonBarriers(IRZServerLocations* barriers) = 0;
  virtual HRESULT get_PolygonBarriers(Ref<IRZServerLocations>* barriers) = 0;

  virtual HRESULT put_ReturnODLines(bool value) = 0;
  virtual HRESULT get_ReturnODLines(bool* value) = 0;
  virtual HRESULT put_ReturnOrigins(bool value) = 0;
  virtual HRESULT get_ReturnOrigins(bool* value) = 0;
  virtual HRESULT put_ReturnDestinations(bool value) = 0;
  virtual HRESULT get_ReturnDestinations(bool* value) = 0;
  /// The matrix as the answer's sparse matrix.
  virtual HRESULT put_ReturnODMatrix(bool value) = 0;
  virtual HRESULT get_ReturnODMatrix(bool* value) = 0;
  virtual HRESULT put_ReturnBarriers(bool value) = 0;
  virtual HRESULT get_ReturnBarriers(bool* value) = 0;
  virtual HRESULT put_ReturnPolylineBarriers(bool value) = 0;
  virtual HRESULT get_ReturnPolylineBarriers(bool* value) = 0;
  virtual HRESULT put_ReturnPolygonBarriers(bool value) = 0;
  virtual HRESULT get_ReturnPolygonBarriers(bool* value) = 0;
};

}  // namespace kovu
