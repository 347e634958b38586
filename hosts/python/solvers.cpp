#include "hosts/python/solvers.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "hosts/python/interrupt.h"
#include "hosts/python/network.h"
#include "hosts/python/values.h"
#include "platform/com/calls.h"
#include "platform/com/class_registry.h"
#include "platform/com/utf8.h"
#include "platform/framework/arrays.h"
#include "platform/framework/clone.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/keywords.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/envelope.h"
#include "platform/geometry/geometry.h"
#include "platform/geoprocessing/list_values.h"
#include "platform/network/network_dataset.h"
#include "platform/network/travel_mode.h"
#include "platform/store/catalog.h"
#include "platform/store/table.h"
#include "travexor/interfaces/class_field_map.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/analysis_objects.h"
#include "travexor/interfaces/scripting/catalog_path.h"
#include "travexor/interfaces/scripting/fleet_objects.h"
#include "travexor/interfaces/scripting/insert_cursor.h"
#include "travexor/interfaces/scripting/od_cost_matrix_objects.h"
#include "travexor/interfaces/scripting/path_costs.h"
#include "travexor/interfaces/scripting/search_cursor.h"
#include "travexor/schema/words.h"
#include "travexor/scripting/messages.h"

namespace py = pybind11;

namespace kovu::python {
namespace {

/// A shape as the cursor's token asks for it: a point's coordinates, or the list of a line's or polygon's vertices.
py::object ShapeToPython(const Variant& value, const std::wstring& token) {
  const auto shape = As<Geometry>(value.GetObject());
  if (!shape) return py::none();
  const auto vertex = [&](const Vertex& v) {
    return token == L"SHAPE@XYZ" ? py::make_tuple(v.x, v.y, v.z) : py::make_tuple(v.x, v.y);
  };
  if (token == L"SHAPE@XY" || token == L"SHAPE@XYZ") {
    return shape->Vertices().empty() ? py::none() : py::object(vertex(shape->Vertices().front()));
  }
  py::list vertices;
  for (const Vertex& v : shape->Vertices()) vertices.append(vertex(v));
  return vertices;
}

/// The rows of one output of a result, as tuples in the order of the fields asked for. It is its own context
/// manager, as a database cursor is.
class SearchCursor {
 public:
  explicit SearchCursor(Ref<IGPRZSolverResultSearchCursor> cursor) : cursor_(std::move(cursor)) {
    int32_t count = 0;
    Call(cursor_->DescribeFields(&count, &token_position_, &token_));
  }

  /// A cursor read after its block has ended says so, rather than seem to have no rows.
  py::tuple Next() {
    if (!cursor_) throw HrException(E_UNEXPECTED, L"The cursor has been closed.");
    if (Call(cursor_->NextRow(&row_)) == S_FALSE) throw py::stop_iteration();
    py::tuple values(row_.size());
    for (size_t i = 0; i < row_.size(); ++i) {
      values[i] =
          static_cast<int32_t>(i) == token_position_ ? ShapeToPython(row_[i], token_) : VariantToPython(row_[i]);
    }
    return values;
  }

  void Close() { cursor_ = nullptr; }

 private:
  Ref<IGPRZSolverResultSearchCursor> cursor_;
  std::vector<Variant> row_;
  int32_t token_position_ = -1;
  std::wstring token_;
};

class PathCosts {
 public:
  explicit PathCosts(Ref<IGPRZPathCosts> costs = Create<IGPRZPathCosts>(CLSID_GPRZPathCosts))
      : costs_(std::move(costs)) {}

  std::optional<int32_t> BuildTime() const {
    int32_t time = 0;
    return Call(costs_->get_NetworkBuildTime(&time)) == S_OK ? std::optional(time) : std::nullopt;
  }
  void Write(const PathText& folder, const PathText& locations, const PathText& costs, int64_t batch) {
    CallNaming(costs_->WriteArrowFiles(folder.text, locations.text, costs.text, batch), "write_arrow_files",
               "\"folder\", \"locations_file_name\", \"costs_file_name\" or \"max_batch_size\"");
  }
  void Read(const PathText& folder, const std::vector<PathText>& locations, const std::vector<PathText>& costs,
            const std::vector<PathText>& filter) {
    // The tables' databases may have to wait for another process's lock.
    const std::vector<Ref<Table>> tables = InterruptiblyWithoutGil([&] {
      std::vector<Ref<Table>> opened;
      for (const PathText& path : filter) opened.push_back(OpenTable(path.text));
      return opened;
    });
    const auto texts = [](const std::vector<PathText>& paths) {
      std::vector<std::wstring> names;
      for (const PathText& path : paths) names.push_back(path.text);
      return names;
    };
    CallNaming(costs_->ReadArrowFiles(folder.text, texts(locations), texts(costs), tables), "read_arrow_files",
               "\"folder\", \"locations_file_names\", \"costs_file_names\" or \"filter\"");
  }

 private:
  Ref<IGPRZPathCosts> costs_;
};

/// A solve's result: its state and messages, and its outputs. `turns` are those of its solver object, whose analysis
/// its layer and its route data read.
class Result {
 public:
  Result(Ref<IGPRZSolverResult> result, Turns turns)
      : result_(std::move(result)), outputs_(Require<IGPRZResultOutputs>(result_)), turns_(std::move(turns)) {}

  bool Succeeded() const {
    bool succeeded = false;
    Call(result_->get_SolveSucceeded(&succeeded));
    return succeeded;
  }
  bool Partial() const {
    bool partial = false;
    Call(result_->get_PartialSolution(&partial));
    return partial;
  }
  /// (severity, code, text) of each message; severity 0 informative, 50 warning, 100 error, as the messages of the
  /// tools have them. `filter` is a MessageSeverity.
  py::list MessageList(int32_t filter) const {
    Ref<kovu::Messages> messages;
    Call(result_->GetMessages(static_cast<MessageFilter>(filter), &messages));
    py::list list;
    if (messages) {
      for (const GPMessage& message : messages->All()) {
        list.append(py::make_tuple(static_cast<int32_t>(message.severity), message.code, message.text));
      }
    }
    return list;
  }
  int32_t Count(int32_t output) const {
    int32_t count = 0;
    CallNaming(outputs_->get_Count(output, &count), "count", "\"output_type\"");
    return count;
  }
  std::vector<std::wstring> FieldNames(int32_t output) const {
    Ref<StringArray> names;
    CallNaming(outputs_->get_FieldNames(output, &names), "fieldNames", "\"output_type\"");
    return names ? names->Items() : std::vector<std::wstring>{};
  }
  void Export(int32_t output, const PathText& path) const {
    CallNaming(outputs_->Export(output, path.text), "export", "\"output_type\" or \"output\"");
  }
  SearchCursor Cursor(int32_t output, std::optional<std::vector<std::wstring>> field_names,
                      const std::wstring& where_clause) const {
    Ref<IGPRZSolverResultSearchCursor> cursor;
    const Ref<StringArray> names = field_names ? Make<StringArray>(*field_names) : nullptr;
    CallNaming(outputs_->SearchCursor(output, names, where_clause, &cursor), "searchCursor",
               "\"output_type\" or \"field_names\"");
    return SearchCursor(std::move(cursor));
  }
  IGPRZODCostMatrixSolverResult& ODResult() const {
    const auto od = As<IGPRZODCostMatrixSolverResult>(result_);
    if (!od) throw HrException(E_NOINTERFACE, L"Only the results of cost matrices have this.");
    return *od;
  }
  /// The costs between the places of a cost matrix or of a fleet's solve.
  PathCosts Costs() const {
    Ref<IGPRZPathCosts> costs;
    if (const auto od = As<IGPRZODCostMatrixSolverResult>(result_)) {
      Call(od->get_PathCosts(&costs));
    } else if (const auto fleet = As<IGPRZVehicleRoutingProblemSolverResult>(result_)) {
      Call(fleet->get_PathCosts(&costs));
    } else if (const auto last_mile = As<IGPRZLastMileDeliverySolverResult>(result_)) {
      if (const HRESULT code = last_mile->get_PathCosts(&costs); code == E_NOTIMPL) {
        throw HrException(code, L"A last-mile delivery solve keeps no path costs.");
      } else {
        Call(code);
      }
    } else {
      throw HrException(E_NOINTERFACE, L"Only the results of cost matrices and vehicle routing have this.");
    }
    return PathCosts(std::move(costs));
  }
  void SaveRouteData(const PathText& path) const {
    // Each analysis that makes routes answers its own interface, which holds the route data's.
    Ref<IGPRZRouteDataResult> routes = As<IGPRZRouteSolverResult>(result_);
    if (!routes) routes = As<IGPRZClosestFacilitySolverResult>(result_);
    if (!routes) routes = As<IGPRZVehicleRoutingProblemSolverResult>(result_);
    if (!routes) routes = As<IGPRZLastMileDeliverySolverResult>(result_);
    if (!routes) throw HrException(E_NOINTERFACE, L"Only the results of analyses that make routes have this.");
    CallNaming(InTurn(turns_, [&] { return routes->SaveRouteData(path.text); }), "saveRouteData", "\"output\"");
  }

  /// In the turn of the solver object: the layer is its analysis, which a solve of another thread rewrites.
  void SaveAsLayerFile(const PathText& path) const {
    CallNaming(InTurn(turns_, [&] { return result_->SaveAsLayerFile(path.text); }), "saveAsLayerFile", "\"output\"");
  }

  /// (xmin, ymin, xmax, ymax) of the shapes of one output, or of all of them for -1; None where they have none.
  std::optional<std::tuple<double, double, double, double>> Extent(int32_t output) const {
    Envelope extent;
    Call(outputs_->get_Extent(output, &extent));
    if (extent.IsEmpty()) return std::nullopt;
    return std::tuple(extent.xmin, extent.ymin, extent.xmax, extent.ymax);
  }

 private:
  Ref<IGPRZSolverResult> result_;
  Ref<IGPRZResultOutputs> outputs_;
  Turns turns_;
};

/// Rows for one input class, one list of values at a time, in the order of the fields named. A context manager that
/// lets go of the class when it ends. `zoned` reads the datetimes of the rows that know their zone. A value that is
/// refused is named by its field, as `field_names` give them.
class InsertCursor {
 public:
  InsertCursor(Ref<IGPRZSolverInsertCursor> cursor, Turns turns, ZonedTime zoned, std::vector<std::wstring> field_names)
      : cursor_(std::move(cursor)), turns_(std::move(turns)), zoned_(zoned), field_names_(std::move(field_names)) {
    int32_t count = 0;
    Call(InTurn(turns_, [&] {
      return cursor_->DescribeFields(&count, &token_position_, nullptr, &geometry_type_, &reference_);
    }));
    field_count_ = static_cast<size_t>(count);
    field_names_.resize(field_count_);
  }

  // Each call works on its own row and its own hold on the cursor: threads that share the cursor fill their rows
  // while another's row goes in, and may close the cursor meanwhile.

  /// The row's ID in the input class.
  int32_t Insert(const py::sequence& values) {
    const Ref<IGPRZSolverInsertCursor> cursor = cursor_;
    if (!cursor) throw HrException(E_UNEXPECTED, L"The cursor has been closed.");
    if (values.size() != field_count_) {
      throw HrException(E_INVALIDARG, Format(L"A row needs {} values.", field_count_));
    }
    std::vector<Variant> row(field_count_);
    for (size_t i = 0; i < row.size(); ++i) {
      const py::object value = values[i];
      try {
        row[i] = static_cast<int32_t>(i) == token_position_ ? ShapeFromPython(value) : VariantFromPython(value, zoned_);
      } catch (...) {
        RethrowNamingField(field_names_[i]);
      }
    }
    int32_t id = 0;
    Call(InTurn(turns_, [&] { return cursor->InsertRow(row, &id); }));
    return id;
  }
  void Flush() {
    if (const Ref<IGPRZSolverInsertCursor> cursor = cursor_) Call(InTurn(turns_, [&] { return cursor->Flush(); }));
  }
  /// Rows go in when the block ends normally; after a failure inside it they are dropped. The cursor closes either
  /// way, also when its rows fail to go in.
  void Exit(const py::object& failure) {
    const Ref<IGPRZSolverInsertCursor> cursor = std::exchange(cursor_, nullptr);
    if (!cursor) return;
    Call(InTurn(turns_, [&] { return failure.is_none() ? cursor->Flush() : cursor->Discard(); }));
  }

 private:
  /// A point from (x, y) or (x, y, z); a line or polygon from a list of them.
  Variant ShapeFromPython(const py::handle value) const {
    if (value.is_none()) return Variant::Null();
    const bool point = geometry_type_ == static_cast<int32_t>(GeometryType::kPoint);
    const auto vertex = [](const py::handle given) {
      if (py::isinstance<py::str>(given)) throw py::cast_error();
      const py::sequence xyz = given.cast<py::sequence>();
      if (xyz.size() != 2 && xyz.size() != 3) throw py::cast_error();
      return Vertex{xyz[0].cast<double>(), xyz[1].cast<double>(), xyz.size() > 2 ? xyz[2].cast<double>() : kNoOrdinate};
    };
    try {
      if (point) return Variant(MakePoint(vertex(value), reference_));
      if (py::isinstance<py::str>(value)) throw py::cast_error();
      std::vector<Vertex> vertices;
      for (const py::handle given : value.cast<py::sequence>()) vertices.push_back(vertex(given));
      return geometry_type_ == static_cast<int32_t>(GeometryType::kPolygon)
                 ? Variant(MakePolygon(vertices, reference_))
                 : Variant(MakePolyline(vertices, reference_));
    } catch (const py::builtin_exception&) {
      throw py::type_error(point ? "A point is given as (x, y) or (x, y, z), or as None."
                                 : "A line or polygon is given as a list of (x, y) or (x, y, z) points, or as None.");
    }
  }

  Ref<IGPRZSolverInsertCursor> cursor_;
  Turns turns_;
  ZonedTime zoned_;
  std::vector<std::wstring> field_names_;
  size_t field_count_ = 0;
  int32_t token_position_ = -1;
  int32_t geometry_type_ = 0;
  Ref<SpatialReference> reference_;
};

/// Which input field fills each field of one input class, and the value that a field takes where none does. A class
/// field is read and set through `FieldMappings[name]`; the names are the class fields that a load may fill, then the
/// table's own fields that a load with these mappings adds to the class.
class FieldMappings {
 public:
  /// `class_defaults` holds the default of each of the `fields`, in their order. `own_fields` are mapped in `map` to
  /// the table's fields of their names.
  FieldMappings(Ref<IRZClassFieldMap> map, int32_t input, bool use_location_fields, std::vector<std::wstring> fields,
                std::vector<Variant> class_defaults, const std::vector<std::wstring>& own_fields, ZonedTime zoned)
      : map_(std::move(map)),
        input_(input),
        use_location_fields_(use_location_fields),
        fields_(std::move(fields)),
        class_field_count_(fields_.size()),
        class_defaults_(std::move(class_defaults)),
        zoned_(zoned) {
    fields_.insert(fields_.end(), own_fields.begin(), own_fields.end());
  }

  /// The entries of `map` that no class field has, and that are mapped to a field of `input` of their own name: the
  /// fields of the table that a load of it with the map gives the class. `class_fields` are the class's.
  static std::vector<std::wstring> OwnFields(IRZClassFieldMap& map, const Table& input,
                                             const std::vector<std::wstring>& class_fields) {
    std::vector<std::wstring> own;
    for (const auto& [field, mapped] : Entries(map)) {
      const auto same = [&](const std::wstring& name) { return EqualsNoCase(name, field); };
      if (EqualsNoCase(mapped, field) && input.FindField(mapped) >= 0 && std::ranges::none_of(class_fields, same))
        own.push_back(field);
    }
    return own;
  }

  bool UsesLocationFields() const { return use_location_fields_; }

  /// Refuses to fill another class than the one that the mappings were made for, of this analysis or of another: the
  /// load would quietly pass over the mappings of every field that the two classes do not share. Fields added to the
  /// class since do not count against them.
  void CheckInput(int32_t input, const std::vector<std::wstring>& fields) const {
    const auto has = [&](const std::wstring& name) {
      return std::ranges::any_of(fields, [&](const std::wstring& field) { return EqualsNoCase(field, name); });
    };
    const auto class_fields = std::span(fields_).first(class_field_count_);
    if (input != input_ || !std::ranges::all_of(class_fields, has))
      throw HrException(E_INVALIDARG, L"The field mappings were made for another input type than the one loaded.");
  }

  /// The class field as the class spells it; a name that is no field of the class is refused.
  std::wstring ClassField(const std::wstring& name) const {
    for (const std::wstring& field : fields_) {
      if (EqualsNoCase(field, name)) return field;
    }
    throw py::key_error(ToUtf8(Format(L"The input class has no field \"{}\" that a load can fill.", name)));
  }
  const std::vector<std::wstring>& Fields() const { return fields_; }

  /// None where no input field fills the class field.
  std::optional<std::wstring> MappedField(const std::wstring& field) const {
    std::wstring mapped;
    Call(map_->get_MappedFieldName(field, &mapped));
    return mapped.empty() || mapped == kNoField ? std::nullopt : std::optional(mapped);
  }
  /// A field that the mappings do not name yet reads the class field's default, which the load gives it; a mapping
  /// made for it keeps that default, as those made for the fields of the table do.
  void SetMappedField(const std::wstring& field, const std::optional<std::wstring>& mapped) {
    const bool is_new = !HasEntry(field);
    Call(map_->put_MappedFieldName(field, mapped.value_or(L"")));
    if (is_new) Call(map_->put_DefaultValue(field, ClassDefault(field)));
  }
  py::object DefaultValue(const std::wstring& field) const {
    Variant value;
    return VariantToPython(Call(map_->get_DefaultValue(field, &value)) == S_OK ? value : ClassDefault(field));
  }
  void SetDefaultValue(const std::wstring& field, const py::object& value) {
    Call(map_->put_DefaultValue(field, VariantFromPython(value, zoned_)));
  }

  /// A copy for one load, which reads it without the GIL while the script may go on changing this one.
  Ref<IRZClassFieldMap> Copy() const { return CloneOf(map_); }

  /// Refuses a mapping to a field that `input` lacks: the load would fill the class field with its default unasked.
  static void CheckInputFields(IRZClassFieldMap& map, const Table& input, const std::wstring& input_name) {
    for (const auto& [field, mapped] : Entries(map)) {
      if (mapped.empty() || mapped == kNoField || input.FindField(mapped) >= 0) continue;
      throw HrException(E_INVALIDARG,
                        Format(L"The field \"{}\" is mapped to \"{}\", which the table \"{}\" does not have.", field,
                               mapped, input_name));
    }
  }

 private:
  /// Each class field of `map` with the input field that it is mapped to, in the map's order.
  static std::vector<std::pair<std::wstring, std::wstring>> Entries(IRZClassFieldMap& map) {
    int32_t count = 0;
    Call(map.get_FieldCount(&count));
    std::vector<std::pair<std::wstring, std::wstring>> entries(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      auto& [field, mapped] = entries[static_cast<size_t>(i)];
      Call(map.get_FieldName(i, &field));
      Call(map.get_MappedFieldName(field, &mapped));
    }
    return entries;
  }

  /// How a map's text form writes a class field that no input field fills.
  static constexpr std::wstring_view kNoField = L"#";

  bool HasEntry(const std::wstring& field) const {
    std::wstring mapped;
    return Call(map_->get_MappedFieldName(field, &mapped)) == S_OK;
  }
  Variant ClassDefault(const std::wstring& field) const {
    const auto found = std::ranges::find(fields_, field);
    const auto index = static_cast<size_t>(found - fields_.begin());
    return index < class_defaults_.size() ? class_defaults_[index] : Variant();
  }

  Ref<IRZClassFieldMap> map_;
  int32_t input_;
  bool use_location_fields_;
  std::vector<std::wstring> fields_;
  /// The class's fields come first in `fields_`.
  size_t class_field_count_;
  std::vector<Variant> class_defaults_;
  ZonedTime zoned_;
};

/// One class field of a FieldMappings.
struct FieldMapping {
  py::object owner;
  FieldMappings* mappings;
  std::wstring field;
};

/// A network dataset by its path, or a portal by its address: the solver object solves on the portal's routing
/// service then.
Ref<IUnknown> OpenNetworkDataSource(const std::wstring& path) {
  if (StartsWithNoCase(path, L"https://") || StartsWithNoCase(path, L"http://")) {
    const Ref<IGPRZCatalogPath> address = Create<IGPRZCatalogPath>(CLSID_GPRZCatalogPath);
    Call(address->put_CatalogPath(path));
    return address;
  }
  return OpenNetworkDataset(path);
}

/// A setting that refused its value. A refusal that says nothing of its own, or no more than "Invalid argument.", names
/// the setting, and keeps its code.
void CallSetter(const char* name, HRESULT code) {
  if (!Failed(code)) return;
  HrException refusal(code);
  if (SaysOnlyInvalidArgument(refusal)) {
    throw HrException(code, Format(L"Invalid argument: the setting \"{}\" does not take this value.", FromUtf8(name)));
  }
  if (!refusal.GetErrorDescription().empty()) throw refusal;
  throw HrException(code, Format(L"The setting \"{}\" does not take this value.", FromUtf8(name)));
}

/// What every solver object has; each kind's class adds its own.
class SolverObject {
 public:
  /// `schema_version` for the analyses whose inputs come in more than one schema.
  SolverObject(const Guid& class_id, const py::object& network, std::optional<int32_t> schema_version = std::nullopt)
      : solver_(Create<IGPRZSolver>(class_id)) {
    inputs_ = Require<IGPRZAnalysisInputs>(solver_);
    const std::wstring path = NetworkPathOf(network);
    // No other thread knows the object yet. The network's database may have to wait for another process's lock.
    InterruptiblyWithoutGil([&] {
      const Ref<IUnknown> source = OpenNetworkDataSource(path);
      if (schema_version) {
        Call(Require<IGPRZVersionedSolver>(solver_)->InitializeWithVersion(source, nullptr, *schema_version));
      } else {
        Call(solver_->Initialize(source, nullptr, nullptr));
      }
    });
  }

  /// Calls `work` with the interface `I` of the solver object, in its turn.
  template <class I, class Work>
  auto WithSolver(Work&& work) const {
    I& solver = *Require<I>(solver_);
    return InTurn(turns_, [&] { return work(solver); });
  }

  void SetTravelMode(const py::object& mode) {
    if (py::isinstance<py::str>(mode)) {
      const std::wstring name = mode.cast<std::wstring>();
      Call(InTurn(turns_, [&] { return solver_->put_TravelModeName(name); }));
    } else if (!py::isinstance<TravelMode>(mode)) {
      throw HrException(E_INVALIDARG, L"A travel mode is given as a TravelMode or by its name.");
    } else {
      TravelMode* const given = mode.cast<TravelMode*>();
      Call(InTurn(turns_, [&] { return solver_->putref_TravelMode(given); }));
    }
  }
  std::vector<std::wstring> AccumulatedAttributes() const {
    Ref<StringArray> names;
    Call(InTurn(turns_, [&] { return solver_->get_AccumulateAttributeNames(&names); }));
    return names ? names->Items() : std::vector<std::wstring>{};
  }
  void SetAccumulatedAttributes(const std::vector<std::wstring>& names) {
    const Ref<StringArray> given = Make<StringArray>(names);
    Call(InTurn(turns_, [&] { return solver_->put_AccumulateAttributeNames(given); }));
  }
  Ref<TravelMode> GetTravelMode() const {
    Ref<TravelMode> mode;
    Call(InTurn(turns_, [&] { return solver_->get_TravelMode(&mode); }));
    return mode;
  }
  /// With `use_location_fields`, rows that give "SourceID", "SourceOID", "PosAlong" and "SideOfEdge" lie there.
  /// `field_mappings`, when given, say which field fills which, and whether location fields place the rows.
  void Load(int32_t input, const PathText& table, bool append, std::optional<int32_t> max_count,
            bool use_location_fields, const FieldMappings* field_mappings) {
    if (field_mappings) {
      field_mappings->CheckInput(input, FieldNames(input, field_mappings->UsesLocationFields(), "load"));
    }
    const Ref<IRZClassFieldMap> given = field_mappings ? field_mappings->Copy() : nullptr;
    const std::vector<std::wstring> class_fields =
        !given && use_location_fields ? FieldNames(input, use_location_fields, "load") : std::vector<std::wstring>{};
    const HRESULT code = Interruptibly([&] {
      // The table opens here too, without the GIL: its database may have to wait for another process's lock.
      const Ref<Table> rows = OpenTable(table.text);
      Ref<IRZClassFieldMap> mappings = given;
      if (given) {
        FieldMappings::CheckInputFields(*given, *rows, table.text);
      } else if (use_location_fields) {
        if (const HRESULT made = inputs_->FieldMappings(input, use_location_fields, rows, &mappings); Failed(made))
          return made;
        // Only a script's own mappings give the class the table's own fields.
        for (const std::wstring& own : FieldMappings::OwnFields(*mappings, *rows, class_fields))
          Call(mappings->RemoveField(own));
      }
      return inputs_->Load(input, rows, mappings, append, max_count.value_or(kNoRowLimit));
    });
    RaiseIfInterrupted(code);
    CallNaming(code, "load", "\"input_type\"");
  }
  /// Each field as [name, type, alias, length, default value], of which the last three may be left out; the type is a
  /// word such as "Text" or "Double", in any case. No field is added unless all of them are.
  void AddFields(int32_t input, const std::vector<py::sequence>& given) {
    const ZonedTime zoned = TimeFieldsInUtc() ? ZonedTime::kMomentInUtc : ZonedTime::kOwnClock;
    std::vector<InputFieldDescription> fields;
    constexpr const char* kShape =
        "A field is given as [name, type, alias, length, default value], the last three as needed: the name, type and "
        "alias as texts, the length as a whole number.";
    for (const py::sequence& row : given) {
      if (py::isinstance<py::str>(row) || row.size() < 2 || row.size() > 5) throw py::type_error(kShape);
      InputFieldDescription field;
      std::wstring word;
      try {
        field.name = row[0].cast<std::wstring>();
        word = row[1].cast<std::wstring>();
        if (row.size() > 2 && !row[2].is_none()) field.alias = row[2].cast<std::wstring>();
        if (row.size() > 3 && !row[3].is_none()) field.length = row[3].cast<int32_t>();
      } catch (const py::cast_error&) {
        throw py::type_error(kShape);
      }
      if (field.length < 0) {
        throw HrException(E_INVALIDARG, Format(L"The field \"{}\" is given the length {}, which cannot be negative.",
                                               field.name, field.length));
      }
      const std::optional<FieldType> type = FindKeywordValue(FieldTypeNames, word);
      if (!type) throw HrException(E_FAIL, Message::InvalidFieldType(word));
      field.type = static_cast<int32_t>(*type);
      if (row.size() > 4) field.default_value = VariantFromPython(row[4], zoned);
      fields.push_back(std::move(field));
    }
    CallNaming(InTurn(turns_, [&] { return inputs_->AddFields(input, fields); }), "addFields", "\"input_type\"");
  }
  int32_t Count(int32_t input) const {
    int32_t count = 0;
    CallNaming(InTurn(turns_, [&] { return inputs_->get_Count(input, &count); }), "count", "\"input_type\"");
    return count;
  }
  /// The mappings that a load of `table` would take, for the script to change.
  FieldMappings Mappings(int32_t input, const PathText& table, bool use_location_fields) {
    Ref<IRZClassFieldMap> map;
    std::vector<std::wstring> fields = FieldNames(input, use_location_fields, "fieldMappings");
    std::vector<std::wstring> own_fields;
    const HRESULT code = Interruptibly([&] {
      const Ref<Table> rows = OpenTable(table.text);
      const HRESULT made = inputs_->FieldMappings(input, use_location_fields, rows, &map);
      if (Succeeded(made)) own_fields = FieldMappings::OwnFields(*map, *rows, fields);
      return made;
    });
    RaiseIfInterrupted(code);
    CallNaming(code, "fieldMappings", "\"input_type\"");
    std::vector<Variant> defaults(fields.size());
    Call(InTurn(turns_, [&] {
      for (size_t i = 0; i < fields.size(); ++i) {
        if (const HRESULT read = inputs_->get_FieldDefaultValue(input, fields[i], &defaults[i]); Failed(read))
          return read;
      }
      return S_OK;
    }));
    return FieldMappings(std::move(map), input, use_location_fields, std::move(fields), std::move(defaults), own_fields,
                         TimeFieldsInUtc() ? ZonedTime::kMomentInUtc : ZonedTime::kOwnClock);
  }
  /// `call` is the script's call that asks for them, which a refused input type names.
  std::vector<std::wstring> FieldNames(int32_t input, bool use_location_fields,
                                       std::string_view call = "fieldNames") const {
    Ref<StringArray> names;
    CallNaming(InTurn(turns_, [&] { return inputs_->get_FieldMappingNames(input, use_location_fields, &names); }), call,
               "\"input_type\"");
    return names ? names->Items() : std::vector<std::wstring>{};
  }
  InsertCursor Insert(int32_t input, const std::vector<std::wstring>& field_names, bool append) {
    Ref<IGPRZSolverInsertCursor> cursor;
    CallNaming(
        InTurn(turns_, [&] { return inputs_->InsertCursor(input, Make<StringArray>(field_names), append, &cursor); }),
        "insertCursor", "\"input_type\" or \"field_names\"");
    return InsertCursor(std::move(cursor), turns_, TimeFieldsInUtc() ? ZonedTime::kMomentInUtc : ZonedTime::kOwnClock,
                        field_names);
  }
  /// A datetime that knows its zone is that moment where the time of day is in UTC, and its own clock where the time
  /// of day is local; the zone chosen later reads it again.
  void SetTimeOfDay(const py::object& time) {
    const Variant value = VariantFromPython(time, TimeOfDayInUtc() ? ZonedTime::kMomentInUtc : ZonedTime::kOwnClock);
    CallSetter("timeOfDay", InTurn(turns_, [&] { return solver_->put_TimeOfDay(value); }));
    // Only a time that the solver took is read again; a refused one leaves the one before it.
    time_of_day_ = time;
  }
  Variant GetTimeOfDay() const {
    Variant time;
    Call(InTurn(turns_, [&] { return solver_->get_TimeOfDay(&time); }));
    return time;
  }
  void SetTimeZoneForTimeOfDay(int32_t zone) {
    const int32_t before = GetTimeZoneForTimeOfDay();
    CallSetter("timeZoneForTimeOfDay", InTurn(turns_, [&] { return solver_->put_TimeZoneForTimeOfDay(zone); }));
    if (time_of_day_.is_none()) return;
    try {
      SetTimeOfDay(time_of_day_);
    } catch (...) {
      // A zone in which the time of day names no moment is refused: the time stays as it was, and so does its zone.
      (void)InTurn(turns_, [&] { return solver_->put_TimeZoneForTimeOfDay(before); });
      throw;
    }
  }
  int32_t GetTimeZoneForTimeOfDay() const {
    int32_t zone = 0;
    Call(InTurn(turns_, [&] { return solver_->get_TimeZoneForTimeOfDay(&zone); }));
    return zone;
  }
  /// The catalog path of the network, or the address of the portal, that the object solves on.
  std::optional<std::wstring> NetworkDataSource() const {
    Ref<IGPRZCatalogPath> source;
    Call(InTurn(turns_, [&] { return solver_->get_NetworkDataSource(&source); }));
    std::optional<std::wstring> path;
    Call(source->get_CatalogPath(&path));
    return path;
  }
  /// A solve that fails once it has a result, as one whose routes are solved and whose directions fail, raises
  /// travexor.Error with that result as its `result`: the routes are not lost, as the command line keeps them in the
  /// layer.
  Result Solve() {
    Ref<IGPRZSolverResult> result;
    const HRESULT code = Interruptibly([&] { return inputs_->Solve(&result); });
    if (Failed(code) && result) {
      const py::object error = ErrorOf(HrException(code));
      error.attr("result") = py::cast(Result(std::move(result), turns_));
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
      throw py::error_already_set();
    }
    Call(code);
    return Result(std::move(result), turns_);
  }

 private:
  /// Runs `work` in its turn, cancelled by Ctrl-C on the main thread. What it throws comes back as its code.
  template <class Work>
  HRESULT Interruptibly(Work&& work) {
    const CancelOnInterrupt interruptible;
    return InTurn(turns_, [&] {
      // The tracker belongs to this call: a call of another thread waits for its turn to set its own.
      const HRESULT tracked = inputs_->putref_TrackCancel(interruptible.track_cancel());
      const HRESULT done = Failed(tracked) ? tracked : Guard(work);
      (void)inputs_->putref_TrackCancel(nullptr);
      return done;
    });
  }

  bool TimeOfDayInUtc() const {
    int32_t zone = 0;
    return Succeeded(InTurn(turns_, [&] { return solver_->get_TimeZoneForTimeOfDay(&zone); })) && zone == 1;
  }
  /// Whether the time fields of the input rows are in UTC; those of an analysis without the setting are local.
  bool TimeFieldsInUtc() const {
    int32_t zone = 0;
    const auto read = [&](auto* solver) {
      if (solver) Call(InTurn(turns_, [&] { return solver->get_TimeZoneForTimeFields(&zone); }));
    };
    read(As<IGPRZRouteSolver>(solver_).get());
    read(As<IGPRZVehicleRoutingProblemSolver>(solver_).get());
    read(As<IGPRZLastMileDeliverySolver>(solver_).get());
    return zone == 1;
  }

  Ref<IGPRZSolver> solver_;
  Ref<IGPRZAnalysisInputs> inputs_;
  Turns turns_ = MakeTurns();
  /// The time of day as the script gave it, to be read again in another zone.
  py::object time_of_day_ = py::none();
};

/// A solver object of one analysis kind, by its class ID.
template <const Guid& ClassId>
class AnalysisSolver : public SolverObject {
 public:
  explicit AnalysisSolver(const py::object& network) : SolverObject(ClassId, network) {}
  AnalysisSolver(const py::object& network, int32_t schema_version) : SolverObject(ClassId, network, schema_version) {}
};
using ODCostMatrix = AnalysisSolver<CLSID_GPRZODCostMatrixSolver>;
using Route = AnalysisSolver<CLSID_GPRZRouteSolver>;
using ClosestFacility = AnalysisSolver<CLSID_GPRZClosestFacilitySolver>;
using LocationAllocation = AnalysisSolver<CLSID_GPRZLocationAllocationSolver>;
using ServiceArea = AnalysisSolver<CLSID_GPRZServiceAreaSolver>;
using VehicleRoutingProblem = AnalysisSolver<CLSID_GPRZVehicleRoutingProblemSolver>;
using LastMileDelivery = AnalysisSolver<CLSID_GPRZLastMileDeliverySolver>;

/// A read and write Python property of one getter and setter pair of an interface.
/// `whole_numbers` for a setting of whole numbers that takes other values too, such as None.
template <class I, class T, HRESULT (I::*Getter)(T*), class Argument, HRESULT (I::*Setter)(Argument), class Type>
void AddProperty(Type& type, const char* name, bool whole_numbers = kTakesWholeNumbers<T>) {
  const auto get = [](const SolverObject& self) {
    T value{};
    Call(self.WithSolver<I>([&](I& solver) { return (solver.*Getter)(&value); }));
    return value;
  };
  const auto set = [name](SolverObject& self, const T& value) {
    CallSetter(name, self.WithSolver<I>([&](I& solver) { return (solver.*Setter)(value); }));
  };
  AddSetting<T>(type, name, get, set, whole_numbers);
}

/// A setting of codes that the module's IntEnum `codes` names, such as TravelDirection: it reads back as the member
/// that names its code, as units do, and as the int where none does.
template <class I, HRESULT (I::*Getter)(int32_t*), HRESULT (I::*Setter)(int32_t), class Type>
void AddCodeProperty(Type& type, const char* name, const char* codes) {
  const auto get = [codes](const SolverObject& self) {
    int32_t code = 0;
    Call(self.WithSolver<I>([&](I& solver) { return (solver.*Getter)(&code); }));
    return CodeToPython(codes, code);
  };
  const auto set = [name](SolverObject& self, int32_t code) {
    CallSetter(name, self.WithSolver<I>([&](I& solver) { return (solver.*Setter)(code); }));
  };
  AddSetting<int32_t>(type, name, get, set);
}

/// A property of the network sources that the locator searches, each as [name, where clause], where "" is none.
template <HRESULT (IGPRZSolver::*Getter)(Ref<gp::ValueTable>*), HRESULT (IGPRZSolver::*Setter)(gp::ValueTable*),
          class Type>
void AddSourcesProperty(Type& type, const char* name) {
  using Rows = std::vector<std::vector<std::wstring>>;
  const auto get = [](const SolverObject& self) {
    Ref<gp::ValueTable> table;
    Call(self.WithSolver<IGPRZSolver>([&](IGPRZSolver& solver) { return (solver.*Getter)(&table); }));
    return table ? Rows(table->rows.begin(), table->rows.end()) : Rows{};
  };
  const auto set = [name](SolverObject& self, const Rows& rows) {
    const Ref<gp::ValueTable> table = Make<gp::ValueTable>(2);
    for (const std::vector<std::wstring>& row : rows) {
      if (row.size() != 2) throw HrException(E_INVALIDARG, L"A source is given as [name, where clause].");
      table->rows.push_back(row);
    }
    CallSetter(name, self.WithSolver<IGPRZSolver>([&](IGPRZSolver& solver) { return (solver.*Setter)(table); }));
  };
  AddSetting<Rows>(type, name, get, set);
}

}  // namespace

void AddSolvers(py::module_& module) {
  AddIntEnum(module, "TimeUnits", {{"SECONDS", 20}, {"MINUTES", 21}, {"HOURS", 22}, {"DAYS", 23}});
  AddIntEnum(module, "DistanceUnits",
             {{"FEET", 3}, {"YARDS", 4}, {"MILES", 5}, {"NAUTICAL_MILES", 6}, {"METERS", 9}, {"KILOMETERS", 10}});
  AddIntEnum(module, "MessageSeverity", {{"ALL", 0}, {"WARNING", 1}, {"ERROR", 2}, {"INFORMATIVE", 3}});
  AddIntEnum(
      module, "ODCostMatrixInputDataType",
      {{"ORIGINS", 0}, {"DESTINATIONS", 1}, {"POINT_BARRIERS", 2}, {"LINE_BARRIERS", 3}, {"POLYGON_BARRIERS", 4}});
  AddIntEnum(module, "ODCostMatrixOutputDataType", {{"ORIGINS", 0}, {"DESTINATIONS", 1}, {"LINES", 2}});
  AddIntEnum(module, "LineShapeType", {{"NO_LINE", 0}, {"STRAIGHT_LINE", 1}});

  py::class_<SearchCursor>(module, "SearchCursor", "The rows of one output of a result.")
      .def("__iter__", [](SearchCursor& cursor) -> SearchCursor& { return cursor; })
      .def("__next__", &SearchCursor::Next)
      .def("__enter__", [](SearchCursor& cursor) -> SearchCursor& { return cursor; })
      .def("__exit__", [](SearchCursor& cursor, py::args) { cursor.Close(); });

  py::class_<InsertCursor>(module, "InsertCursor", "Rows for one input class of a solver object.")
      .def("insertRow", &InsertCursor::Insert, py::arg("row"))
      .def("flush", &InsertCursor::Flush)
      .def("__enter__", [](InsertCursor& cursor) -> InsertCursor& { return cursor; })
      .def("__exit__", [](InsertCursor& cursor, const py::object& type, const py::object&, const py::object&) {
        cursor.Exit(type);
      });

  py::class_<FieldMapping> mapping(module, "FieldMapping", "Which input field fills one class field, and its default.");
  mapping.def_property_readonly("fieldName", [](const FieldMapping& self) { return self.field; });
  AddSetting<std::optional<std::wstring>>(
      mapping, "mappedFieldName", [](const FieldMapping& self) { return self.mappings->MappedField(self.field); },
      [](FieldMapping& self, const std::optional<std::wstring>& mapped) {
        self.mappings->SetMappedField(self.field, mapped);
      });
  mapping.def_property(
      "defaultValue", [](const FieldMapping& self) { return self.mappings->DefaultValue(self.field); },
      [](FieldMapping& self, const py::object& value) { self.mappings->SetDefaultValue(self.field, value); });

  py::class_<FieldMappings>(module, "FieldMappings",
                            "Which input field fills each field of an input class, by the class field's name.")
      .def("__getitem__",
           [](const py::object& self, const std::wstring& name) {
             FieldMappings& mappings = self.cast<FieldMappings&>();
             return FieldMapping{self, &mappings, mappings.ClassField(name)};
           })
      .def("__contains__",
           [](const FieldMappings& self, const std::wstring& name) {
             return std::ranges::any_of(self.Fields(),
                                        [&](const std::wstring& field) { return EqualsNoCase(field, name); });
           })
      .def("__iter__", [](const FieldMappings& self) { return py::iter(py::cast(self.Fields())); })
      .def("__len__", [](const FieldMappings& self) { return self.Fields().size(); });

  py::class_<PathCosts>(module, "PathCosts", "The time and distance of every pair of a solved cost matrix.")
      .def(py::init<>())
      .def_property_readonly("network_build_time", &PathCosts::BuildTime)
      .def("write_arrow_files", &PathCosts::Write, py::arg("folder"), py::arg("locations_file_name"),
           py::arg("costs_file_name"), py::arg("max_batch_size") = 2147483647)
      .def("read_arrow_files", &PathCosts::Read, py::arg("folder"), py::arg("locations_file_names"),
           py::arg("costs_file_names"), py::arg("filter") = std::vector<PathText>{});

  py::class_<Result>(module, "Result", "What a solve gives: its state, its messages and its outputs.")
      .def_property_readonly("solveSucceeded", &Result::Succeeded)
      .def_property_readonly("isPartialSolution", &Result::Partial)
      .def("solverMessages", &Result::MessageList, py::arg("severity") = 0)
      .def("count", &Result::Count, py::arg("output_type"))
      .def("fieldNames", &Result::FieldNames, py::arg("output_type"))
      .def("export", &Result::Export, py::arg("output_type"), py::arg("output"))
      .def("searchCursor", &Result::Cursor, py::arg("output_type"), py::arg("field_names") = py::none(),
           py::arg("where_clause") = L"")
      .def("pathCosts", &Result::Costs)
      .def("saveRouteData", &Result::SaveRouteData, py::arg("output"))
      .def("saveAsLayerFile", &Result::SaveAsLayerFile, py::arg("output"))
      .def("extent", &Result::Extent, py::arg("output_type") = -1)
      .def(
          "toArrowTable",
          [](const Result& self, int32_t output, const std::vector<std::wstring>& field_names,
             const PathText& output_path, int64_t max_batch_size) {
            Ref<IGPRZArrowTableResult> table;
            Call(self.ODResult().ToArrowTable(output, field_names, output_path.text, max_batch_size, &table));
            std::optional<std::wstring> path;
            Call(table->get_CatalogPath(&path));
            return path;
          },
          py::arg("output_type"), py::arg("field_names"), py::arg("output_path") = PathText{},
          py::arg("max_batch_size") = 65536);

  py::class_<SolverObject> solver(module, "SolverObject", "What the solver objects of every analysis share.");
  solver.def_property("travelMode", &SolverObject::GetTravelMode, &SolverObject::SetTravelMode)
      .def("load", &SolverObject::Load, py::arg("input_type"), py::arg("input_data"), py::arg("append") = true,
           py::arg("max_count") = py::none(), py::arg("use_location_fields") = false,
           py::arg("field_mappings") = py::none())
      .def("fieldMappings", &SolverObject::Mappings, py::arg("input_type"), py::arg("input_data"),
           py::arg("use_location_fields") = false)
      .def("addFields", &SolverObject::AddFields, py::arg("input_type"), py::arg("field_description"))
      .def("count", &SolverObject::Count, py::arg("input_type"))
      .def(
          "fieldNames",
          [](const SolverObject& self, int32_t input, bool use_location_fields) {
            return self.FieldNames(input, use_location_fields);
          },
          py::arg("input_type"), py::arg("use_location_fields") = false)
      .def("insertCursor", &SolverObject::Insert, py::arg("input_type"), py::arg("field_names"),
           py::arg("append") = true)
      .def("solve", &SolverObject::Solve)
      .def_property_readonly("networkDataSource", &SolverObject::NetworkDataSource);
  AddSetting<std::vector<std::wstring>>(solver, "accumulateAttributes", &SolverObject::AccumulatedAttributes,
                                        &SolverObject::SetAccumulatedAttributes);
  AddProperty<IGPRZSolver, Units, &IGPRZSolver::get_TimeUnits, Units, &IGPRZSolver::put_TimeUnits>(solver, "timeUnits");
  AddProperty<IGPRZSolver, Units, &IGPRZSolver::get_DistanceUnits, Units, &IGPRZSolver::put_DistanceUnits>(
      solver, "distanceUnits");
  AddProperty<IGPRZSolver, bool, &IGPRZSolver::get_AllowSaveLayerFile, bool, &IGPRZSolver::put_AllowSaveLayerFile>(
      solver, "allowSaveLayerFile");
  AddProperty<IGPRZSolver, bool, &IGPRZSolver::get_IgnoreInvalidLocations, bool,
              &IGPRZSolver::put_IgnoreInvalidLocations>(solver, "ignoreInvalidLocations");
  AddProperty<IGPRZSolver, double, &IGPRZSolver::get_SearchTolerance, double, &IGPRZSolver::put_SearchTolerance>(
      solver, "searchTolerance");
  AddProperty<IGPRZSolver, Units, &IGPRZSolver::get_SearchToleranceUnits, Units,
              &IGPRZSolver::put_SearchToleranceUnits>(solver, "searchToleranceUnits");
  AddProperty<IGPRZSolver, bool, &IGPRZSolver::get_AllowAutoRelocate, bool, &IGPRZSolver::put_AllowAutoRelocate>(
      solver, "allowAutoRelocate");
  AddSourcesProperty<&IGPRZSolver::get_SearchSources, &IGPRZSolver::put_SearchSources>(solver, "searchSources");
  AddSourcesProperty<&IGPRZSolver::get_SearchQuery, &IGPRZSolver::put_SearchQuery>(solver, "searchQuery");
  AddProperty<IGPRZSolver, std::wstring, &IGPRZSolver::get_OverridesJson, std::wstring_view,
              &IGPRZSolver::put_OverridesJson>(solver, "overrides");
  AddProperty<IGPRZSolver, std::wstring, &IGPRZSolver::get_LocateSettingsJson, std::wstring_view,
              &IGPRZSolver::put_LocateSettingsJson>(solver, "locateSettingsJson");
  solver.def_property("timeOfDay", &SolverObject::GetTimeOfDay, &SolverObject::SetTimeOfDay);
  AddSetting<int32_t>(
      solver, "timeZoneForTimeOfDay",
      [](const SolverObject& self) { return CodeToPython("TimeZoneUsage", self.GetTimeZoneForTimeOfDay()); },
      &SolverObject::SetTimeZoneForTimeOfDay);

  py::class_<ODCostMatrix, SolverObject> od(module, "ODCostMatrix", "The costs from origins to destinations.");
  od.def(py::init<const py::object&>(), py::arg("network"));
  AddProperty<IGPRZODCostMatrixSolver, Variant, &IGPRZODCostMatrixSolver::get_DefaultTargetDestinationCount,
              const Variant&, &IGPRZODCostMatrixSolver::put_DefaultTargetDestinationCount>(
      od, "defaultDestinationCount", /*whole_numbers=*/true);
  AddProperty<IGPRZODCostMatrixSolver, Variant, &IGPRZODCostMatrixSolver::get_DefaultCutoff, const Variant&,
              &IGPRZODCostMatrixSolver::put_DefaultCutoff>(od, "defaultImpedanceCutoff");
  AddCodeProperty<IGPRZODCostMatrixSolver, &IGPRZODCostMatrixSolver::get_OutputLines,
                  &IGPRZODCostMatrixSolver::put_OutputLines>(od, "lineShapeType", "LineShapeType");

  AddIntEnum(module, "RouteInputDataType",
             {{"STOPS", 0}, {"POINT_BARRIERS", 1}, {"LINE_BARRIERS", 2}, {"POLYGON_BARRIERS", 3}});
  AddIntEnum(module, "RouteOutputDataType",
             {{"STOPS", 0},
              {"ROUTES", 1},
              {"ROUTE_EDGES", 2},
              {"DIRECTION_POINTS", 3},
              {"DIRECTION_LINES", 4},
              {"DIRECTIONS", 5},
              {"ROUTE_JUNCTIONS", 6},
              {"ROUTE_TURNS", 7}});
  AddIntEnum(module, "RouteShapeType",
             {{"NONE", 0}, {"STRAIGHT_LINE", 1}, {"TRUE_SHAPE", 2}, {"TRUE_SHAPE_WITH_MEASURES", 3}});
  AddIntEnum(
      module, "ClosestFacilityInputDataType",
      {{"FACILITIES", 0}, {"INCIDENTS", 1}, {"POINT_BARRIERS", 2}, {"LINE_BARRIERS", 3}, {"POLYGON_BARRIERS", 4}});
  AddIntEnum(module, "ClosestFacilityOutputDataType",
             {{"INCIDENTS", 0},
              {"FACILITIES", 1},
              {"ROUTES", 2},
              {"CLOSEST_FACILITIES", 3},
              {"DIRECTION_POINTS", 4},
              {"DIRECTION_LINES", 5},
              {"DIRECTIONS", 6}});
  AddIntEnum(module, "TravelDirection", {{"FROM_FACILITY", 0}, {"TO_FACILITY", 1}});
  AddIntEnum(module, "TimeOfDayUsage", {{"START_TIME", 0}, {"END_TIME", 1}});

  // What the analyses that make routes share.
  const auto add_directions = [](auto& type) {
    using D = IGPRZRouteAndDirectionsSolver;
    AddProperty<D, bool, &D::get_AllowSaveRouteData, bool, &D::put_AllowSaveRouteData>(type, "allowSaveRouteData");
    AddProperty<D, Units, &D::get_DirectionsDistanceUnits, Units, &D::put_DirectionsDistanceUnits>(
        type, "directionsDistanceUnits");
    AddProperty<D, std::wstring, &D::get_DirectionsLanguage, std::wstring_view, &D::put_DirectionsLanguage>(
        type, "directionsLanguage");
    AddProperty<D, int32_t, &D::get_DirectionsStyle, int32_t, &D::put_DirectionsStyle>(type, "directionsStyle");
    AddProperty<D, bool, &D::get_ReturnDirections, bool, &D::put_ReturnDirections>(type, "returnDirections");
    AddProperty<D, bool, &D::get_DirectionsEnabled, bool, &D::put_DirectionsEnabled>(type, "directionsEnabled");
  };

  py::class_<Route, SolverObject> route(module, "Route", "The best route through stops, in their order or the best.");
  route.def(py::init<const py::object&>(), py::arg("network"));
  using R = IGPRZRouteSolver;
  AddProperty<R, bool, &R::get_FindBestSequence, bool, &R::put_FindBestSequence>(route, "findBestSequence");
  AddProperty<R, bool, &R::get_PreserveFirstStop, bool, &R::put_PreserveFirstStop>(route, "preserveFirstStop");
  AddProperty<R, bool, &R::get_PreserveLastStop, bool, &R::put_PreserveLastStop>(route, "preserveLastStop");
  AddProperty<R, bool, &R::get_ReturnRouteEdges, bool, &R::put_ReturnRouteEdges>(route, "returnRouteEdges");
  AddProperty<R, bool, &R::get_ReturnRouteJunctions, bool, &R::put_ReturnRouteJunctions>(route, "returnRouteJunctions");
  AddProperty<R, bool, &R::get_ReturnRouteTurns, bool, &R::put_ReturnRouteTurns>(route, "returnRouteTurns");
  AddProperty<R, bool, &R::get_ReturnToStart, bool, &R::put_ReturnToStart>(route, "returnToStart");
  AddCodeProperty<R, &R::get_RouteShapeType, &R::put_RouteShapeType>(route, "routeShapeType", "RouteShapeType");
  AddCodeProperty<R, &R::get_TimeZoneForTimeFields, &R::put_TimeZoneForTimeFields>(route, "timeZoneForTimeFields",
                                                                                   "TimeZoneUsage");
  add_directions(route);

  py::class_<ClosestFacility, SolverObject> closest(module, "ClosestFacility",
                                                    "The nearest facilities of each incident.");
  closest.def(py::init<const py::object&>(), py::arg("network"));
  using C = IGPRZClosestFacilitySolver;
  AddProperty<C, Variant, &C::get_DefaultCutoff, const Variant&, &C::put_DefaultCutoff>(closest,
                                                                                        "defaultImpedanceCutoff");
  AddProperty<C, int32_t, &C::get_NumberOfFacilitiesToFind, int32_t, &C::put_NumberOfFacilitiesToFind>(
      closest, "defaultTargetFacilityCount");
  AddCodeProperty<C, &C::get_RouteShapeType, &C::put_RouteShapeType>(closest, "routeShapeType", "RouteShapeType");
  AddCodeProperty<C, &C::get_TimeOfDayUsage, &C::put_TimeOfDayUsage>(closest, "timeOfDayUsage", "TimeOfDayUsage");
  AddCodeProperty<C, &C::get_TravelDirection, &C::put_TravelDirection>(closest, "travelDirection", "TravelDirection");
  add_directions(closest);

  AddIntEnum(
      module, "LocationAllocationInputDataType",
      {{"FACILITIES", 0}, {"DEMAND_POINTS", 1}, {"POINT_BARRIERS", 2}, {"LINE_BARRIERS", 3}, {"POLYGON_BARRIERS", 4}});
  AddIntEnum(module, "LocationAllocationOutputDataType", {{"FACILITIES", 0}, {"DEMAND_POINTS", 1}, {"LINES", 2}});
  AddIntEnum(module, "LocationAllocationProblemType",
             {{"MAXIMIZE_ATTENDANCE", 0},
              {"MAXIMIZE_CAPACITATED_COVERAGE", 1},
              {"MAXIMIZE_COVERAGE", 2},
              {"MAXIMIZE_MARKET_SHARE", 3},
              {"MINIMIZE_FACILITIES", 4},
              {"MINIMIZE_IMPEDANCE", 5},
              {"TARGET_MARKET_SHARE", 6}});
  py::class_<LocationAllocation, SolverObject> allocation(
      module, "LocationAllocation", "Which facilities to open so that they serve the demand best.");
  allocation.def(py::init<const py::object&>(), py::arg("network"));
  using L = IGPRZLocationAllocationSolver;
  AddProperty<L, int32_t, &L::get_NumberOfFacilitiesToFind, int32_t, &L::put_NumberOfFacilitiesToFind>(allocation,
                                                                                                       "facilityCount");
  AddCodeProperty<L, &L::get_ProblemType, &L::put_ProblemType>(allocation, "problemType",
                                                               "LocationAllocationProblemType");
  AddProperty<L, Variant, &L::get_DefaultMeasurementCutoff, const Variant&, &L::put_DefaultMeasurementCutoff>(
      allocation, "defaultMeasurementCutoff");
  AddProperty<L, double, &L::get_DefaultCapacity, double, &L::put_DefaultCapacity>(allocation, "defaultCapacity");
  AddProperty<L, double, &L::get_TargetMarketShare, double, &L::put_TargetMarketShare>(allocation, "targetMarketShare");
  AddCodeProperty<L, &L::get_AllocationLineShape, &L::put_AllocationLineShape>(allocation, "allocationLineShape",
                                                                               "LineShapeType");
  AddProperty<L, int32_t, &L::get_MeasurementTransformationModel, int32_t, &L::put_MeasurementTransformationModel>(
      allocation, "decayFunctionType");
  AddProperty<L, double, &L::get_MeasurementTransformationFactor, double, &L::put_MeasurementTransformationFactor>(
      allocation, "decayFunctionParameterValue");
  AddCodeProperty<L, &L::get_TravelDirection, &L::put_TravelDirection>(allocation, "travelDirection",
                                                                       "TravelDirection");

  AddIntEnum(module, "ServiceAreaInputDataType",
             {{"FACILITIES", 0}, {"POINT_BARRIERS", 1}, {"LINE_BARRIERS", 2}, {"POLYGON_BARRIERS", 3}});
  AddIntEnum(module, "ServiceAreaOutputDataType", {{"FACILITIES", 0}, {"LINES", 1}, {"POLYGONS", 2}});
  py::class_<ServiceArea, SolverObject> area(module, "ServiceArea",
                                             "The streets and the area that can be reached within given costs.");
  area.def(py::init<const py::object&>(), py::arg("network"));
  using S = IGPRZServiceAreaSolver;
  AddSetting<std::vector<double>>(
      area, "defaultImpedanceCutoffs",
      [](const SolverObject& self) {
        Ref<DoubleArray> breaks;
        Call(self.WithSolver<S>([&](S& solver) { return solver.get_BreakValues(&breaks); }));
        return breaks ? breaks->Items() : std::vector<double>{};
      },
      [](SolverObject& self, const std::vector<double>& breaks) {
        Call(self.WithSolver<S>([&](S& solver) { return solver.put_BreakValues(Make<DoubleArray>(breaks)); }));
      });
  AddProperty<S, int32_t, &S::get_PolygonsForMultipleFacilities, int32_t, &S::put_PolygonsForMultipleFacilities>(
      area, "geometryAtOverlap");
  AddProperty<S, int32_t, &S::get_PolygonOverlapType, int32_t, &S::put_PolygonOverlapType>(area, "geometryAtCutoff");
  AddProperty<S, int32_t, &S::get_OutputType, int32_t, &S::put_OutputType>(area, "outputType");
  AddProperty<S, int32_t, &S::get_PolygonDetail, int32_t, &S::put_PolygonDetail>(area, "polygonDetail");
  AddCodeProperty<S, &S::get_TravelDirection, &S::put_TravelDirection>(area, "travelDirection", "TravelDirection");
  AddProperty<S, double, &S::get_PolygonTrimDistance, double, &S::put_PolygonTrimDistance>(area, "polygonTrimDistance");
  AddProperty<S, Units, &S::get_PolygonTrimDistanceUnits, Units, &S::put_PolygonTrimDistanceUnits>(
      area, "polygonTrimDistanceUnits");
  AddSetting<std::vector<std::wstring>>(
      area, "excludeSourcesFromPolygons",
      [](const SolverObject& self) {
        Ref<StringArray> sources;
        Call(self.WithSolver<S>([&](S& solver) { return solver.get_ExcludeSourcesFromPolygons(&sources); }));
        return sources ? sources->Items() : std::vector<std::wstring>{};
      },
      [](SolverObject& self, const std::vector<std::wstring>& sources) {
        Call(self.WithSolver<S>(
            [&](S& solver) { return solver.put_ExcludeSourcesFromPolygons(Make<StringArray>(sources)); }));
      });

  AddIntEnum(module, "VehicleRoutingProblemInputDataType",
             {{"ORDERS", 100},
              {"DEPOTS", 101},
              {"ROUTES", 102},
              {"BREAKS", 103},
              {"ROUTE_ZONES", 104},
              {"ROUTE_RENEWALS", 105},
              {"ORDER_PAIRS", 106},
              {"POINT_BARRIERS", 107},
              {"LINE_BARRIERS", 108},
              {"POLYGON_BARRIERS", 109},
              {"ORDER_SPECIALTIES", 110},
              {"ROUTE_SPECIALTIES", 111}});
  AddIntEnum(module, "VehicleRoutingProblemOutputDataType",
             {{"ORDERS", 100},
              {"DEPOTS", 101},
              {"DEPOT_VISITS", 102},
              {"BREAKS", 103},
              {"ROUTES", 104},
              {"DIRECTION_POINTS", 105},
              {"DIRECTION_LINES", 106}});
  AddIntEnum(module, "PenaltyFactor", {{"LOW", 0}, {"MEDIUM", 1}, {"HIGH", 2}});
  AddIntEnum(module, "TimeZoneUsage", {{"LOCAL_TIME_AT_LOCATIONS", 0}, {"UTC", 1}});
  py::class_<VehicleRoutingProblem, SolverObject> vrp(
      module, "VehicleRoutingProblem",
      "Which vehicle serves which orders, in what order and when. The inputs and outputs are the analysis classes.");
  // Scripts speak the classes' own fields: schema 2.
  vrp.def(py::init<const py::object&, int32_t>(), py::arg("network"), py::arg("schema_version") = 2);
  using V = IGPRZVehicleRoutingProblemSolver;
  AddProperty<V, Variant, &V::get_DefaultDate, const Variant&, &V::put_DefaultDate>(vrp, "defaultDate");
  AddCodeProperty<V, &V::get_ExcessTransitFactor, &V::put_ExcessTransitFactor>(vrp, "excessTransitTimeImportance",
                                                                               "PenaltyFactor");
  AddCodeProperty<V, &V::get_TimeWindowFactor, &V::put_TimeWindowFactor>(vrp, "timeWindowViolationImportance",
                                                                         "PenaltyFactor");
  AddProperty<V, bool, &V::get_PopulateStopShapes, bool, &V::put_PopulateStopShapes>(vrp, "populateStopShapes");
  AddCodeProperty<V, &V::get_RouteShapeType, &V::put_RouteShapeType>(vrp, "routeShapeType", "RouteShapeType");
  AddProperty<V, bool, &V::get_SpatiallyClusterRoutes, bool, &V::put_SpatiallyClusterRoutes>(vrp,
                                                                                             "spatiallyClusterRoutes");
  AddCodeProperty<V, &V::get_TimeZoneForTimeFields, &V::put_TimeZoneForTimeFields>(vrp, "timeZoneForTimeFields",
                                                                                   "TimeZoneUsage");
  add_directions(vrp);

  AddIntEnum(module, "LastMileDeliveryInputDataType",
             {{"ORDERS", 200},
              {"DEPOTS", 201},
              {"ROUTES", 202},
              {"ORDER_SPECIALTIES", 203},
              {"ROUTE_SPECIALTIES", 204},
              {"ZONES", 205},
              {"POINT_BARRIERS", 206},
              {"LINE_BARRIERS", 207},
              {"POLYGON_BARRIERS", 208}});
  AddIntEnum(module, "LastMileDeliveryOutputDataType",
             {{"ORDERS", 250},
              {"DEPOTS", 251},
              {"DEPOT_VISITS", 252},
              {"ROUTES", 253},
              {"DIRECTION_POINTS", 254},
              {"DIRECTION_LINES", 255}});
  py::class_<LastMileDelivery, SolverObject> last_mile(
      module, "LastMileDelivery", "Many small orders served from depots by routes that keep to their zones.");
  last_mile.def(py::init<const py::object&>(), py::arg("network"));
  using M = IGPRZLastMileDeliverySolver;
  AddProperty<M, Variant, &M::get_EarliestRouteStartDate, const Variant&, &M::put_EarliestRouteStartDate>(
      last_mile, "earliestRouteStartDate");
  AddProperty<M, Variant, &M::get_EarliestRouteStartTime, const Variant&, &M::put_EarliestRouteStartTime>(
      last_mile, "earliestRouteStartTime");
  AddProperty<M, Variant, &M::get_MaxRouteTotalTime, const Variant&, &M::put_MaxRouteTotalTime>(last_mile,
                                                                                                "maxRouteTotalTime");
  AddProperty<M, int32_t, &M::get_SequenceGap, int32_t, &M::put_SequenceGap>(last_mile, "sequenceGap");
  AddCodeProperty<M, &M::get_RouteShapeType, &M::put_RouteShapeType>(last_mile, "routeShapeType", "RouteShapeType");
  AddCodeProperty<M, &M::get_TimeZoneForTimeFields, &M::put_TimeZoneForTimeFields>(last_mile, "timeZoneForTimeFields",
                                                                                   "TimeZoneUsage");
  add_directions(last_mile);
}

}  // namespace kovu::python
