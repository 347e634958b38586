#pragma once

#include "travexor/interfaces/scripting/solver_object.h"

// The input classes and outputs that every analysis's solver and result objects share, and each analysis's own
// properties. Input classes and outputs are reached by small codes that each analysis numbers for itself.

namespace kovu {

class DoubleArray;
class TrackCancel;
struct IGPRZPathCosts;
struct IRZClassFieldMap;

/// How the rows of one input class are filled, read and solved. Each analysis's interface adds its properties.
struct IGPRZAnalysisInputs : virtual IUnknown {
  static constexpr Iid<IGPRZAnalysisInputs> kIid{"{F53EF3FD-D97E-44FB-AACA-357E07677BA7}"};

  virtual HRESULT AddFields(int32_t input_class, const std::vector<InputFieldDescription>& fields) = 0;
  virtual HRESULT get_Count(int32_t input_class, int32_t* count) = 0;
  /// The mappings that load `input` into the class; without location fields they leave locating to the load.
  virtual HRESULT FieldMappings(int32_t input_class, bool use_location_fields, Table* input,
                                Ref<IRZClassFieldMap>* mappings) = 0;
  virtual HRESULT get_FieldMappingNames(int32_t input_class, bool use_location_fields, Ref<StringArray>* names) = 0;
  /// The default of one of those fields, as mappings hold it, which a load gives the field where the mappings say
  /// nothing of it. S_FALSE and an empty value for a name that is no such field.
  virtual HRESULT get_FieldDefaultValue(int32_t input_class, std::wstring_view field, Variant* value) = 0;
  virtual HRESULT InsertCursor(int32_t input_class, StringArray* field_names, bool append,
                               Ref<IGPRZSolverInsertCursor>* cursor) = 0;
  /// Copies and locates the rows of `input`; `mappings` may be null. Fails when `input` holds more than `row_limit`.
  virtual HRESULT Load(int32_t input_class, Table* input, IRZClassFieldMap* mappings, bool append,
                       int32_t row_limit) = 0;
  /// A null `sources`, kNoToleranceSet, Units::kUnknown and `allow_auto_relocate` restore the object's own settings.
  virtual HRESULT SetLocateSettingsOverrides(int32_t input_class, gp::ValueTable* sources, bool allow_auto_relocate,
                                             double tolerance, Units tolerance_units) = 0;
  /// A new result, also when the analysis failed: its SolveSucceeded tells.
  virtual HRESULT Solve(Ref<IGPRZSolverResult>* result) = 0;
  /// The later solves and loads stop, as cancelled, once `track_cancel` says so; null for those that run to their
  /// end. A load so stopped keeps none of its rows.
  virtual HRESULT putref_TrackCancel(TrackCancel* track_cancel) = 0;
};

/// The outputs of a result: row counts, extents, fields, rows and copies of them.
struct IGPRZResultOutputs : virtual IUnknown {
  static constexpr Iid<IGPRZResultOutputs> kIid{"{6CBDA425-859E-4FF8-A4E0-4DF6DD948CC4}"};

  /// All outputs together, for get_Extent only.
  static constexpr int32_t kAllOutputs = -1;

  virtual HRESULT get_Count(int32_t output, int32_t* count) = 0;
  /// A feature class or a table at `path`, in the environment's "outputCoordinateSystem" or the network's.
  virtual HRESULT Export(int32_t output, std::wstring_view path) = 0;
  virtual HRESULT get_Extent(int32_t output, Envelope* extent) = 0;
  /// Geometry fields left out.
  virtual HRESULT get_FieldNames(int32_t output, Ref<StringArray>* names) = 0;
  /// `field_names` null for all; `where` may be empty.
  virtual HRESULT SearchCursor(int32_t output, StringArray* field_names, std::wstring_view where,
                               Ref<IGPRZSolverResultSearchCursor>* cursor) = 0;
};

/// The route data of a result: its routes, stops and directions as one archive that others can open.
struct IGPRZRouteDataResult : virtual IUnknown {
  static constexpr Iid<IGPRZRouteDataResult> kIid{"{B1F1F1B8-4B00-422C-A9F5-8FA98BF93D6A}"};

  virtual HRESULT SaveRouteData(std::wstring_view path) = 0;
};

// Route

enum class RouteInput : int32_t { kStops = 0, kBarriers = 1, kPolylineBarriers = 2, kPolygonBarriers = 3 };
/// The traversal outputs hold the edges, junctions and turns that the routes pass, when the solver asked for them.
enum class RouteOutput : int32_t {
  kStops = 0,
  kRoutes = 1,
  kRouteEdges = 2,
  kDirectionPoints = 3,
  kDirectionLines = 4,
  kDirections = 5,
  kRouteJunctions = 6,
  kRouteTurns = 7,
};

struct IGPRZRouteSolver : virtual IGPRZAnalysisInputs {
  static constexpr Iid<IGPRZRouteSolver> kIid{"{3A3BBE95-BA3B-4E55-8ECA-294DB34B7476}"};

  virtual HRESULT get_FindBestSequence(bool* find) = 0;
  virtual HRESULT put_FindBestSequence(bool find) = 0;
  virtual HRESULT get_PreserveFirstStop(bool* preserve) = 0;
  virtual HRESULT put_PreserveFirstStop(bool preserve) = 0;
  virtual HRESULT get_PreserveLastStop(bool* preserve) = 0;
  virtual HRESULT put_PreserveLastStop(bool preserve) = 0;
  virtual HRESULT get_ReturnRouteEdges(bool* value) = 0;
  virtual HRESULT put_ReturnRouteEdges(bool value) = 0;
  virtual HRESULT get_ReturnRouteJunctions(bool* value) = 0;
  virtual HRESULT put_ReturnRouteJunctions(bool value) = 0;
  virtual HRESULT get_ReturnRouteTurns(bool* value) = 0;
  virtual HRESULT put_ReturnRouteTurns(bool value) = 0;
  /// Each route comes back to its first stop.
  virtual HRESULT get_ReturnToStart(bool* value) = 0;
  virtual HRESULT put_ReturnToStart(bool value) = 0;
  /// 0 none, 1 straight lines, 2 true shape, 3 true shape with measures.
  virtual HRESULT get_RouteShapeType(int32_t* shape) = 0;
  virtual HRESULT put_RouteShapeType(int32_t shape) = 0;
  /// 0 the time fields of the inputs are local time, 1 UTC.
  virtual HRESULT get_TimeZoneForTimeFields(int32_t* zone) = 0;
  virtual HRESULT put_TimeZoneForTimeFields(int32_t zone) = 0;
  /// Routes take no path costs: this checks them against the network and refuses them.
  virtual HRESULT put_PathCosts(IGPRZPathCosts* costs) = 0;
};

struct IGPRZRouteSolverResult : virtual IGPRZResultOutputs, virtual IGPRZRouteDataResult {
  static constexpr Iid<IGPRZRouteSolverResult> kIid{"{C9BC3C00-69A2-4D23-A3AE-787CB88DEE08}"};
};

// Closest facility

enum class ClosestFacilityInput : int32_t {
  kFacilities = 0,
  kIncidents = 1,
  kBarriers = 2,
  kPolylineBarriers = 3,
  kPolygonBarriers = 4,
};
enum class ClosestFacilityOutput : int32_t {
  kIncidents = 0,
  kFacilities = 1,
  kRoutes = 2,
  kClosestFacilities = 3,  ///< The facilities that some route reaches.
  kDirectionPoints = 4,
  kDirectionLines = 5,
  kDirections = 6,
};

struct IGPRZClosestFacilitySolver : virtual IGPRZAnalysisInputs {
  static constexpr Iid<IGPRZClosestFacilitySolver> kIid{"{E84DD856-A908-4D39-B81F-8C7B0DF9E891}"};

  /// Empty for none; in the script's units of the impedance.
  virtual HRESULT get_DefaultCutoff(Variant* cutoff) = 0;
  virtual HRESULT put_DefaultCutoff(const Variant& cutoff) = 0;
  virtual HRESULT get_NumberOfFacilitiesToFind(int32_t* count) = 0;
  virtual HRESULT put_NumberOfFacilitiesToFind(int32_t count) = 0;
  /// 0 none, 1 straight lines, 2 true shape, 3 true shape with measures.
  virtual HRESULT get_RouteShapeType(int32_t* shape) = 0;
  virtual HRESULT put_RouteShapeType(int32_t shape) = 0;
  /// 0 the time of day is when the routes start, 1 when they end.
  virtual HRESULT get_TimeOfDayUsage(int32_t* usage) = 0;
  virtual HRESULT put_TimeOfDayUsage(int32_t usage) = 0;
  /// 0 from the facilities, 1 to them.
  virtual HRESULT get_TravelDirection(int32_t* direction) = 0;
  virtual HRESULT put_TravelDirection(int32_t direction) = 0;
};

struct IGPRZClosestFacilitySolverResult : virtual IGPRZResultOutputs, virtual IGPRZRouteDataResult {
  static constexpr Iid<IGPRZClosestFacilitySolverResult> kIid{"{1C0BEE7E-9718-4C6B-A0BC-EFB1E4A88F8D}"};
};

// Location-allocation

enum class LocationAllocationInput : int32_t {
  kFacilities = 0,
  kDemandPoints = 1,
  kBarriers = 2,
  kPolylineBarriers = 3,
  kPolygonBarriers = 4,
};
enum class LocationAllocationOutput : int32_t { kFacilities = 0, kDemandPoints = 1, kLines = 2 };

struct IGPRZLocationAllocationSolver : virtual IGPRZAnalysisInputs {
  static constexpr Iid<IGPRZLocationAllocationSolver> kIid{"{174E48E4-E70E-4EC9-9814-DF8F3026DB2C}"};

  virtual HRESULT get_MeasurementTransformationFactor(double* factor) = 0;
  virtual HRESULT put_MeasurementTransformationFactor(double factor) = 0;
  /// 0 linear, 1 power, 2 exponential.
  virtual HRESULT get_MeasurementTransformationModel(int32_t* model) = 0;
  virtual HRESULT put_MeasurementTransformationModel(int32_t model) = 0;
  virtual HRESULT get_DefaultCapacity(double* capacity) = 0;
  virtual HRESULT put_DefaultCapacity(double capacity) = 0;
  /// Empty for none; in the script's units of the impedance.
  virtual HRESULT get_DefaultMeasurementCutoff(Variant* cutoff) = 0;
  virtual HRESULT put_DefaultMeasurementCutoff(const Variant& cutoff) = 0;
  virtual HRESULT get_NumberOfFacilitiesToFind(int32_t* count) = 0;
  virtual HRESULT put_NumberOfFacilitiesToFind(int32_t count) = 0;
  /// 0 no lines, 1 straight lines.
  virtual HRESULT get_AllocationLineShape(int32_t* shape) = 0;
  virtual HRESULT put_AllocationLineShape(int32_t shape) = 0;
  /// By the services' words: 0 maximize attendance, 1 maximize capacitated coverage, 2 maximize coverage, 3 maximize
  /// market share, 4 minimize facilities, 5 minimize impedance, 6 target market share.
  virtual HRESULT get_ProblemType(int32_t* type) = 0;
  virtual HRESULT put_ProblemType(int32_t type) = 0;
  /// In percent.
  virtual HRESULT get_TargetMarketShare(double* share) = 0;
  virtual HRESULT put_TargetMarketShare(double share) = 0;
  /// 0 from the facilities to the demand, 1 from the demand to the facilities.
  virtual HRESULT get_TravelDirection(int32_t* direction) = 0;
  virtual HRESULT put_TravelDirection(int32_t direction) = 0;
};

struct IGPRZLocationAllocationSolverResult : virtual IGPRZResultOutputs {
  static constexpr Iid<IGPRZLocationAllocationSolverResult> kIid{"{0D615E9F-985B-4560-9E08-1A87AEC38161}"};
};

// Service area

enum class ServiceAreaInput : int32_t { kFacilities = 0, kBarriers = 1, kPolylineBarriers = 2, kPolygonBarriers = 3 };
enum class ServiceAreaOutput : int32_t { kFacilities = 0, kLines = 1, kPolygons = 2 };

struct IGPRZServiceAreaSolver : virtual IGPRZAnalysisInputs {
  static constexpr Iid<IGPRZServiceAreaSolver> kIid{"{F00242CE-D0D1-4597-9AB1-A38EEFD6458B}"};

  /// In the script's units of the impedance. The object keeps the array it is given, not a copy.
  virtual HRESULT get_BreakValues(Ref<DoubleArray>* breaks) = 0;
  virtual HRESULT put_BreakValues(DoubleArray* breaks) = 0;
  virtual HRESULT get_ExcludeSourcesFromPolygons(Ref<StringArray>* sources) = 0;
  virtual HRESULT put_ExcludeSourcesFromPolygons(StringArray* sources) = 0;
  /// 0 not overlapping, 1 overlapping, 2 merged by break value.
  virtual HRESULT get_PolygonsForMultipleFacilities(int32_t* code) = 0;
  virtual HRESULT put_PolygonsForMultipleFacilities(int32_t code) = 0;
  /// 0 disks, 1 rings.
  virtual HRESULT get_PolygonOverlapType(int32_t* code) = 0;
  virtual HRESULT put_PolygonOverlapType(int32_t code) = 0;
  /// 0 lines, 1 polygons, 2 polygons and lines.
  virtual HRESULT get_OutputType(int32_t* code) = 0;
  virtual HRESULT put_OutputType(int32_t code) = 0;
  /// 0 leaves the outer polygons untrimmed.
  virtual HRESULT get_PolygonTrimDistance(double* distance) = 0;
  virtual HRESULT put_PolygonTrimDistance(double distance) = 0;
  virtual HRESULT get_PolygonTrimDistanceUnits(Units* units) = 0;
  virtual HRESULT put_PolygonTrimDistanceUnits(Units units) = 0;
  /// 0 generalized, 1 standard, 2 high.
  virtual HRESULT get_PolygonDetail(int32_t* code) = 0;
  virtual HRESULT put_PolygonDetail(int32_t code) = 0;
  /// 0 away from the facilities, 1 towards them.
  virtual HRESULT get_TravelDirection(int32_t* direction) = 0;
  virtual HRESULT put_TravelDirection(int32_t direction) = 0;
};

struct IGPRZServiceAreaSolverResult : virtual IGPRZResultOutputs {
  static constexpr Iid<IGPRZServiceAreaSolverResult> kIid{"{F27FE73E-4543-4823-96C5-DDD520F5B802}"};
};

}  // namespace kovu
