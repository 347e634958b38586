#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/framework/units.h"

// What scripts see of every solver object and of every result that a solve hands back.

namespace kovu {

struct Envelope;
class Messages;
class PropertySet;
class SpatialReference;
class StringArray;
class Table;
class TravelMode;
struct IRZContext;
struct IGPRZCatalogPath;
struct IGPRZSolverInsertCursor;
struct IGPRZSolverResultSearchCursor;

namespace gp {
class ValueTable;
}

/// How many of a field's values a `Load` may read; negative counts are refused.
inline constexpr int32_t kNoRowLimit = INT32_MAX;
/// A search tolerance of a per-class override that leaves the solver object's own in force.
inline constexpr double kNoToleranceSet = 1.7976931348623157e308;

/// A field that a script adds to an input class.
struct InputFieldDescription {
  std::wstring name;
  int32_t type = 3;  ///< A field type code of the store: 1 integer, 3 double, 4 text, 5 date, ...
  std::wstring alias;
  int32_t length = 0;
  Variant default_value;
};

/// A solver object: a script initialises it on a network, sets its properties, fills its input classes and solves.
struct IGPRZSolver : virtual IUnknown {
  static constexpr Iid<IGPRZSolver> kIid{"{F73F767D-7040-4F60-BDDA-0FD0BB4CED70}"};

  virtual HRESULT get_AccumulateAttributeNames(Ref<StringArray>* names) = 0;
  /// Replaces the names of earlier calls.
  virtual HRESULT put_AccumulateAttributeNames(StringArray* names) = 0;
  virtual HRESULT put_AllowSaveLayerFile(bool allow) = 0;
  virtual HRESULT get_AllowSaveLayerFile(bool* allow) = 0;
  virtual HRESULT get_NetworkDataSource(Ref<IGPRZCatalogPath>* path) = 0;
  virtual HRESULT get_OverridesJson(std::wstring* json) = 0;
  virtual HRESULT put_OverridesJson(std::wstring_view json) = 0;
  /// S_FALSE with no value while the solve does not use a time of day. A time is an OLE date.
  virtual HRESULT get_TimeOfDay(Variant* time) = 0;
  /// An empty value stops using a time of day.
  virtual HRESULT put_TimeOfDay(const Variant& time) = 0;
  /// 0 local time at the locations, 1 UTC.
  virtual HRESULT get_TimeZoneForTimeOfDay(int32_t* zone) = 0;
  virtual HRESULT put_TimeZoneForTimeOfDay(int32_t zone) = 0;
  /// S_FALSE with null while there is none.
  virtual HRESULT get_TravelMode(Ref<TravelMode>* mode) = 0;
  virtual HRESULT putref_TravelMode(TravelMode* mode) = 0;
  /// A name of one of the network's travel modes, in any letter case, or a travel mode written as JSON.
  virtual HRESULT put_TravelModeName(std::wstring_view name) = 0;
  /// Seconds, minutes, hours or days, in which the script gives and reads times.
  virtual HRESULT get_TimeUnits(Units* units) = 0;
  virtual HRESULT put_TimeUnits(Units units) = 0;
  /// Feet, yards, miles, nautical miles, meters or kilometers, in which the script gives and reads distances.
  virtual HRESULT get_DistanceUnits(Units* units) = 0;
  virtual HRESULT put_DistanceUnits(Units units) = 0;
  virtual HRESULT put_IgnoreInvalidLocations(bool ignore) = 0;
  virtual HRESULT get_IgnoreInvalidLocations(bool* ignore) = 0;
  /// Binds the object to a network dataset, or to an analysis context. `environment` holds named settings such as
  /// "outputCoordinateSystem"; `connection` the properties of a routing service. Either may be null.
  virtual HRESULT Initialize(IUnknown* source, PropertySet* environment, PropertySet* connection) = 0;
  /// How far, in meters, the analysis can reach across its inputs.
  virtual HRESULT get_AnalysisExtentDistance(double* meters) = 0;
  virtual HRESULT get_SearchTolerance(double* tolerance) = 0;
  virtual HRESULT put_SearchTolerance(double tolerance) = 0;
  virtual HRESULT get_SearchToleranceUnits(Units* units) = 0;
  virtual HRESULT put_SearchToleranceUnits(Units units) = 0;
  virtual HRESULT get_SearchQuery(Ref<gp::ValueTable>* query) = 0;
  virtual HRESULT put_SearchQuery(gp::ValueTable* query) = 0;
  virtual HRESULT get_SearchSources(Ref<gp::ValueTable>* sources) = 0;
  virtual HRESULT put_SearchSources(gp::ValueTable* sources) = 0;
  virtual HRESULT put_AllowAutoRelocate(bool allow) = 0;
  virtual HRESULT get_AllowAutoRelocate(bool* allow) = 0;
  virtual HRESULT put_LocateSettingsJson(std::wstring_view json) = 0;
  virtual HRESULT get_LocateSettingsJson(std::wstring* json) = 0;
  /// The portal's key of the analysis's asynchronous service, and the name of its synchronous task.
  virtual HRESULT get_ServiceTaskNames(std::wstring* helper_name, std::wstring* task_name) = 0;
};

/// The settings of the analyses that make routes and can describe them turn by turn.
struct IGPRZRouteAndDirectionsSolver : virtual IUnknown {
  static constexpr Iid<IGPRZRouteAndDirectionsSolver> kIid{"{AC8B27AB-627E-447B-88C2-73F22B4E8C31}"};

  virtual HRESULT put_AllowSaveRouteData(bool allow) = 0;
  virtual HRESULT get_AllowSaveRouteData(bool* allow) = 0;
  /// A length unit; Units::kUnknown until set.
  virtual HRESULT get_DirectionsDistanceUnits(Units* units) = 0;
  virtual HRESULT put_DirectionsDistanceUnits(Units units) = 0;
  virtual HRESULT get_DirectionsLanguage(std::wstring* language) = 0;
  /// An empty text chooses the directions' default language.
  virtual HRESULT put_DirectionsLanguage(std::wstring_view language) = 0;
  /// 0 "RZ Navigation", 1 "RZ Campus", 2 "RZ Desktop".
  virtual HRESULT get_DirectionsStyle(int32_t* style) = 0;
  virtual HRESULT put_DirectionsStyle(int32_t style) = 0;
  /// The solver's own directions switch.
  virtual HRESULT get_ReturnDirections(bool* enabled) = 0;
  virtual HRESULT put_ReturnDirections(bool enabled) = 0;
  /// Whether the RZ solver describes its routes when it solves; E_UNEXPECTED before Initialize, or where the solver has
  /// no directions.
  virtual HRESULT get_DirectionsEnabled(bool* enabled) = 0;
  virtual HRESULT put_DirectionsEnabled(bool enabled) = 0;
};

/// Severities by which a result's messages are read.
enum class MessageFilter : int32_t { kAll = 0, kWarnings = 1, kErrors = 2, kInformative = 3 };

/// What every result answers, and how a solve fills it. After the solve it lives on its own.
struct IGPRZSolverResult : virtual IUnknown {
  static constexpr Iid<IGPRZSolverResult> kIid{"{F708FB70-6D16-4FF9-B9E7-DFAD4D437539}"};

  virtual HRESULT get_SolveSucceeded(bool* succeeded) = 0;
  virtual HRESULT put_SolveSucceeded(bool succeeded) = 0;
  virtual HRESULT get_PartialSolution(bool* partial) = 0;
  virtual HRESULT put_PartialSolution(bool partial) = 0;
  /// A copy of the messages that pass the filter; S_OK with null when the solve left none.
  virtual HRESULT GetMessages(MessageFilter filter, Ref<Messages>* messages) = 0;
  virtual HRESULT SetMessages(Messages* messages) = 0;
  /// `network` is the network dataset (as IUnknown) the solve ran on.
  virtual HRESULT SetNetwork(IUnknown* network, TravelMode* mode) = 0;
  virtual HRESULT SetOutputUnits(Units time, Units distance) = 0;
  virtual HRESULT SetContext(IUnknown* context) = 0;
  /// A routing-service job's output parameters and final status; no service is reachable here.
  virtual HRESULT SetServiceResult(IUnknown* job_result, int32_t status) = 0;
  virtual HRESULT SetAccumulatedAttributes(StringArray* names) = 0;
  virtual HRESULT put_AllowSaveLayerFile(bool allow) = 0;
  /// A layer file ".lyr" or a layer package ".lpkx".
  virtual HRESULT SaveAsLayerFile(std::wstring_view path) = 0;
  /// Run by the solver object after a local solve that succeeded.
  virtual HRESULT OnSolveSucceeded() = 0;
  virtual HRESULT put_SchemaVersion(int32_t version) = 0;
  virtual HRESULT SetEnvironment(PropertySet* environment) = 0;
  virtual HRESULT get_NetworkSpatialReference(Ref<SpatialReference>* spatial_reference) = 0;
  virtual HRESULT SetSolverObject(IGPRZSolver* solver) = 0;
};

}  // namespace kovu
