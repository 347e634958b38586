#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/framework/arrays.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/property_set.h"
#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/list_values.h"
#include "platform/network/travel_mode.h"
#include "platform/store/fields.h"
#include "travexor/base/unknown.h"
#include "travexor/gptools/helpers/extra_input_fields.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/interfaces/scripting/analysis_objects.h"
#include "travexor/interfaces/solver.h"
#include "travexor/scripting/input_field_mapping.h"
#include "travexor/scripting/service_task.h"

namespace kovu {
namespace memory {
struct IdRun;
}  // namespace memory

class NetworkDataset;
class GPRZSolverResultBase;
class RZClassFieldMap;
class RZClassLoader;
class TaskRequest;
struct InsertCursorIds;
struct IRZLocator;
struct IRZLocatorDefinition;

/// For each row of an analysis class, the object ID that the row had among the script's inputs. A solver object fills
/// it as it loads; its results share it and only read it.
using InputOidMap = std::map<int32_t, int32_t>;

/// One class's locate settings that differ from the solver object's own.
struct LocateSettingsOverride {
  Ref<gp::ValueTable> sources;
  std::optional<double> tolerance;
  Units tolerance_units = Units::kUnknown;
  bool allow_auto_relocate = true;
  /// The class's whole locator, when locate settings in JSON gave it one.
  Ref<IRZLocator> locator;

  bool IsDefault() const {
    return !sources && !tolerance && tolerance_units == Units::kUnknown && allow_auto_relocate && !locator;
  }
};
using LocateSettingsOverrides = std::map<std::wstring, LocateSettingsOverride>;

/// Whether a load's mappings fill the four fields of a network location from the input.
enum class LocationFieldMappings { kLeftOut, kIncluded };

/// What every scripting solver object shares: the RZ solver it drives, the analysis context it fills, the network and
/// its travel modes, the units in which the script speaks, and the loads and the solve of its input classes. Each
/// analysis derives from it, names its input classes and makes its result.
class GPRZSolverBase : public Implements<Unknown, IGPRZSolver, IGPRZAnalysisInputs> {
 public:
  // IGPRZSolver
  HRESULT get_AccumulateAttributeNames(Ref<StringArray>* names) override;
  HRESULT put_AccumulateAttributeNames(StringArray* names) override;
  HRESULT put_AllowSaveLayerFile(bool allow) override { return Keep(allow_save_layer_file_, allow); }
  HRESULT get_AllowSaveLayerFile(bool* allow) override { return Give(allow, allow_save_layer_file_); }
  HRESULT get_NetworkDataSource(Ref<IGPRZCatalogPath>* path) override;
  HRESULT get_OverridesJson(std::wstring* json) override;
  HRESULT put_OverridesJson(std::wstring_view json) override;
  HRESULT get_TimeOfDay(Variant* time) override;
  HRESULT put_TimeOfDay(const Variant& time) override;
  HRESULT get_TimeZoneForTimeOfDay(int32_t* zone) override;
  HRESULT put_TimeZoneForTimeOfDay(int32_t zone) override;
  HRESULT get_TravelMode(Ref<TravelMode>* mode) override;
  HRESULT putref_TravelMode(TravelMode* mode) override;
  HRESULT put_TravelModeName(std::wstring_view name) override;
  HRESULT get_TimeUnits(Units* units) override { return Give(units, time_units_); }
  HRESULT put_TimeUnits(Units units) override;
  HRESULT get_DistanceUnits(Units* units) override { return Give(units, distance_units_); }
  HRESULT put_DistanceUnits(Units units) override;
  HRESULT put_IgnoreInvalidLocations(bool ignore) override;
  HRESULT get_IgnoreInvalidLocations(bool* ignore) override;
  HRESULT Initialize(IUnknown* source, PropertySet* environment, PropertySet* connection) override;
  HRESULT get_AnalysisExtentDistance(double* meters) override;
  HRESULT get_SearchTolerance(double* tolerance) override;
  HRESULT put_SearchTolerance(double tolerance) override;
  HRESULT get_SearchToleranceUnits(Units* units) override;
  HRESULT put_SearchToleranceUnits(Units units) override;
  HRESULT get_SearchQuery(Ref<gp::ValueTable>* query) override;
  HRESULT put_SearchQuery(gp::ValueTable* query) override;
  HRESULT get_SearchSources(Ref<gp::ValueTable>* sources) override;
  HRESULT put_SearchSources(gp::ValueTable* sources) override;
  HRESULT put_AllowAutoRelocate(bool allow) override;
  HRESULT get_AllowAutoRelocate(bool* allow) override;
  HRESULT put_LocateSettingsJson(std::wstring_view json) override;
  HRESULT get_LocateSettingsJson(std::wstring* json) override;
  HRESULT get_ServiceTaskNames(std::wstring* helper_name, std::wstring* task_name) override;

  // IGPRZAnalysisInputs, by the class names of the analysis's codes
  HRESULT AddFields(int32_t input_class, const std::vector<InputFieldDescription>& fields) override;
  HRESULT get_Count(int32_t input_class, int32_t* count) override;
  HRESULT FieldMappings(int32_t input_class, bool use_location_fields, Table* input,
                        Ref<IRZClassFieldMap>* mappings) override;
  HRESULT get_FieldMappingNames(int32_t input_class, bool use_location_fields, Ref<StringArray>* names) override;
  HRESULT get_FieldDefaultValue(int32_t input_class, std::wstring_view field, Variant* value) override;
  HRESULT InsertCursor(int32_t input_class, StringArray* field_names, bool append,
                       Ref<IGPRZSolverInsertCursor>* cursor) override;
  HRESULT Load(int32_t input_class, Table* input, IRZClassFieldMap* mappings, bool append, int32_t row_limit) override;
  HRESULT SetLocateSettingsOverrides(int32_t input_class, gp::ValueTable* sources, bool allow_auto_relocate,
                                     double tolerance, Units tolerance_units) override;
  HRESULT Solve(Ref<IGPRZSolverResult>* result) override;
  HRESULT putref_TrackCancel(TrackCancel* track_cancel) override;

  /// Null before Initialize.
  IRZSolver* solver() const { return solver_; }
  IRZContext* context() const { return context_; }
  /// Null when the object solves on a routing service.
  NetworkDataset* network() const { return network_; }
  /// The network's schema: the dataset's, or the one that the routing service describes.
  const NetworkSchema& schema() const;
  bool IsService() const { return service_ != nullptr; }
  /// Whether the task of the object's routing service has a parameter of that name; always true for a network dataset.
  bool IsTaskParameterSupported(std::wstring_view name) const;
  /// The setting of a fleet, whose task keeps invalid orders unless "ignore_invalid_order_locations" tells it to skip
  /// them: only skipping them needs that parameter.
  HRESULT PutIgnoreInvalidOrderLocations(bool ignore);
  /// The REST version of the object's routing service; 0 for a network dataset.
  double GetServiceRestVersion() const;
  const TravelMode* travel_mode() const { return travel_mode_; }
  /// The object's travel mode; E_UNEXPECTED, naming what is missing, when it has none (a context handed in on a
  /// network without travel modes).
  const TravelMode& RequireTravelMode() const;
  const LocateSettingsOverrides& locate_overrides() const { return locate_overrides_; }
  /// The class of an input code; empty for a code that the analysis does not know.
  std::wstring InputClassNameOf(int32_t input_class) const { return InputClassName(input_class); }
  /// What a script or a routing-service request may write into a class beyond the class's own fields.
  std::vector<Field> ExtraFieldsOf(std::wstring_view class_name, ExtraFieldsFor made_for) const {
    return GetExtraInputFields(class_name, made_for);
  }
  /// The map of a class that loads keep; null for a class whose rows are not mapped back.
  std::shared_ptr<InputOidMap> InputOidsOf(std::wstring_view class_name) const;

 protected:
  /// The class of an input code; empty for a code that the analysis does not know.
  virtual std::wstring InputClassName(int32_t input_class) const = 0;
  /// The RZ solver of the analysis, new for each Initialize.
  virtual Ref<IRZSolver> CreateSolver() const = 0;
  /// The analysis's own settings after a first Initialize.
  virtual void SetAnalysisDefaults() {}
  /// Refuses a travel mode that the analysis cannot solve with, before the mode is applied.
  virtual void CheckTravelMode(const TravelMode& /*mode*/) const {}
  /// A new result, given what only this analysis hands over.
  virtual Ref<IGPRZSolverResult> CreateResult() = 0;
  /// Prepares the solver and the context just before each solve.
  virtual void PrepareSolve() {}
  /// What the analysis adds to a result once its solve is over, such as directions.
  virtual void FinishResult(GPRZSolverResultBase& /*result*/) {}
  /// Fields that a script may add to an input class beyond the class's own, such as "AdditionalTime"; a request to a
  /// routing service takes the same fields except the bearings, which are the script's to give.
  virtual std::vector<Field> GetExtraInputFields(std::wstring_view class_name, ExtraFieldsFor made_for) const;
  /// Appends "Bearing", "BearingTol" and "NavLatency", the direction of travel at a located point.
  static void AddBearingFields(std::vector<Field>& fields);
  /// The field of a class that keeps each loaded row's input object ID, such as "StopOID"; empty for none.
  virtual std::wstring InputIdField(std::wstring_view class_name) const;
  /// The analysis's own renames of fixed names before they move to the attribute fields, such as "TimeCutoff" to
  /// "Cutoff" when the impedance is a time.
  virtual void AddFixedNameMappings(std::wstring_view /*class_name*/, const Table& /*input*/,
                                    IRZClassFieldMap& /*map*/) const {}
  /// The input's fields that the script's mappings give lists of quantities, whatever their names.
  virtual std::set<std::wstring> QuantityListFields(const Table& /*input*/, IRZClassFieldMap* /*mappings*/) const {
    return {};
  }
  /// Whether loaded fixed names such as "Additional_Time" move to the fields named for the travel mode's attributes.
  /// An analysis whose classes have fixed cost fields of their own loads the mapping as it is.
  virtual bool MovesFixedNamesToAttributeFields() const { return true; }
  /// The units of the travel mode's impedance attribute; unknown without one.
  Units ImpedanceUnits() const;
  /// Adds the travel mode's time and distance attributes to what the solver accumulates, for the outputs whose fields
  /// give them whatever the script accumulates.
  void AccumulateTravelModeTimeAndDistance();
  /// The point classes whose extent the analysis spans.
  virtual std::vector<std::wstring> GetLocationClassNames() const = 0;
  /// The analysis's default cutoff in the script's units; empty for none.
  virtual Variant GetDefaultCutoff() const { return {}; }
  virtual std::wstring GetServiceHelperName() const = 0;
  virtual std::wstring GetServiceTaskName() const = 0;
  /// Sets the analysis's own values of a service task's parameters, after the settings that every analysis shares.
  virtual void AddServiceTaskParameters(TaskRequest& /*request*/) const {}
  /// The service saves the solved layer as a package only when the script may save it; then the kind's own
  /// parameters.
  void FinishServiceTaskRequest(TaskRequest& request) const;

  /// The analysis's solver by its own interface; E_UNEXPECTED before Initialize or for another analysis.
  template <class I>
  I& SolverAs() const {
    const Ref<I> typed = As<I>(solver_);
    if (!typed) throw HrException(E_UNEXPECTED);
    return *typed;
  }
  /// TimeZoneForTimeFields of the analyses that take times of day: 0 the inputs' times are local, 1 they are UTC.
  HRESULT GetTimeZoneForTimeFields(int32_t* zone) const;
  HRESULT PutTimeZoneForTimeFields(int32_t zone);
  /// A default cutoff as a script gives it: empty, or a number that is not negative (E_INVALIDARG, E_FAIL).
  static Variant CheckedCutoff(const Variant& cutoff);

  /// Applies a copy of the mode to the solver, as putref_TravelMode does.
  void ReplaceTravelMode(const TravelMode& mode) { SelectTravelMode(mode); }
  /// Throws E_FAIL unless Initialize has bound the object.
  void RequireInitialized() const;
  /// The class of a code as a table; E_INVALIDARG for an unknown code.
  Ref<Table> InputClass(int32_t input_class) const;
  Ref<Table> FindAnalysisClass(std::wstring_view class_name) const;
  /// Adds a field of the script's own to an input class. Tables fill it by its name, as they fill the class's own
  /// fields by the names that its definition expects of them, and so do insert cursors.
  void AddInputField(Table& input_class, Field field) const;
  IRZLocatorDefinition& Locator() const;
  void MarkSolverStateChanged() const;
  /// Runs the solve and fills the result; a failed analysis leaves the result's SolveSucceeded false.
  void SolveInto(IGPRZSolverResult& result);
  /// Gives the result the network, travel mode, units and the other settings that its outputs are read with.
  void GiveResultTheSettings(IGPRZSolverResult& result);
  /// Solves locally or as a job of the service. The outcome of the solve; `partial` for a partial solution.
  HRESULT RunAnalysis(IGPRZSolverResult& result, Messages& messages, bool& partial);
  /// Keeps the result's outputs; a failure to is reported and becomes the outcome of a solve that succeeded.
  void KeepResultOutputs(IGPRZSolverResult& result, Messages& messages, HRESULT& outcome) const;
  /// Runs the analysis as a job of the routing service's task and gives the result the job's outputs, which also come
  /// back into the context's classes. S_OK also for a job that ended without its outputs; throws when the job cannot
  /// be run or its status or results cannot be had.
  HRESULT SolveOnRoutingService(IGPRZSolverResult& result, Messages& messages);
  /// Throws, with the text that says so, when the service's task takes no locate settings.
  void RequireServiceLocateSettings() const;
  /// Refuses, on a service before 11.2, the first of the fields that mappings are made from whose type such a
  /// service does not take.
  void CheckCandidateFieldTypes(const Fields& candidates) const;
  /// Whether the object solves on a service from before the newer field types: GUID, big integer, date only, time
  /// only and timestamp with offset.
  bool TakesOnlyOlderFieldTypes() const;

  Units time_units_ = Units::kMinutes;
  Units distance_units_ = Units::kKilometers;
  int32_t schema_version_ = 1;

 private:
  enum class SourcesUse { kQueriesOnly, kSearchedAndQueries };
  IRZLocator& DefaultLocator() const;
  void SetSources(const gp::ValueTable& table, SourcesUse use);
  void BindSource(IUnknown* source);
  /// Warns with the next solve of the settings that the travel modes of the bound service leave out.
  void WarnOfLeftOutTravelModeSettings();
  void AdoptContextSolver();
  void CreateContext();
  /// A mode that a script chooses: checked by the analysis, then applied.
  void ChooseTravelMode(const TravelMode& mode);
  void SelectTravelMode(const TravelMode& mode);
  void ApplyLocateOverrides();
  /// Adds the input-ID field to the class and maps it from the input's object ID field.
  void MapInputIds(std::wstring_view class_name, Table& target, const Table& input, IRZClassFieldMap& map) const;
  /// The mappings of a load into the class from rows of the `candidates` fields: each class field that a script may
  /// fill, and each extra field of the class, from the candidate of its name; with candidates, also each candidate that
  /// is none of them, to a field of its own name that the class is yet to be given. Without candidates, every field
  /// that a script may name. A context handed in keeps the mappings that its classes' definitions make. A class field
  /// whose name no candidate has is left to its default.
  Ref<IRZClassFieldMap> CreateInputFieldMappings(std::wstring_view class_name, LocationFieldMappings location_fields,
                                                 const Fields* candidates) const;
  /// Maps the class's fields that are named for a network attribute, such as "Attr_Minutes", from the candidates that
  /// their definition names, as a context's classes do: a script may give such a value by the class's own name as well
  /// as by its fixed name.
  static void MapAttributeFields(Table& target, const Fields& candidates, RZClassFieldMap& map);
  /// Whether the default mappings leave out the class fields that only a solve fills, such as the schema-1 orders'
  /// "TimeWindowStart", which the script gives as "TimeWindowStart1": at schema 1, which every analysis but a schema-2
  /// fleet and last-mile delivery (schema 3, whose orders take their windows by those names) works at.
  bool MappingsOmitReservedFields() const { return schema_version_ == 1; }
  /// Gives the class a copy of each field of the input that the script's mappings (`given`, and `map` made of them for
  /// the load) load into a field of the same name that the class lacks, as AddFields would.
  void AddMappedInputFields(Table& target, const Table& input, IRZClassFieldMap& given, IRZClassFieldMap& map) const;
  /// Maps the fixed names and the extra fields of the class that `input` has, where `map` does not speak of them yet,
  /// to the input's fields of those names: the default mappings of a load, as a script reads them too.
  void PairFixedNames(std::wstring_view class_name, const Table& input, IRZClassFieldMap& map) const;
  /// The mapping that loads `input`: the script's own or the default, with the fixed names moved to the travel
  /// mode's attribute fields. A script's bearings add their fields to the class.
  Ref<IRZClassFieldMap> LoadingMapping(std::wstring_view class_name, Table& target, const Table& input,
                                       IRZClassFieldMap* given) const;
  /// The mapping gives all four fields of a network location from fields of `input`.
  static bool MapsNetworkLocation(IRZClassFieldMap& map, const Table& input);
  /// Has the loader place each input point on a street that runs the way the point's mapped bearing says.
  void LocateByBearing(std::wstring_view class_name, const Table& input, IRZClassFieldMap& map,
                       RZClassLoader& loader) const;
  static void ConvertLoadedValues(Table& target, int64_t first_new_row, const UnitConversions& conversions);
  /// A loader of the class, with the mapping that it loads by and what it warns of so far.
  struct PreparedLoad {
    Ref<RZClassLoader> loader;
    Ref<IRZClassFieldMap> map;
    Ref<Messages> warnings;
    /// The script's own mappings give each row its network location, which places it there.
    bool at_mapped_locations = false;
  };
  PreparedLoad PrepareLoad(std::wstring_view class_name, Table& target, Table& input, IRZClassFieldMap* mappings);
  /// Rows left without their units converted and their input IDs would mislead the solve: a cancelled load takes
  /// back the rows it wrote.
  [[noreturn]] static void UndoCancelledLoad(Table& target, int64_t first_new_row);
  /// Converts and records the rows that a load wrote, and keeps what it warned of for the next solve.
  void FinishLoadedRows(const PreparedLoad& load, std::wstring_view class_name, Table& target, Table& input,
                        int64_t first_new_row, const UnitConversions& conversions);
  void RecordInputIds(std::wstring_view class_name, Table& target, int64_t first_new_row);
  void ForgetLoadWarningsOfDeletedRows();
  /// Called before rows are written into the class, whose old rows go unless `append`.
  void BeforeWritingRows(std::wstring_view class_name, bool append);
  /// The warnings of the loads whose rows are still there, in the order of the loads; none are kept.
  Ref<Messages> TakeLoadWarnings();

  Ref<PropertySet> environment_;
  Ref<IRZSolver> solver_;
  Ref<IRZSolverDefinition> definition_;
  Ref<IRZContext> context_;
  Ref<NetworkDataset> network_;
  /// The network behind the routing service that the object solves on; null for a network dataset.
  Ref<ServiceNetworkDescription> service_;
  /// The task of the routing service, once Initialize has connected to it.
  std::optional<ServiceTask> service_task_;
  Ref<TravelMode> travel_mode_;
  Ref<TrackCancel> track_cancel_;
  /// What the bound service's travel modes leave out; the next solve's messages begin with it.
  Ref<Messages> pending_messages_ = Make<Messages>();
  /// What one load warned of, which the next solve tells while a row that the load wrote is in its class.
  struct LoadWarnings {
    std::wstring class_name;
    int64_t first_row = 0;
    int64_t last_row = 0;
    /// The run of IDs that the class gave the load's rows from, where it keeps its rows in memory: once it has given
    /// those IDs again, rows of those IDs are others.
    std::shared_ptr<const memory::IdRun> ids;
    Ref<Messages> messages;
  };
  std::vector<LoadWarnings> load_warnings_;
  Ref<StringArray> accumulate_names_;
  LocateSettingsOverrides locate_overrides_;
  std::map<std::wstring, std::shared_ptr<InputOidMap>, std::less<>> input_oids_;
  /// Per input class, the IDs that its insert cursors hold.
  std::map<int32_t, std::shared_ptr<InsertCursorIds>> insert_cursor_ids_;
  bool allow_save_layer_file_ = true;
  bool from_context_ = false;
  bool search_query_set_ = false;
  bool search_sources_set_ = false;
  bool class_locators_made_ = false;  ///< The context's class locators are the object's overrides.
};

/// The base of the analyses that make routes and can describe them turn by turn.
class GPRZRouteAndDirectionsSolverBase : public Implements<GPRZSolverBase, IGPRZRouteAndDirectionsSolver> {
 public:
  HRESULT put_AllowSaveRouteData(bool allow) override { return Keep(allow_save_route_data_, allow); }
  HRESULT get_AllowSaveRouteData(bool* allow) override { return Give(allow, allow_save_route_data_); }
  HRESULT get_DirectionsDistanceUnits(Units* units) override { return Give(units, directions_units_); }
  HRESULT put_DirectionsDistanceUnits(Units units) override;
  HRESULT get_DirectionsLanguage(std::wstring* language) override { return Give(language, language_); }
  HRESULT put_DirectionsLanguage(std::wstring_view language) override;
  HRESULT get_DirectionsStyle(int32_t* style) override { return Give(style, style_); }
  HRESULT put_DirectionsStyle(int32_t style) override;
  HRESULT get_ReturnDirections(bool* enabled) override;
  HRESULT put_ReturnDirections(bool enabled) override;
  HRESULT get_DirectionsEnabled(bool* enabled) override;
  HRESULT put_DirectionsEnabled(bool enabled) override;

  bool allow_save_route_data() const { return allow_save_route_data_; }

 protected:
  /// Language "en", the object's distance units and no directions; allowSaveRouteData for a local network.
  void SetRouteDefaults();
  /// Hands the directions settings to the RZ solver when the script asked for directions.
  void PrepareDirections();
  /// Describes the routes of a solve that succeeded, when the script asked for directions, in tables of the result.
  void FinishResult(GPRZSolverResultBase& result) override;
  enum class DirectionsText { kWritten, kLeftOut };
  /// Writes the directions of a solved result's routes into its outputs when the solver returns directions: the
  /// direction points and lines, and the text table unless it is left out.
  void DescribeRoutes(GPRZSolverResultBase& result, DirectionsText text);

 private:
  bool allow_save_route_data_ = true;
  Units directions_units_ = Units::kUnknown;
  std::wstring language_;
  int32_t style_ = 2;
};

}  // namespace kovu
