#pragma once

#include "travexor/interfaces/scripting/analysis_objects.h"

// The scripting objects of the two fleet analyses: vehicle routing and last-mile delivery.

namespace kovu {

/// An analysis whose inputs come in more than one schema.
struct IGPRZVersionedSolver : virtual IUnknown {
  static constexpr Iid<IGPRZVersionedSolver> kIid{"{ABA607ED-C1B2-4083-B961-F58C72614636}"};

  /// Initialize, after choosing schema 1 or 2 of the inputs and outputs.
  virtual HRESULT InitializeWithVersion(IUnknown* source, PropertySet* environment, int32_t version) = 0;
};

// Vehicle routing. Schema 1 numbers the inputs from 0 and speaks the service's outputs; schema 2 numbers them from 100
// and answers the analysis classes themselves.

enum class VehicleRoutingInput : int32_t {
  kOrders = 0,
  kDepots = 1,
  kRoutes = 2,
  kBreaks = 3,
  kRouteZones = 4,
  kRouteRenewals = 5,
  kOrderPairs = 6,
  kBarriers = 7,
  kPolylineBarriers = 8,
  kPolygonBarriers = 9,
  kOrderSpecialties = 110,
  kRouteSpecialties = 111,
};
/// What schema 2 adds to the code of an input class that schema 1 has.
inline constexpr int32_t kVehicleRoutingSchema2Offset = 100;

enum class VehicleRoutingOutput : int32_t {
  kUnassignedStops = 0,
  kStops = 1,
  kRoutes = 2,
  kDirections = 3,
  kOrders = 100,
  kDepots = 101,
  kDepotVisits = 102,
  kBreaks = 103,
  kRouteClass = 104,
  kDirectionPoints = 105,
  kDirectionLines = 106,
};

struct IGPRZVehicleRoutingProblemSolver : virtual IGPRZAnalysisInputs {
  static constexpr Iid<IGPRZVehicleRoutingProblemSolver> kIid{"{A2F7060C-4A9B-4756-B04F-08D3B5973AF6}"};

  /// An OLE date, a weekday code below 8, or empty for none.
  virtual HRESULT get_DefaultDate(Variant* date) = 0;
  virtual HRESULT put_DefaultDate(const Variant& date) = 0;
  /// 0 low, 1 medium, 2 high.
  virtual HRESULT get_ExcessTransitFactor(int32_t* code) = 0;
  virtual HRESULT put_ExcessTransitFactor(int32_t code) = 0;
  virtual HRESULT put_PathCosts(IGPRZPathCosts* costs) = 0;
  virtual HRESULT get_PopulateStopShapes(bool* populate) = 0;
  virtual HRESULT put_PopulateStopShapes(bool populate) = 0;
  /// 0 none, 1 straight lines, 2 true shapes, 3 true shapes with measures.
  virtual HRESULT get_RouteShapeType(int32_t* shape) = 0;
  virtual HRESULT put_RouteShapeType(int32_t shape) = 0;
  virtual HRESULT get_SpatiallyClusterRoutes(bool* cluster) = 0;
  virtual HRESULT put_SpatiallyClusterRoutes(bool cluster) = 0;
  /// 0 low, 1 medium, 2 high.
  virtual HRESULT get_TimeWindowFactor(int32_t* code) = 0;
  virtual HRESULT put_TimeWindowFactor(int32_t code) = 0;
  /// 0 local time at the locations, 1 UTC.
  virtual HRESULT get_TimeZoneForTimeFields(int32_t* zone) = 0;
  virtual HRESULT put_TimeZoneForTimeFields(int32_t zone) = 0;
};

struct IGPRZVehicleRoutingProblemSolverResult : virtual IGPRZResultOutputs, virtual IGPRZRouteDataResult {
  static constexpr Iid<IGPRZVehicleRoutingProblemSolverResult> kIid{"{A4F0264A-FFF1-41E2-8618-095088EA5153}"};

  virtual HRESULT get_PathCosts(Ref<IGPRZPathCosts>* costs) = 0;
};

}  // namespace kovu

namespace kovu {

// Last-mile delivery: one schema, the analysis classes themselves.

enum class LastMileDeliveryInput : int32_t {
  kOrders = 200,
  kDepots = 201,
  kRoutes = 202,
  kOrderSpecialties = 203,
  kRouteSpecialties = 204,
  kZones = 205,
  kBarriers = 206,
  kPolylineBarriers = 207,
  kPolygonBarriers = 208,
};

enum class LastMileDeliveryOutput : int32_t {
  kOrders = 250,
  kDepots = 251,
  kDepotVisits = 252,
  kRoutes = 253,
  kDirectionPoints = 254,
  kDirectionLines = 255,
};

struct IGPRZLastMileDeliverySolver : virtual IGPRZAnalysisInputs {
  static constexpr Iid<IGPRZLastMileDeliverySolver> kIid{"{AEDA0B5D-6BD8-43A9-90BF-8ABF93922186}"};

  /// Each of these three is null when it is not set.
  virtual HRESULT get_EarliestRouteStartDate(Variant* date) = 0;
  virtual HRESULT put_EarliestRouteStartDate(const Variant& date) = 0;
  virtual HRESULT get_EarliestRouteStartTime(Variant* time) = 0;
  virtual HRESULT put_EarliestRouteStartTime(const Variant& time) = 0;
  virtual HRESULT put_PathCosts(IGPRZPathCosts* costs) = 0;
  /// 0 none, 1 straight lines, 3 true shapes with measures; 2 is refused.
  virtual HRESULT get_RouteShapeType(int32_t* shape) = 0;
  virtual HRESULT put_RouteShapeType(int32_t shape) = 0;
  virtual HRESULT get_MaxRouteTotalTime(Variant* time) = 0;
  virtual HRESULT put_MaxRouteTotalTime(const Variant& time) = 0;
  virtual HRESULT get_SequenceGap(int32_t* gap) = 0;
  virtual HRESULT put_SequenceGap(int32_t gap) = 0;
  /// 0 local time at the locations, 1 UTC.
  virtual HRESULT get_TimeZoneForTimeFields(int32_t* zone) = 0;
  virtual HRESULT put_TimeZoneForTimeFields(int32_t zone) = 0;
};

struct IGPRZLastMileDeliverySolverResult : virtual IGPRZResultOutputs, virtual IGPRZRouteDataResult {
  static constexpr Iid<IGPRZLastMileDeliverySolverResult> kIid{"{A722E167-5796-4F29-9D63-E7448E8FE904}"};

  virtual HRESULT get_PathCosts(Ref<IGPRZPathCosts>* costs) = 0;
};

}  // namespace kovu
