#pragma once

#include "travexor/interfaces/solver.h"

// The settings of each kind of solver. The interface that a solver answers tells its kind.

namespace kovu {

class DoubleArray;

struct IRZRouteSolver : virtual IUnknown {
  static constexpr Iid<IRZRouteSolver> kIid{"{584E3DC7-2ABB-4C52-A83F-28F2BE0B8A68}"};

  virtual HRESULT get_FindBestSequence(bool* find) = 0;
  virtual HRESULT put_FindBestSequence(bool find) = 0;
  virtual HRESULT get_PreserveFirstStop(bool* preserve) = 0;
  virtual HRESULT put_PreserveFirstStop(bool preserve) = 0;
  virtual HRESULT get_PreserveLastStop(bool* preserve) = 0;
  virtual HRESULT put_PreserveLastStop(bool preserve) = 0;
  virtual HRESULT get_UseTimeWindows(bool* use) = 0;
  virtual HRESULT put_UseTimeWindows(bool use) = 0;
  virtual HRESULT get_CreateTraversalResult(bool* create) = 0;
  virtual HRESULT put_CreateTraversalResult(bool create) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
  virtual HRESULT get_UseStartTime(bool* use) = 0;
  virtual HRESULT put_UseStartTime(bool use) = 0;
  /// The time of day of IRZTimeAwareSolverSettings.
  virtual HRESULT get_StartTime(double* time) = 0;
  virtual HRESULT put_StartTime(double time) = 0;
};

/// What the solvers that own a route solver need of it.
struct IRZRouteSolverImpl : virtual IUnknown {
  static constexpr Iid<IRZRouteSolverImpl> kIid{};

  /// Routes may have a start time of their own, and a number that means something to the caller. Neither is saved.
  virtual HRESULT ClearRouteStartTimes() = 0;
  virtual HRESULT AddRouteStartTime(std::wstring_view route, double start_time, int32_t value) = 0;
  /// For a route that was not added: the solver's start time, and -1.
  virtual HRESULT GetRouteStartTime(std::wstring_view route, double* start_time) = 0;
  virtual HRESULT GetRouteValue(std::wstring_view route, int32_t* value) = 0;
  virtual HRESULT put_RouteNamesCaseSensitive(bool case_sensitive) = 0;
  /// See IRZSolverDefinitionImpl::ComposeTimeOfDay.
  virtual HRESULT SetStartTimeParts(int32_t weekday, double date, double fraction) = 0;
  virtual HRESULT GetStartTimeParts(int32_t* weekday, double* date, double* fraction) = 0;
  virtual HRESULT RunRouteIndexCheck() = 0;
  virtual HRESULT put_AllowRouteIndex(bool allow) = 0;
};

struct IRZClosestFacilitySolver : virtual IUnknown {
  static constexpr Iid<IRZClosestFacilitySolver> kIid{"{FEE6B9ED-1A0D-4D30-868D-B24F6CFC8FEB}"};

  virtual HRESULT get_DefaultTargetFacilityCount(int32_t* count) = 0;
  virtual HRESULT put_DefaultTargetFacilityCount(int32_t count) = 0;
  /// Null for none.
  virtual HRESULT get_DefaultCutoff(Variant* cutoff) = 0;
  virtual HRESULT put_DefaultCutoff(const Variant& cutoff) = 0;
  virtual HRESULT get_TravelDirection(TravelDirection* direction) = 0;
  virtual HRESULT put_TravelDirection(TravelDirection direction) = 0;
  virtual HRESULT get_CreateTraversalResult(bool* create) = 0;
  virtual HRESULT put_CreateTraversalResult(bool create) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
};

struct IRZODCostMatrixSolver : virtual IUnknown {
  static constexpr Iid<IRZODCostMatrixSolver> kIid{"{652A9B5B-1B75-4501-99FB-BC6452A092F7}"};

  /// Each is null for no limit.
  virtual HRESULT get_DefaultTargetDestinationCount(Variant* count) = 0;
  virtual HRESULT put_DefaultTargetDestinationCount(const Variant& count) = 0;
  virtual HRESULT get_DefaultCutoff(Variant* cutoff) = 0;
  virtual HRESULT put_DefaultCutoff(const Variant& cutoff) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
  virtual HRESULT get_MatrixResultType(ODCostMatrixType* type) = 0;
  virtual HRESULT put_MatrixResultType(ODCostMatrixType type) = 0;
  virtual HRESULT get_PopulateODLines(bool* populate) = 0;
  virtual HRESULT put_PopulateODLines(bool populate) = 0;
};

/// What the solvers that own a cost-matrix solver need of it.
struct IRZODCostMatrixSolverImpl : virtual IUnknown {
  static constexpr Iid<IRZODCostMatrixSolverImpl> kIid{};

  /// Checks and loads the inputs, which the next solve then takes as they are.
  virtual HRESULT PrepareODInputs(IRZContext* context, Messages* messages, TrackCancel* cancel, bool* partial) = 0;
  /// Of a prepared origin, by its object ID.
  virtual HRESULT GetOriginElementType(int32_t origin, ElementType* type) = 0;
  virtual HRESULT GetOriginTimeZone(int32_t origin, int32_t* zone) = 0;
  virtual HRESULT RunRouteIndexCheck() = 0;
  virtual HRESULT put_AllowRouteIndex(bool allow) = 0;
  virtual HRESULT put_SplitCount(int32_t count) = 0;
};

struct IRZServiceAreaSolver : virtual IUnknown {
  static constexpr Iid<IRZServiceAreaSolver> kIid{"{D1D76F73-4F59-472B-B72E-A92A90C621EA}"};

  virtual HRESULT get_TravelDirection(TravelDirection* direction) = 0;
  virtual HRESULT put_TravelDirection(TravelDirection direction) = 0;
  virtual HRESULT get_DefaultBreaks(Ref<DoubleArray>* breaks) = 0;
  virtual HRESULT put_DefaultBreaks(DoubleArray* breaks) = 0;
  virtual HRESULT get_OutputPolygons(OutputPolygonType* polygons) = 0;
  virtual HRESULT put_OutputPolygons(OutputPolygonType polygons) = 0;
  virtual HRESULT get_SplitPolygonsAtBreaks(bool* split) = 0;
  virtual HRESULT put_SplitPolygonsAtBreaks(bool split) = 0;
  virtual HRESULT get_MergeSimilarPolygonRanges(bool* merge) = 0;
  virtual HRESULT put_MergeSimilarPolygonRanges(bool merge) = 0;
  virtual HRESULT get_OverlapPolygons(bool* overlap) = 0;
  virtual HRESULT put_OverlapPolygons(bool overlap) = 0;
  virtual HRESULT get_ExcludeSourcesFromPolygons(Ref<StringArray>* sources) = 0;
  virtual HRESULT put_ExcludeSourcesFromPolygons(StringArray* sources) = 0;
  virtual HRESULT get_TrimOuterPolygon(bool* trim) = 0;
  virtual HRESULT put_TrimOuterPolygon(bool trim) = 0;
  virtual HRESULT get_TrimPolygonDistance(double* distance) = 0;
  virtual HRESULT put_TrimPolygonDistance(double distance) = 0;
  virtual HRESULT get_TrimPolygonDistanceUnits(Units* units) = 0;
  virtual HRESULT put_TrimPolygonDistanceUnits(Units units) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
  virtual HRESULT get_OverlapLines(bool* overlap) = 0;
  virtual HRESULT put_OverlapLines(bool overlap) = 0;
  virtual HRESULT get_SplitLinesAtBreaks(bool* split) = 0;
  virtual HRESULT put_SplitLinesAtBreaks(bool split) = 0;
  virtual HRESULT get_IncludeSourceInformationOnLines(bool* include) = 0;
  virtual HRESULT put_IncludeSourceInformationOnLines(bool include) = 0;
  virtual HRESULT get_CreateTraversalResult(bool* create) = 0;
  virtual HRESULT put_CreateTraversalResult(bool create) = 0;
};

struct IRZLocationAllocationSolver : virtual IUnknown {
  static constexpr Iid<IRZLocationAllocationSolver> kIid{"{51B22EED-7A65-4037-B2B9-8BCFE354E4C5}"};

  virtual HRESULT get_TravelDirection(TravelDirection* direction) = 0;
  virtual HRESULT put_TravelDirection(TravelDirection direction) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
  virtual HRESULT get_ProblemType(LocationAllocationProblemType* type) = 0;
  virtual HRESULT put_ProblemType(LocationAllocationProblemType type) = 0;
  virtual HRESULT get_NumberFacilitiesToLocate(int32_t* count) = 0;
  virtual HRESULT put_NumberFacilitiesToLocate(int32_t count) = 0;
  virtual HRESULT get_DefaultCutoff(Variant* cutoff) = 0;
  virtual HRESULT put_DefaultCutoff(const Variant& cutoff) = 0;
  virtual HRESULT get_ImpedanceTransformation(ImpedanceTransformation* transformation) = 0;
  virtual HRESULT put_ImpedanceTransformation(ImpedanceTransformation transformation) = 0;
  virtual HRESULT get_TransformationParameter(double* parameter) = 0;
  virtual HRESULT put_TransformationParameter(double parameter) = 0;
  virtual HRESULT get_TargetMarketSharePercentage(double* percentage) = 0;
  virtual HRESULT put_TargetMarketSharePercentage(double percentage) = 0;
  virtual HRESULT get_DefaultCapacity(double* capacity) = 0;
  virtual HRESULT put_DefaultCapacity(double capacity) = 0;
};

struct IRZVRPSolver : virtual IUnknown {
  static constexpr Iid<IRZVRPSolver> kIid{"{1AE9AA35-D121-4523-AED1-7D25DCABC3FC}"};

  virtual HRESULT get_InternalODCostMatrixType(ODCostMatrixType* type) = 0;
  virtual HRESULT put_InternalODCostMatrixType(ODCostMatrixType type) = 0;
  virtual HRESULT get_GenerateInternalRouteContext(bool* generate) = 0;
  virtual HRESULT put_GenerateInternalRouteContext(bool generate) = 0;
  virtual HRESULT get_TimeFieldUnits(Units* units) = 0;
  virtual HRESULT put_TimeFieldUnits(Units units) = 0;
  virtual HRESULT get_DistanceFieldUnits(Units* units) = 0;
  virtual HRESULT put_DistanceFieldUnits(Units units) = 0;
  /// A whole date, or a weekday code from 0 to 7.
  virtual HRESULT get_DefaultDate(double* date) = 0;
  virtual HRESULT put_DefaultDate(double date) = 0;
  virtual HRESULT get_TimeWindowViolationPenaltyFactor(double* factor) = 0;
  virtual HRESULT put_TimeWindowViolationPenaltyFactor(double factor) = 0;
  virtual HRESULT get_ExcessTransitTimePenaltyFactor(double* factor) = 0;
  virtual HRESULT put_ExcessTransitTimePenaltyFactor(double factor) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
  virtual HRESULT get_SpatiallyClusterOrders(bool* cluster) = 0;
  virtual HRESULT put_SpatiallyClusterOrders(bool cluster) = 0;
};

struct IRZLastMileDeliverySolver : virtual IUnknown {
  static constexpr Iid<IRZLastMileDeliverySolver> kIid{"{A0E3D13A-339B-463B-AE39-258DA5B64842}"};

  virtual HRESULT get_TimeUnits(Units* units) = 0;
  virtual HRESULT put_TimeUnits(Units units) = 0;
  virtual HRESULT get_DistanceUnits(Units* units) = 0;
  virtual HRESULT put_DistanceUnits(Units units) = 0;
  /// Each of these three is null when it is not set.
  virtual HRESULT get_EarliestRouteStartDate(Variant* date) = 0;
  virtual HRESULT put_EarliestRouteStartDate(const Variant& date) = 0;
  virtual HRESULT get_EarliestRouteStartTime(Variant* time) = 0;
  virtual HRESULT put_EarliestRouteStartTime(const Variant& time) = 0;
  virtual HRESULT get_MaxRouteTotalTime(Variant* time) = 0;
  virtual HRESULT put_MaxRouteTotalTime(const Variant& time) = 0;
  virtual HRESULT get_SequenceGap(int32_t* gap) = 0;
  virtual HRESULT put_SequenceGap(int32_t gap) = 0;
  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
  virtual HRESULT put_OutputLines(OutputLineType lines) = 0;
};

/// How a kind of solver lays out its routes, for the code that reads the routes of any kind.
enum class RouteFamily : int32_t {
  kNone = 0,              ///< It makes no routes.
  kStopSequence = 1,      ///< Each route visits rows of "Stops" in turn, and is a row of "Routes".
  kFacilityIncident = 2,  ///< Each route joins a facility and an incident, and is a row of "CFRoutes".
  kFleet = 3,             ///< Vehicles leave "Depots" and serve orders; the stops lie in an internal route context.
};

/// What a solver says of its own kind, so that code which serves every kind asks instead of probing for interfaces.
struct IRZSolverKind : virtual IUnknown {
  static constexpr Iid<IRZSolverKind> kIid{};

  virtual HRESULT get_Kind(SolverKind* kind) = 0;
  virtual HRESULT get_RouteFamily(RouteFamily* family) = 0;
  /// Makes the following solves keep the elements they traverse, for a kind that has the choice.
  virtual HRESULT KeepTraversalResult() = 0;
  /// 0 when a solve with the present settings keeps its traversal; otherwise the number of the tool message that
  /// says why it does not.
  virtual HRESULT get_NoTraversalReason(int32_t* message) = 0;
  /// Whether the times of a solve follow its impedance attribute, so that no other attribute can tell them.
  virtual HRESULT get_TimesFollowImpedance(bool* follow) = 0;
};

/// kNone for null, and for an object that is no solver.
inline RouteFamily RouteFamilyOf(const IUnknown* solver) {
  const auto kind = As<IRZSolverKind>(solver);
  return kind ? Get(kind, &IRZSolverKind::get_RouteFamily) : RouteFamily::kNone;
}

}  // namespace kovu
