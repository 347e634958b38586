#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ref.h"

// The server's properties and the parts of a request's solver parameters that the answers read. A request's
// parameters also answer the solver's own interfaces: IRZSolverDefinition, IRZTimeAwareSolverSettings and that of its
// kind, such as IRZRouteSolver.

namespace kovu {

class SpatialReference;

/// The settings that the server was started with, by name without regard to case. An absent property gives the
/// default and S_FALSE.
struct IRZServerProperties : virtual IUnknown {
  static constexpr Iid<IRZServerProperties> kIid{"{939B30A6-AC23-43F0-B754-E0F5931AC70C}"};

  /// True only for the text "true", in any case.
  virtual HRESULT GetBooleanProperty(std::wstring_view name, bool fallback, bool* value) = 0;
  virtual HRESULT GetIntegerProperty(std::wstring_view name, int32_t fallback, int32_t* value) = 0;
  virtual HRESULT GetStringProperty(std::wstring_view name, std::wstring_view fallback, std::wstring* value) = 0;
};

/// What every kind of request has.
struct IRZServerSolverParams : virtual IUnknown {
  static constexpr Iid<IRZServerSolverParams> kIid{};

  /// Null for that of the network.
  virtual HRESULT get_OutputSpatialReference(Ref<SpatialReference>* reference) = 0;
};

/// The members of a request that only the server sets.
struct IRZServerSolverParamsImpl : virtual IUnknown {
  static constexpr Iid<IRZServerSolverParamsImpl> kIid{};

  /// The request's "checksum": that of the answer before it; empty when there is none.
  virtual HRESULT get_Checksum(std::wstring* checksum) = 0;
};

/// Which parts of a route solve the answer holds.
struct IRZServerRouteParams : virtual IUnknown {
  static constexpr Iid<IRZServerRouteParams> kIid{};

  virtual HRESULT get_ReturnRouteGeometries(bool* value) = 0;
  virtual HRESULT get_ReturnRoutes(bool* value) = 0;
  virtual HRESULT get_ReturnStops(bool* value) = 0;
  virtual HRESULT get_ReturnBarriers(bool* value) = 0;
  virtual HRESULT get_ReturnPolylineBarriers(bool* value) = 0;
  virtual HRESULT get_ReturnPolygonBarriers(bool* value) = 0;
  virtual HRESULT get_ReturnTraversedEdges(bool* value) = 0;
  virtual HRESULT get_ReturnTraversedJunctions(bool* value) = 0;
  virtual HRESULT get_ReturnTraversedTurns(bool* value) = 0;
};

/// Which parts of a closest-facility solve the answer holds.
struct IRZServerClosestFacilityParams : virtual IUnknown {
  static constexpr Iid<IRZServerClosestFacilityParams> kIid{"{B54ED486-F9F7-4109-BB9D-472FECA27711}"};

  virtual HRESULT get_ReturnCFRouteGeometries(bool* value) = 0;
  virtual HRESULT get_ReturnCFRoutes(bool* value) = 0;
  virtual HRESULT get_ReturnFacilities(bool* value) = 0;
  virtual HRESULT get_ReturnIncidents(bool* value) = 0;
  virtual HRESULT get_ReturnBarriers(bool* value) = 0;
  virtual HRESULT get_ReturnPolylineBarriers(bool* value) = 0;
  virtual HRESULT get_ReturnPolygonBarriers(bool* value) = 0;
  virtual HRESULT get_ReturnTraversedEdges(bool* value) = 0;
  virtual HRESULT get_ReturnTraversedJunctions(bool* value) = 0;
  virtual HRESULT get_ReturnTraversedTurns(bool* value) = 0;
};

/// Which parts of a service-area solve the answer holds.
struct IRZServerServiceAreaParams : virtual IUnknown {
  static constexpr Iid<IRZServerServiceAreaParams> kIid{"{D4C6E2FF-D49A-419F-9A50-F3255391064D}"};

  virtual HRESULT get_ReturnSALineGeometries(bool* value) = 0;
  virtual HRESULT get_ReturnSALines(bool* value) = 0;
  virtual HRESULT get_ReturnSAPolygonGeometries(bool* value) = 0;
  virtual HRESULT get_ReturnSAPolygons(bool* value) = 0;
  virtual HRESULT get_ReturnFacilities(bool* value) = 0;
  virtual HRESULT get_ReturnBarriers(bool* value) = 0;
  virtual HRESULT get_ReturnPolylineBarriers(bool* value) = 0;
  virtual HRESULT get_ReturnPolygonBarriers(bool* value) = 0;
};

/// Which parts of an OD cost-matrix solve the answer holds.
struct IRZServerODCostMatrixParams : virtual IUnknown {
  static constexpr Iid<IRZServerODCostMatrixParams> kIid{"{C3DD5248-7A80-4548-A054-5D8859F9AD50}"};

  virtual HRESULT get_ReturnODLines(bool* value) = 0;
  virtual HRESULT get_ReturnOrigins(bool* value) = 0;
  virtual HRESULT get_ReturnDestinations(bool* value) = 0;
  virtual HRESULT get_ReturnODMatrix(bool* value) = 0;
  virtual HRESULT get_ReturnBarriers(bool* value) = 0;
  virtual HRESULT get_ReturnPolylineBarriers(bool* value) = 0;
  virtual HRESULT get_ReturnPolygonBarriers(bool* value) = 0;
};

}  // namespace kovu
