#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"
#include "platform/com/variant.h"

// The answers of the server's solves, which it hands to its SOAP and REST clients.

namespace kovu {

class DoubleArray;
class LongArray;
class StringArray;
class Messages;
class Table;
struct IRZLayer;
struct IRZServerHost;
struct IRZServerProperties;
struct IRZCompactStreetDirectionsArray;
struct IRZStreetDirectionsArray;

/// What every solve answer carries. A getter gives null for a member that is not set.
struct IRZServerSolverResults : virtual IUnknown {
  static constexpr Iid<IRZServerSolverResults> kIid{"{565F42A0-6FFA-4F2C-AAE8-BEE8C035268E}"};

  /// The picture of the result map, when one was drawn.
  virtual HRESULT get_MapImage(Ref<IUnknown>* image) = 0;
  virtual HRESULT get_SolveMessages(Ref<Messages>* messages) = 0;
  /// The solve's HRESULT: negative for a failed solve.
  virtual HRESULT get_SolveErrorCode(int32_t* code) = 0;
  /// Where the solved layer was saved on the server, if it was.
  virtual HRESULT get_LayerToken(std::wstring* token) = 0;
};

/// How the server fills an answer. `Fill` takes the solved layer, the server's properties and the request's
/// parameters; `put_Directions` is called after it, only when it succeeded.
struct IRZServerSolverResultsImpl : virtual IUnknown {
  static constexpr Iid<IRZServerSolverResultsImpl> kIid{"{9E3F437C-C438-4113-B033-9EE70FA8AB6A}"};

  virtual HRESULT putref_MapImage(IUnknown* image) = 0;
  virtual HRESULT putref_SolveMessages(Messages* messages) = 0;
  virtual HRESULT put_SolveErrorCode(int32_t code) = 0;
  virtual HRESULT put_LayerToken(std::wstring_view token) = 0;
  virtual HRESULT Fill(IRZLayer* layer, IRZServerProperties* properties, IUnknown* request) = 0;
  /// Where the next `Fill` logs what it built. The answer lets go of the host once it is filled, whether or not the
  /// fill succeeds; a fill without a host logs nothing.
  virtual HRESULT putref_LogHost(IRZServerHost* host) = 0;
  /// `directions` is the solve's directions container; answers that have no directions ignore it.
  virtual HRESULT put_Directions(IUnknown* request, IUnknown* directions) = 0;

  /// For metering: -1, -1 and empty until a fill sets them.
  virtual HRESULT get_MeteringCostUnits(double* units) = 0;
  virtual HRESULT get_MeteringNumObjects(int64_t* count) = 0;
  virtual HRESULT get_MeteringTaskName(std::wstring* name) = 0;
  virtual HRESULT put_MeteringCostUnits(double units) = 0;
  virtual HRESULT put_MeteringNumObjects(int64_t count) = 0;
  virtual HRESULT put_MeteringTaskName(std::wstring_view name) = 0;

  /// The text that tells which stops the solve had; see stops_checksum.h.
  virtual HRESULT put_Checksum(std::wstring_view checksum) = 0;
  virtual HRESULT get_Checksum(std::wstring* checksum) = 0;

  /// The JSON bytes of the direction points and lines. E_NOTIMPL for answers without directions.
  virtual HRESULT put_DirectionPoints(const Variant& points) = 0;
  virtual HRESULT get_DirectionPoints(Variant* points) = 0;
  virtual HRESULT put_DirectionLines(const Variant& lines) = 0;
  virtual HRESULT get_DirectionLines(Variant* lines) = 0;
};

/// The answer of a route solve. The record sets are copies of the analysis classes, in the request's output
/// spatial reference; `TotalImpedances` has one value for each route, in the order of the Routes class.
struct IRZServerRouteResults : virtual IUnknown {
  static constexpr Iid<IRZServerRouteResults> kIid{"{8BE5723F-9E84-4690-A92C-043CBB8E8EEF}"};

  virtual HRESULT get_TotalImpedances(Ref<DoubleArray>* impedances) = 0;
  virtual HRESULT get_Routes(Ref<Table>* routes) = 0;
  virtual HRESULT get_Stops(Ref<Table>* stops) = 0;
  virtual HRESULT get_Barriers(Ref<Table>* barriers) = 0;
  virtual HRESULT get_CompactDirections(Ref<IRZCompactStreetDirectionsArray>* directions) = 0;
  virtual HRESULT get_PolylineBarriers(Ref<Table>* barriers) = 0;
  virtual HRESULT get_PolygonBarriers(Ref<Table>* barriers) = 0;
  virtual HRESULT putref_TraversedEdges(Table* edges) = 0;
  virtual HRESULT get_TraversedEdges(Ref<Table>* edges) = 0;
  virtual HRESULT putref_TraversedJunctions(Table* junctions) = 0;
  virtual HRESULT get_TraversedJunctions(Ref<Table>* junctions) = 0;
  virtual HRESULT putref_TraversedTurns(Table* turns) = 0;
  virtual HRESULT get_TraversedTurns(Ref<Table>* turns) = 0;
};

/// The answer of a closest-facility solve: as that of a route solve, with the routes between incidents and facilities
/// in `CFRoutes` and the inputs in `Facilities` and `Incidents`.
struct IRZServerClosestFacilityResults : virtual IUnknown {
  static constexpr Iid<IRZServerClosestFacilityResults> kIid{"{297AEEED-3FFA-4618-8277-C128D93A103D}"};

  virtual HRESULT get_TotalImpedances(Ref<DoubleArray>* impedances) = 0;
  virtual HRESULT get_CFRoutes(Ref<Table>* routes) = 0;
  virtual HRESULT get_Facilities(Ref<Table>* facilities) = 0;
  virtual HRESULT get_Incidents(Ref<Table>* incidents) = 0;
  virtual HRESULT get_Barriers(Ref<Table>* barriers) = 0;
  virtual HRESULT get_CompactDirections(Ref<IRZCompactStreetDirectionsArray>* directions) = 0;
  virtual HRESULT get_PolylineBarriers(Ref<Table>* barriers) = 0;
  virtual HRESULT get_PolygonBarriers(Ref<Table>* barriers) = 0;
  virtual HRESULT putref_TraversedEdges(Table* edges) = 0;
  virtual HRESULT get_TraversedEdges(Ref<Table>* edges) = 0;
  virtual HRESULT putref_TraversedJunctions(Table* junctions) = 0;
  virtual HRESULT get_TraversedJunctions(Ref<Table>* junctions) = 0;
  virtual HRESULT putref_TraversedTurns(Table* turns) = 0;
  virtual HRESULT get_TraversedTurns(Ref<Table>* turns) = 0;
};

/// The answer of a service-area solve: copies of the polygons, lines and inputs. It carries no directions.
struct IRZServerServiceAreaResults : virtual IUnknown {
  static constexpr Iid<IRZServerServiceAreaResults> kIid{"{389E9219-D1DB-4D80-9EF5-391C030BF3CD}"};

  virtual HRESULT get_SALines(Ref<Table>* lines) = 0;
  virtual HRESULT get_SAPolygons(Ref<Table>* polygons) = 0;
  virtual HRESULT get_Facilities(Ref<Table>* facilities) = 0;
  virtual HRESULT get_Barriers(Ref<Table>* barriers) = 0;
  virtual HRESULT get_PolylineBarriers(Ref<Table>* barriers) = 0;
  virtual HRESULT get_PolygonBarriers(Ref<Table>* barriers) = 0;
};

/// The cost of every origin, destination and cost attribute: -1 where the destination was not reached or lies beyond
/// the origin's cutoff or target count. The origin varies fastest, then the destination, then the attribute.
struct ODMatrix {
  uint32_t origins = 0;
  uint32_t destinations = 0;
  uint32_t attributes = 0;
  std::vector<double> costs;

  size_t IndexOf(uint32_t origin, uint32_t destination, uint32_t attribute) const {
    return (static_cast<size_t>(attribute) * destinations + destination) * origins + origin;
  }
  double At(uint32_t origin, uint32_t destination, uint32_t attribute) const {
    return costs.at(IndexOf(origin, destination, attribute));
  }
  bool operator==(const ODMatrix&) const = default;
};

/// The answer of an OD cost-matrix solve. Origin o of the matrix is element o of `OriginOIDIndex`, the o-th row of the
/// Origins class; destinations and `DestinationOIDIndex` likewise; attribute a is named by `CostAttributeNameIndex`.
struct IRZServerODCostMatrixResults : virtual IUnknown {
  static constexpr Iid<IRZServerODCostMatrixResults> kIid{"{CDB350A4-DAB2-4A20-BE42-C7EAB7691478}"};

  virtual HRESULT get_ODLines(Ref<Table>* lines) = 0;
  virtual HRESULT get_Origins(Ref<Table>* origins) = 0;
  virtual HRESULT get_Destinations(Ref<Table>* destinations) = 0;
  virtual HRESULT get_Barriers(Ref<Table>* barriers) = 0;
  virtual HRESULT get_PolylineBarriers(Ref<Table>* barriers) = 0;
  virtual HRESULT get_PolygonBarriers(Ref<Table>* barriers) = 0;
  /// A copy; nothing when the request asked for no matrix.
  virtual HRESULT get_ODMatrix(std::optional<ODMatrix>* matrix) = 0;
  virtual HRESULT get_OriginOIDIndex(Ref<LongArray>* ids) = 0;
  virtual HRESULT get_DestinationOIDIndex(Ref<LongArray>* ids) = 0;
  virtual HRESULT get_CostAttributeNameIndex(Ref<StringArray>* names) = 0;
};

}  // namespace kovu
