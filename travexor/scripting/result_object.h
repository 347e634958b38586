#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/framework/gp_messages.h"
#include "travexor/base/unknown.h"
#include "travexor/gptools/helpers/route_data_writer.h"
#include "travexor/scripting/cursors/result_search_cursor.h"
#include "travexor/scripting/service_task.h"
#include "travexor/scripting/solver_object.h"

namespace kovu {

class Workspace;

/// What the values of one field become in an output: a row ID's input ID, or a row's "ID".
using OidIdMap = std::unordered_map<int32_t, Variant>;
std::shared_ptr<const OidIdMap> MakeOidIdMap(const InputOidMap* ids);

/// Writes an output of a result at `path` as WriteOutputTable does, once RequireOutputPlace has found its parent, the
/// feature dataset or the workspace, and its name good: else "Invalid workspace" (4643) or "Invalid dataset name"
/// (4802), in that order, before anything is written.
void WriteResultTable(std::wstring_view path, TableDefinition definition, const std::function<void(Table&)>& fill);

/// Copies all of `source`, which `source_name` names in errors, into the file at `target`, which it replaces in one
/// step (WriteFile). A source that fails before its end fails the copy with E_FAIL and leaves `target` as it was, or
/// absent where there was none.
void CopyIntoFile(std::istream& source, std::wstring_view source_name, const std::filesystem::path& target);

/// The name of a unit in output field names, such as "Minutes"; "Other" for none.
std::wstring_view UnitName(Units units);

/// What every result shares: the solve's state and messages, the network, the travel mode and the units of its costs,
/// and its outputs. The solve's outputs are copied when the solve ends, so that a later solve of the same solver
/// object, which rewrites the context's classes, leaves this result as it was.
class GPRZSolverResultBase : public Implements<Unknown, IGPRZSolverResult, IGPRZResultOutputs> {
 public:
  HRESULT get_SolveSucceeded(bool* succeeded) override { return Give(succeeded, solve_succeeded_); }
  HRESULT put_SolveSucceeded(bool succeeded) override { return Keep(solve_succeeded_, succeeded); }
  HRESULT get_PartialSolution(bool* partial) override { return Give(partial, partial_); }
  HRESULT put_PartialSolution(bool partial) override { return Keep(partial_, partial); }
  HRESULT GetMessages(MessageFilter filter, Ref<Messages>* messages) override;
  HRESULT SetMessages(Messages* messages) override;
  HRESULT SetNetwork(IUnknown* network, TravelMode* mode) override;
  HRESULT SetOutputUnits(Units time, Units distance) override;
  HRESULT SetContext(IUnknown* context) override;
  HRESULT SetServiceResult(IUnknown* job_result, int32_t status) override;
  HRESULT SetAccumulatedAttributes(StringArray* names) override;
  HRESULT put_AllowSaveLayerFile(bool allow) override { return Keep(allow_save_layer_file_, allow); }
  HRESULT SaveAsLayerFile(std::wstring_view path) override;
  HRESULT OnSolveSucceeded() override { return S_OK; }
  HRESULT put_SchemaVersion(int32_t version) override { return Keep(schema_version_, version); }
  HRESULT SetEnvironment(PropertySet* environment) override { return Keep(environment_, environment); }
  HRESULT get_NetworkSpatialReference(Ref<SpatialReference>* spatial_reference) override;
  HRESULT SetSolverObject(IGPRZSolver* solver) override { return Keep(solver_, solver); }

  HRESULT get_Count(int32_t output, int32_t* count) override;
  HRESULT Export(int32_t output, std::wstring_view path) override;
  HRESULT get_Extent(int32_t output, Envelope* extent) override;
  HRESULT get_FieldNames(int32_t output, Ref<StringArray>* names) override;
  HRESULT SearchCursor(int32_t output, StringArray* field_names, std::wstring_view where,
                       Ref<IGPRZSolverResultSearchCursor>* cursor) override;

  /// Copies the context's output classes and notes the build that the solve used; the solve calls it once, before
  /// OnSolveSucceeded.
  void KeepOutputs();
  /// Where the result keeps its copies, and the direction tables that its solve writes; null before KeepOutputs.
  Workspace* outputs() const { return outputs_; }
  /// The build time of the network as the solve found it, which a later solve on a new build leaves as it is; 0 for
  /// a result not solved on a network of its own.
  int64_t solved_build_time() const { return solved_build_time_; }

  /// The result's own copy of an output, with its rows as the solve left them; null when the output has no rows to
  /// give (an unknown code throws E_FAIL with "Output data type not supported.").
  Ref<Table> OutputTable(int32_t output) const;
  /// One field of an output as a script sees it: the values of a stored field, converted between units or turned back
  /// into the script's input IDs.
  struct OutputField {
    Field field;
    std::wstring source;
    Units from = Units::kUnknown;
    Units to = Units::kUnknown;
    std::shared_ptr<const OidIdMap> ids;  ///< Null, or the map that the source's values go through.
  };
  /// The rows of an output as a script reads them, in the fields that it sees.
  struct OutputRows {
    std::vector<OutputField> fields;
    std::vector<std::vector<Variant>> rows;
    std::vector<Ref<Geometry>> shapes;  ///< One for each row of a feature output, else empty.
  };
  /// `field_names` null for all.
  OutputRows ReadOutput(int32_t output, StringArray* field_names = nullptr) const;
  std::vector<OutputField> OutputFields(int32_t output) const;
  /// Those of `output` as `table` holds it.
  std::vector<OutputField> OutputFields(int32_t output, const Table& table) const;

  Units output_time_units() const { return output_time_units_; }
  Units output_distance_units() const { return output_distance_units_; }
  Units impedance_units() const { return impedance_units_; }
  const std::map<std::wstring, Units>& accumulated_units() const { return accumulated_units_; }
  IRZContext* context() const { return context_; }
  IUnknown* network() const { return network_; }
  /// Whether the solve ran as a job of a routing service, whose outputs the result then holds.
  bool IsServiceResult() const { return from_service_; }
  /// The outputs of the job that solved, with its data files; null for a local solve or a job that gave none.
  const ServiceJobResult* service_result() const { return service_result_; }

 protected:
  /// The analysis class behind an output; empty for a code that the analysis does not know.
  virtual std::wstring OutputClassName(int32_t output) const = 0;
  /// What KeepOutputs copies for an output: by default the context's class of its name; null for none.
  virtual Ref<Table> OutputSource(int32_t output) const;
  /// The outputs in ascending order, for the extent of all.
  virtual std::vector<int32_t> OutputCodes() const = 0;
  /// Whether its analysis can be saved only as a layer package, which holds the data, and not as a layer file.
  virtual bool SavesOnlyAsPackage() const { return false; }
  /// Whether the result keeps the rows of an output outside the context's classes, which a saved layer must then be
  /// given (AddKeptRows).
  virtual bool KeepsRowsOutsideClasses() const { return false; }
  /// Writes those rows into `saved`, the copy of the context that a layer file or package takes, as the solver would
  /// have written them into its classes.
  virtual void AddKeptRows(IRZContext& /*saved*/) const {}
  /// Whether the result can write route data, and so keeps the barriers of its solve for it.
  virtual bool WritesRouteData() const { return false; }
  /// Fields of an output that scripts do not see, such as "StopOID".
  virtual std::vector<std::wstring> HiddenFields(std::wstring_view /*class_name*/) const { return {}; }
  /// Adds the analysis's fields of one output class, after the class's own fields without their costs.
  virtual void AddClassOutputFields(int32_t output, std::wstring_view class_name,
                                    std::vector<OutputField>& fields) const = 0;
  /// Completes the values of one row that come from more than one field, such as a polygon's name.
  virtual void FinishRow(int32_t /*output*/, const std::vector<OutputField>& /*fields*/,
                         std::vector<Variant>& /*values*/) const {}
  /// For outputs whose lines are measured by the impedance, such as routes: the units of the measures and the script's.
  virtual std::pair<Units, Units> MeasureUnits(int32_t /*output*/) const { return {}; }
  /// The measures of the impedance's kind in the units that the script reads; none for other impedances.
  std::pair<Units, Units> ImpedanceMeasureUnits() const;
  /// The rows of an output's class that it gives; all of them when none.
  virtual std::optional<std::vector<int64_t>> OutputRowIds(int32_t /*output*/) const { return std::nullopt; }
  /// For each row of a kept output class, the value of one of its fields; empty for a class that was not kept.
  std::shared_ptr<const OidIdMap> FieldValuesById(std::wstring_view class_name, std::wstring_view field) const;

  /// Adds `target` unless it is there, fed from `source` and converted from `from` to `to`. Answers the field.
  static OutputField& AddOutputField(std::vector<OutputField>& fields, std::wstring_view target,
                                     std::wstring_view source, Units from = Units::kUnknown, Units to = Units::kUnknown,
                                     FieldType type = FieldType::kDouble);
  /// Adds the integer field `target` of IDs from `source`, with the map of the values that scripts read in their
  /// place.
  static void AddIdField(std::vector<OutputField>& fields, std::wstring_view target, std::wstring_view source,
                         std::shared_ptr<const OidIdMap> map);
  /// For each accumulated attribute, prefix + name + "_" + the name of the script's units, from prefix + name.
  void AddAccumulatedAttributeFields(std::wstring_view prefix, std::vector<OutputField>& fields) const;

  /// A file of a result replaces a file that is there, but not a database: it may hold a network and its streets. Nor
  /// a pipe or a device, or a link to one.
  static void RefuseToReplaceDatabase(const std::filesystem::path& path);
  /// Writes the result's route data into a ZIP archive at `path`: see RouteDataWriter. `source` completes what the
  /// result knows with the settings of its analysis kind.
  /// With `route_context`, the stops and routes come from that context: the route solve of a fleet's routes.
  void SaveRouteDataArchive(std::wstring_view path, RouteDataSource source,
                            Ref<IRZContext> route_context = nullptr) const;
  /// The route solve of the routes of a fleet result, as its own solve left it; throws when the solve made none.
  Ref<IRZContext> FleetRouteContext() const;

  /// The directions settings of a solve; empty when it describes no directions.
  struct KeptDirections {
    std::wstring language, style;
    Units length_units = Units::kUnknown;
  };
  KeptDirections DirectionsOfSolver() const;

  /// Writes a layer file of the context, with a sublayer or table for each class and the rows that the result keeps
  /// outside them (AddKeptRows); an OD solver is saved as one that writes lines (ODLinesSettingsScope).
  void WriteLayerFile(const std::filesystem::path& file) const;
  /// Copies the layer package that the job made to `target`, over a file that is there.
  void CopyServiceLayerPackage(const std::filesystem::path& target) const;

  /// Every field but the shape, and every row, of a table as it is stored.
  static OutputRows StoredRows(Table& table);
  /// Writes the rows into a table at `path`, which replaces one that is there (WriteResultTable); the shapes in the
  /// output coordinate system; `table` is the output that they were read from, which gives the shape field. The fields
  /// take names that the workspace accepts (OutputFieldsAt).
  void WriteRows(std::wstring_view path, const Table& table, const OutputRows& rows) const;
  /// The environment's "outputCoordinateSystem", else `fallback`.
  Ref<SpatialReference> OutputSpatialReference(Ref<SpatialReference> fallback) const;
  /// Writes at `path` a feature class of `type` that has only "ObjectID" and "Shape", in the output coordinate system.
  void WriteEmptyOutput(std::wstring_view path, GeometryType type) const;
  /// The table of `output`, or for a direction output of a solve that did not succeed, which described no route, an
  /// empty one with the output's fields; null for any other output that the result lacks.
  Ref<Table> OutputOrEmptyDirections(int32_t output) const;
  /// A script's cursor over rows read from `table` (null when it has none).
  static Ref<IGPRZSolverResultSearchCursor> OpenCursor(const Table* table, OutputRows rows, StringArray* field_names,
                                                       std::wstring_view where,
                                                       WeekdayDates weekday_dates = WeekdayDates::kAsStored);
  /// How a script's cursor reads the dates of an output: those that the solve worked out from a time of day given as
  /// a weekday, as dates of the current week.
  virtual WeekdayDates WeekdayDatesOf(int32_t /*output*/) const { return WeekdayDates::kAsStored; }

  /// The position among a job's outputs of the one that says whether the solve succeeded; none when the job's status
  /// alone says.
  virtual std::optional<size_t> SolveSucceededOutput() const { return std::nullopt; }

  /// Values of a field of a job's output that go through a map, such as the service's IDs of the script's inputs.
  using ServiceIdConversions = std::vector<std::pair<std::wstring, std::shared_ptr<const OidIdMap>>>;
  /// The rows of a job's output as a table. Throws "Result is not available." without a job result, "Output data type
  /// not supported." for a position beyond its outputs and E_UNEXPECTED for an output that holds no rows.
  Ref<Table> ServiceOutputTable(size_t position) const;
  /// The number of rows of a job's output; 0 for an output that is no record set.
  int32_t CountServiceOutputRows(size_t position) const;
  /// The union of the shapes of a job's output; empty for rows without shapes.
  Envelope ServiceOutputExtent(size_t position) const;
  /// The rows of a job's output as a script reads them: every field as the service names it, those in `ids` through
  /// their maps.
  OutputRows ServiceOutputRows(size_t position, const ServiceIdConversions& ids) const;
  /// The names of the fields of a job's output.
  Ref<StringArray> ServiceOutputFieldNames(size_t position) const;

  const std::wstring& impedance_attribute() const { return impedance_attribute_; }
  const std::wstring& time_attribute() const { return time_attribute_; }
  const std::wstring& distance_attribute() const { return distance_attribute_; }
  Units time_attribute_units() const { return time_attribute_units_; }
  Units distance_attribute_units() const { return distance_attribute_units_; }

 private:
  /// What the route data tell of the travel mode and its costs.
  void DescribeCosts(RouteDataSource& source) const;
  /// Where the route data find the classes of the solve, and how their stops' windows read.
  void DescribeClasses(RouteDataSource& source, const Ref<IRZContext>& route_context) const;
  /// The directions that the route data describe, in the settings of the solve that made the result.
  void DescribeDirections(RouteDataSource& source) const;

  Ref<IGPRZSolver> solver_;
  std::wstring impedance_attribute_, time_attribute_, distance_attribute_;
  std::vector<std::wstring> accumulated_names_;  ///< In the solver's order.
  Ref<IRZContext> context_;
  Ref<IUnknown> network_;
  Ref<TravelMode> travel_mode_;
  Ref<Messages> messages_;
  bool from_service_ = false;
  Ref<ServiceJobResult> service_result_;  ///< Null until a job of the service has given its outputs.
  Units impedance_units_ = Units::kUnknown;
  Units time_attribute_units_ = Units::kUnknown;
  Units distance_attribute_units_ = Units::kUnknown;
  Units output_time_units_ = Units::kUnknown;
  Units output_distance_units_ = Units::kUnknown;
  int32_t schema_version_ = 1;
  bool solve_succeeded_ = false;
  bool allow_save_layer_file_ = true;
  std::map<std::wstring, Units> accumulated_units_;
  bool partial_ = false;
  Ref<PropertySet> environment_;
  Ref<Workspace> outputs_;                ///< In memory: the copies of the output classes, by class name.
  mutable Ref<Workspace> no_directions_;  ///< In memory: the empty direction tables of a solve that failed.
  bool kept_windows_are_utc_ = false;     ///< Whether the solve took the windows of the kept stops as UTC.
  KeptDirections kept_directions_;        ///< How the solve described its directions.
  Ref<IRZContext> kept_route_context_;    ///< The route solve of a fleet's routes, when the solve made one.
  /// What differs once a load, a solve, an edit or a setting has rewritten the context: the change stamp of each of
  /// its classes, by name, whether its result holds, and its solver's settings. A solve that fails or is cancelled
  /// marks the result out of date, also where it has changed no class.
  struct AnalysisStamps {
    std::vector<std::pair<std::wstring, uint64_t>> classes;
    bool result_holds = false;
    Bytes solver;  ///< The settings of the solver, as its stream.

    static AnalysisStamps Of(IRZContext& context);
    bool operator==(const AnalysisStamps&) const = default;
  };
  AnalysisStamps solved_stamps_;  ///< As the solve left the context.
  int64_t solved_build_time_ = 0;
};

}  // namespace kovu
