/*
 * Serves the results of an OD cost matrix solve to scripts. Counts, extents, cursors and exports
 * take one of three routes: a service's result is read from its output tables, origins and
 * destinations of a local solve go to the base class, and the lines of a local solve are walked
 * straight from the stored matrix. OnSolveSucceeded fixes the matrix and the lookups for that
 * walk, so it has to run before line rows are requested. LineFields is the one definition of the
 * line columns, shared by cursors, exports and Arrow tables.
 */
#include "travexor/scripting/od/od_cost_matrix_result_object.h"

#include <cstdlib>
#include <system_error>

#include "platform/framework/files.h"
#include "platform/network/output_table.h"
#include "platform/store/catalog.h"
#include "platform/store/row_loader.h"
#include "travexor/context/named_set.h"
#include "travexor/context/output_place.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/scripting/catalog_path.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/od_cost_matrix.h"
#include "travexor/scripting/cursors/result_search_cursor.h"
#include "travexor/scripting/messages.h"
#include "travexor/scripting/network/catalog_path.h"
#include "travexor/scripting/od/messages.h"
#include "travexor/scripting/od/od_cost_matrix_solver_object.h"
#include "travexor/scripting/od/path_costs.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"

namespace fs = std::filesystem;

namespace kovu {
namespace {

// The output codes as plain integers, the form in which scripts pass them, and constant so that
// they can serve as case labels.
constexpr int32_t kOrigins = static_cast<int32_t>(ODCostMatrixOutput::kOrigins);
constexpr int32_t kDestinations = static_cast<int32_t>(ODCostMatrixOutput::kDestinations);
constexpr int32_t kLines = static_cast<int32_t>(ODCostMatrixOutput::kLines);

// Joins names for a message: Total_Time and Total_Distance become "Total_Time", "Total_Distance".
// An empty list gives an empty text.
std::wstring QuotedList(const std::vector<std::wstring>& names) {
  std::wstring text;
  for (const std::wstring& name : names) text += (text.empty() ? L"\"" : L", \"") + name + L"\"";
  return text;
}

}  // namespace

/// The lines of a result as rows for a search cursor, one origin's row of the matrix at a time.
class ODLineRowSource final : public ResultRowSource {
 public:
  /// Holds the result, and so its matrix, as long as the cursor lives.
  ODLineRowSource(Ref<const GPRZODCostMatrixSolverResult> result, Ref<SpatialReference> reference)
      : holder_(std::move(result)),
        result_(*holder_),
        walk_(*result_.matrix_, *result_.lookups_),
        reference_(std::move(reference)) {
    // The walk has already dereferenced the matrix and the lookups, so callers run Matrix() first,
    // which throws when either is absent. Fields and columns are filled together, so that index k
    // means the same line field in both.
    for (const auto& line : result_.LineFields()) {
      fields_.push_back(line.field);
      columns_.push_back(line.column);
    }
    // Names and end points are looked up in the result's maps on each row, so the maps have to be
    // filled before the first one.
    result_.ReadNamesAndPoints();
  }

  const std::vector<Field>& Fields() const override { return fields_; }
  GeometryType ShapeType() const override { return GeometryType::kPolyline; }

  bool Next(std::vector<Variant>& values, Ref<Geometry>& shape) override {
    if (!walk_.Next()) return false;
    // IDs are numbered from 1 in the order of the walk and start afresh with each row source.
    ++line_id_;
    values.resize(fields_.size());
    for (size_t k = 0; k < fields_.size(); ++k) SetValue(k, values[k]);
    // Callers reuse this variable from row to row; without the reset a line whose ends have no
    // point would keep the shape of the line before.
    shape = nullptr;
    if (wants_shapes_) SetStraightLine(shape);
    return true;
  }

  void WantShapes() override { wants_shapes_ = true; }

 private:
  /// The value of field `k` on the current line.
  void SetValue(size_t k, Variant& value) const {
    using Kind = ODLineColumn::Kind;
    switch (columns_[k].kind) {
      case Kind::kOriginId:
        value = walk_.origin_id();
        break;
      case Kind::kOriginOid:
        value = InputOid(result_.origin_inputs_, walk_.origin_id());
        break;
      case Kind::kDestinationId:
        value = walk_.destination_id();
        break;
      case Kind::kDestinationOid:
        value = InputOid(result_.destination_inputs_, walk_.destination_id());
        break;
      case Kind::kDestinationRank:
        value = walk_.rank();
        break;
      case Kind::kCost:
        SetCostOrName(k, value);
        break;
    }
  }

  /// A field of kind kCost: the line's ID, an end's name, or a cost in the script's units.
  void SetCostOrName(size_t k, Variant& value) const {
    // The line's ID and the two names are built in LineFields without a kind and so carry the
    // default, kCost. They have to be told apart by name first, because their columns refer to no
    // attribute of the matrix.
    const std::wstring& field = fields_[k].name;
    if (field == L"ObjectID") {
      value = line_id_;
    } else if (field == L"OriginName") {
      value = NameOf(result_.origin_names_, walk_.origin_id());
    } else if (field == L"DestinationName") {
      value = NameOf(result_.destination_names_, walk_.destination_id());
    } else {
      const ODLineColumn& cost = columns_[k];
      // The matrix keeps costs in the attribute's own units. With from in minutes and to in hours,
      // a stored cost of 90 comes out as 1.5.
      value = ConvertUnits(walk_.cost(cost.attribute), cost.from, cost.to);
    }
  }

  /// The straight line from the current line's origin to its destination, where both have a point.
  void SetStraightLine(Ref<Geometry>& shape) const {
    // If either end has no point the shape stays null, and the line is still returned with its
    // values.
    const auto from = result_.origin_points_.find(walk_.origin_id());
    const auto to = result_.destination_points_.find(walk_.destination_id());
    if (from != result_.origin_points_.end() && to != result_.destination_points_.end()) {
      shape = MakePolyline({from->second, to->second}, reference_);
    }
  }

  // Translates an ID of the analysis into the matching input ID. The value is null when no map was
  // set or when the map does not hold the ID.
  static Variant InputOid(const std::shared_ptr<const InputOidMap>& ids, int32_t id) {
    if (!ids) return Variant::Null();
    const auto found = ids->find(id);
    return found == ids->end() ? Variant::Null() : Variant(found->second);
  }

  // A missing name gives an empty text, not null as a missing input ID does.
  static Variant NameOf(const std::unordered_map<int32_t, std::wstring>& names, int32_t id) {
    const auto found = names.find(id);
    return found == names.end() ? Variant(std::wstring()) : Variant(found->second);
  }

  // Members are initialised in the order of declaration, and the next ones depend on it: result_
  // refers to the object that holder_ keeps alive, and walk_ to the matrix and lookups of result_.
  Ref<const GPRZODCostMatrixSolverResult> holder_;
  const GPRZODCostMatrixSolverResult& result_;
  ODLineWalk walk_;
  Ref<SpatialReference> reference_;
  std::vector<Field> fields_;
  std::vector<ODLineColumn> columns_;
  int32_t line_id_ = 0;
  bool wants_shapes_ = false;
};

namespace {

/// The lines' table at `path`: the fields of the lines but their ID, and a line shape when they have one, which the
/// lines are then asked for.
TableDefinition LinesDefinitionAt(std::wstring_view path, ODLineRowSource& lines,
                                  const Ref<SpatialReference>& reference, bool with_shapes) {
  TableDefinition definition;
  for (const Field& field : lines.Fields()) {
    // The ID is left out here and gets an empty name in NamesOfLineValues; both must skip the same
    // field, or later values would go under the wrong names.
    if (field.type != FieldType::kOid) definition.fields.push_back(field);
  }
  if (with_shapes) {
    // The shape field goes after the others, so that the positions of the value fields still match
    // the order in which NamesOfLineValues counts them.
    definition.fields.push_back(MakeShapeField({GeometryType::kPolyline, reference}));
    lines.WantShapes();
  }
  // LoadLines looks for the names that come back from this call, so they have to be taken from the
  // finished definition and not from the lines.
  definition.fields = OutputFieldsAt(path, std::move(definition.fields));
  return definition;
}

/// The name that each of the lines' values is written under, in the order of the lines' fields; none for the ID.
std::vector<std::wstring> NamesOfLineValues(const ODLineRowSource& lines, const TableDefinition& definition) {
  std::vector<std::wstring> names;
  // The index moves on only past fields that were kept. For ObjectID, OriginID, OriginOID the
  // names are an empty one, then those of definition fields 0 and 1.
  for (size_t field = 0; const Field& line_field : lines.Fields())
    names.push_back(line_field.type == FieldType::kOid ? std::wstring() : definition.fields[field++].name);
  return names;
}

/// One transaction for all the lines, written many to a statement: committing each on its own takes minutes for a
/// million.
void LoadLines(Table& target, ODLineRowSource& lines, const std::vector<std::wstring>& names, bool with_shapes) {
  RowLoader loader(target);
  // One row buffer serves all the lines, so each pass has to set its fields again, null values
  // included, or those of the previous line would be inserted once more.
  Row& buffer = loader.buffer();
  std::vector<Variant> values;
  Ref<Geometry> shape;
  std::vector<int> targets;
  // Positions are resolved once, before the loop, rather than for each of what may be millions of
  // lines. A value at -1 is not written.
  for (const std::wstring& name : names) targets.push_back(name.empty() ? -1 : target.FindField(name));
  while (lines.Next(values, shape)) {
    for (size_t k = 0; k < values.size(); ++k) {
      if (targets[k] >= 0) buffer.Set(targets[k], values[k]);
    }
    if (with_shapes) buffer.SetShape(shape);
    loader.Insert();
  }
  // Insert gathers lines into larger statements, so those still waiting have to be written at the
  // end.
  loader.Flush();
}

}  // namespace

// Deletes the folders that ArrowTableTarget made for tables without a path, so such a file lasts
// no longer than this result. Failures are ignored, since a destructor must not throw.
GPRZODCostMatrixSolverResult::~GPRZODCostMatrixSolverResult() {
  for (const fs::path& folder : temporary_folders_) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
}

void GPRZODCostMatrixSolverResult::SetInputOids(std::shared_ptr<const InputOidMap> origins,
                                                std::shared_ptr<const InputOidMap> destinations) {
  origin_inputs_ = std::move(origins);
  destination_inputs_ = std::move(destinations);
}

void GPRZODCostMatrixSolverResult::SetODSolver(GPRZODCostMatrixSolver* solver) { solver_object_ = solver; }

std::wstring GPRZODCostMatrixSolverResult::OutputClassName(int32_t output) const {
  switch (output) {
    case kOrigins:
      return L"Origins";
    case kDestinations:
      return L"Destinations";
    case kLines:
      return L"ODLines";
    default:
      return {};
  }
}

std::vector<int32_t> GPRZODCostMatrixSolverResult::OutputCodes() const { return {kOrigins, kDestinations, kLines}; }

void GPRZODCostMatrixSolverResult::AddClassOutputFields(int32_t output, std::wstring_view,
                                                        std::vector<OutputField>& fields) const {
  // The classes hold no count field. The new field reads ObjectID, and its ids map then turns that
  // ID into the count: with 7 mapped to 3, row 7 shows 3. The map is shared rather than copied, so
  // the field sees what OnSolveSucceeded puts into it.
  const auto add_count = [&](std::wstring_view name, std::shared_ptr<const OidIdMap> counts) {
    AddOutputField(fields, name, L"ObjectID", Units::kUnknown, Units::kUnknown, FieldType::kInteger);
    std::ranges::find_if(fields, [&](const OutputField& field) { return field.field.name == name; })->ids = counts;
  };
  if (output == kOrigins) {
    const std::wstring cutoff = L"Cutoff_" + impedance_attribute();
    // The units decide, not the attribute's name: an impedance other than the distance attribute
    // but in the same units still has its cutoff converted to the output distance units. An
    // impedance whose units match neither attribute gets no Cutoff field.
    if (impedance_units() == distance_attribute_units()) {
      AddOutputField(fields, L"Cutoff", cutoff, impedance_units(), output_distance_units());
    } else if (impedance_units() == time_attribute_units()) {
      AddOutputField(fields, L"Cutoff", cutoff, impedance_units(), output_time_units());
    }
    add_count(L"DestinationCount", destination_counts_);
  } else if (output == kDestinations) {
    add_count(L"OriginCount", origin_counts_);
  }
}

// Gives the attribute's index in the matrix, ignoring case. There is none for an empty name or
// before a matrix is held, and then LineFields leaves the cost field out.
std::optional<uint32_t> GPRZODCostMatrixSolverResult::StoreAttribute(std::wstring_view name) const {
  if (!matrix_ || name.empty()) return std::nullopt;
  const std::vector<std::wstring>& names = matrix_->AttributeNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (EqualsNoCase(names[i], name)) return static_cast<uint32_t>(i);
  }
  return std::nullopt;
}

// Each entry pairs the field's name and type, for tables and cursors, with the column that tells
// where its value comes from. The last member marks the fields that ArrowColumnsOf leaves out:
// ObjectID and the two names.
std::vector<GPRZODCostMatrixSolverResult::LineField> GPRZODCostMatrixSolverResult::LineFields() const {
  using Kind = ODLineColumn::Kind;
  const auto id = [](std::wstring name, Kind kind) {
    return LineField{{.name = name, .type = FieldType::kInteger}, {ToUtf8(name), kind}};
  };
  const auto text = [](std::wstring name) {
    return LineField{{.name = name, .type = FieldType::kString, .length = 500}, {ToUtf8(name)}, true};
  };
  std::vector<LineField> fields{
      {{.name = L"ObjectID", .type = FieldType::kOid}, {"ObjectID"}, true},
      id(L"OriginID", Kind::kOriginId),
      id(L"OriginOID", Kind::kOriginOid),
      text(L"OriginName"),
      id(L"DestinationID", Kind::kDestinationId),
      id(L"DestinationOID", Kind::kDestinationOid),
      text(L"DestinationName"),
      id(L"DestinationRank", Kind::kDestinationRank),
  };
  // An attribute that the script names twice in two spellings gives its field once, as in the other outputs.
  const auto cost = [&](std::wstring name, std::wstring_view attribute, Units from, Units to) {
    const auto same = [&](const LineField& field) { return EqualsNoCase(field.field.name, name); };
    if (std::ranges::any_of(fields, same)) return;
    // An attribute that the matrix does not hold gives no field, so a cost column that exists has
    // an index found in the matrix.
    if (const std::optional<uint32_t> index = StoreAttribute(attribute)) {
      fields.push_back({{.name = name, .type = FieldType::kDouble}, {ToUtf8(name), Kind::kCost, *index, from, to}});
    }
  };
  cost(L"Total_Time", time_attribute(), time_attribute_units(), output_time_units());
  cost(L"Total_Distance", distance_attribute(), distance_attribute_units(), output_distance_units());
  // An impedance in unknown units has nothing to be converted to, so it is given as stored.
  if (impedance_units() == Units::kUnknown) {
    cost(L"Total_Other", impedance_attribute(), Units::kUnknown, Units::kUnknown);
  }
  for (const auto& [attribute, units] : accumulated_units()) {
    // Unknown units stay as they are, time units become the output time units, and the rest are
    // taken as distances.
    const Units to = units == Units::kUnknown ? units
                     : IsTimeUnit(units)      ? output_time_units()
                                              : output_distance_units();
    // The suffix names the units of the output, not those of the matrix, so the field's name
    // changes when the script picks other output units.
    const std::wstring suffix = units == Units::kUnknown ? L"Other" : std::wstring(UnitName(to));
    cost(L"Total_" + attribute + L"_" + suffix, attribute, units, to);
  }
  return fields;
}

// The lookups are tested too, because they are made only when both end tables exist: a matrix can
// be held without them. Export, SearchCursor, get_PathCosts and ToArrowTable call this before they
// use either.
const RZODCostMatrixResult& GPRZODCostMatrixSolverResult::Matrix() const {
  if (!matrix_ || !lookups_) throw HrException(E_FAIL, Message::ResultNotAvailable());
  return *matrix_;
}

ODLineCounts GPRZODCostMatrixSolverResult::LineCounts() const {
  ODLineCounts counts;
  Variant count;
  // The default count is left unset when there is no solver object, when the call fails, or when
  // the value is empty, not an integer or negative. Zero is accepted and passed on.
  if (solver_object_ && Succeeded(solver_object_->get_DefaultTargetDestinationCount(&count))) {
    const std::optional<int32_t> value = count.HasValue() ? count.TryInt32() : std::nullopt;
    if (value && *value >= 0) counts.by_default = static_cast<uint32_t>(*value);
  }
  // The counts are read as the search that solved the matrix read them.
  const Ref<NetworkDataset> network = Get(context(), &IRZContext::get_NetworkDataset);
  const Ref<IRZSolver> solver = Get(context(), &IRZContext::get_Solver);
  // A solver need not offer these interfaces. One that is missing leaves its setting as
  // ODLineCounts starts it, rather than failing the whole result.
  const auto overrides_of = As<IRZSolverOverrides>(solver.get());
  const Ref<PropertySet> overrides =
      overrides_of ? Get(overrides_of, &IRZSolverOverrides::get_SolverOverrides) : nullptr;
  counts.zero_is_default = ReadUseRuntimeFlag(network.get(), overrides.get());
  if (const auto matrix_solver = As<IRZODCostMatrixSolverImpl>(solver.get()))
    counts.split_count = Get(matrix_solver, &IRZODCostMatrixSolverImpl::get_SplitCount);
  if (const auto matrix_solver = As<IRZODCostMatrixSolver>(solver.get())) {
    Variant cutoff;
    if (Succeeded(matrix_solver->get_DefaultCutoff(&cutoff)) && cutoff.HasValue())
      counts.default_cutoff = cutoff.ToDouble();
  }
  return counts;
}

// The order matters: the matrix is taken first, the lookups are built from it with the settings of
// LineCounts, and the walk over both then fills the two count maps.
HRESULT GPRZODCostMatrixSolverResult::OnSolveSucceeded() {
  return Guard([&] {
    // A job's lines are its outputs; only a matrix solved here is walked.
    if (!context() || IsServiceResult()) return;
    // A later solve of the solver object gives its context a new matrix; this one stays as it is.
    matrix_ = As<RZODCostMatrixResult>(Get(context(), &IRZContext::get_Result));
    const Ref<Table> origins = OutputTable(kOrigins);
    const Ref<Table> destinations = OutputTable(kDestinations);
    if (!matrix_ || !origins || !destinations) return;
    lookups_ = std::make_unique<ODLineLookups>(
        MakeODLineLookups(*matrix_, *origins, *destinations, L"Cutoff_" + impedance_attribute(), LineCounts()));
    // Each origin counts its lines, and each destination the lines that reach it.
    const auto add_one = [](Variant& count) { count = count.HasValue() ? count.ToInt32() + 1 : 1; };
    for (ODLineWalk walk(*matrix_, *lookups_); walk.Next();) {
      add_one((*destination_counts_)[walk.origin_id()]);
      add_one((*origin_counts_)[walk.destination_id()]);
    }
    // try_emplace leaves existing counts alone and adds 0 only for rows without a line. With
    // origins 1 and 2 and three lines, all from origin 1, the counts are 3 and 0.
    for (const Row& row : origins->Search()) destination_counts_->try_emplace(row.Id32(), 0);
    for (const Row& row : destinations->Search()) origin_counts_->try_emplace(row.Id32(), 0);
  });
}

// Writes the lines of the matrix into the ODLines class of the given context. It does nothing when
// the result does not keep its rows outside the classes, or when the context has no such class.
void GPRZODCostMatrixSolverResult::AddKeptRows(IRZContext& saved) const {
  const Ref<Table> lines = FindMember<Table>(Get(&saved, &IRZContext::get_Classes), L"ODLines");
  if (!KeepsRowsOutsideClasses() || !lines) return;
  ReadNamesAndPoints();
  // The fields that the solver writes: a line's name, its ends, its rank and the totals of the matrix's attributes, in
  // the attributes' own units.
  const int name = lines->FindField(L"Name");
  const int origin = lines->FindField(L"OriginID");
  const int destination = lines->FindField(L"DestinationID");
  const int rank = lines->FindField(L"DestinationRank");
  // Pairs of field position and attribute index, so that the loop below needs no search by name.
  // With attribute 1 named Miles and Total_Miles at position 9 the pair is (9, 1); an attribute
  // without a field is skipped.
  std::vector<std::pair<int, uint32_t>> totals;
  const std::vector<std::wstring>& attributes = matrix_->AttributeNames();
  for (uint32_t attribute = 0; attribute < attributes.size(); ++attribute) {
    if (const int field = lines->FindField(L"Total_" + attributes[attribute]); field >= 0)
      totals.emplace_back(field, attribute);
  }
  const auto matrix_solver = As<IRZODCostMatrixSolver>(Get(&saved, &IRZContext::get_Solver));
  const GeometryDef* shape = lines->GetGeometryDef();
  // The class must have a geometry definition and the solver must ask for lines of some type;
  // whichever type that is, the shape made here is straight.
  const bool draws_lines =
      shape && matrix_solver && Get(matrix_solver, &IRZODCostMatrixSolver::get_OutputLines) != OutputLineType::kNone;

  // Fields that the class lacks have a negative position and are skipped. The totals hold only
  // fields that were found, so they are set directly.
  const auto set = [](Row& row, int field, Variant value) {
    if (field >= 0) row.Set(field, std::move(value));
  };
  RowLoader loader(*lines);
  Row& row = loader.buffer();
  for (ODLineWalk walk(*matrix_, *lookups_); walk.Next();) {
    const auto from = origin_names_.find(walk.origin_id());
    const auto to = destination_names_.find(walk.destination_id());
    // The line's name needs both ends: A and B give "A - B", while one missing or empty name makes
    // the whole null.
    const bool named =
        from != origin_names_.end() && to != destination_names_.end() && !from->second.empty() && !to->second.empty();
    set(row, name, named ? Variant(from->second + L" - " + to->second) : Variant::Null());
    set(row, origin, walk.origin_id());
    set(row, destination, walk.destination_id());
    set(row, rank, walk.rank());
    for (const auto& [field, attribute] : totals) row.Set(field, walk.cost(attribute));
    if (draws_lines) {
      const auto start = origin_points_.find(walk.origin_id());
      const auto end = destination_points_.find(walk.destination_id());
      Ref<Geometry> line;
      if (start != origin_points_.end() && end != destination_points_.end()) {
        line = MakePolyline({start->second, end->second}, shape->spatial_reference);
        // The shape has to agree with the class's definition on whether it carries Z values.
        line->SetHasZ(shape->has_z);
      }
      // This is set even when null, because the buffer still holds the shape of the line before.
      row.SetShape(line);
    }
    loader.Insert();
  }
  loader.Flush();
}

// Fills the name and point maps on first use and keeps them for later cursors and exports. The
// flag is set last, so that a read that throws is tried again by the next call.
void GPRZODCostMatrixSolverResult::ReadNamesAndPoints() const {
  if (names_and_points_read_) return;
  const auto read = [&](int32_t output, std::unordered_map<int32_t, std::wstring>& names,
                        std::unordered_map<int32_t, Vertex>& points) {
    const Ref<Table> table = OutputTable(output);
    if (!table) return;
    const int name = table->FindField(L"Name");
    for (const Row& row : table->Search()) {
      if (name >= 0) names.emplace(row.Id32(), row.Text(name));
      // The first vertex stands for the whole shape, which for a point is the point itself. Rows
      // without a shape, or with an empty one, add no point, and lines to or from them are drawn
      // with none.
      if (const Ref<Geometry> shape = row.IsFeature() ? row.Shape() : nullptr; shape && !shape->Vertices().empty()) {
        points.emplace(row.Id32(), shape->Vertices().front());
      }
    }
  };
  read(kOrigins, origin_names_, origin_points_);
  read(kDestinations, destination_names_, destination_points_);
  names_and_points_read_ = true;
}

// The position of an output among the service's outputs, where the lines come first, unlike in
// OutputCodes. Other codes throw, so get_Extent handles kAllOutputs before it comes here.
size_t GPRZODCostMatrixSolverResult::ServiceOutputOf(int32_t output) {
  switch (output) {
    case kLines:
      return 1;
    case kOrigins:
      return 2;
    case kDestinations:
      return 3;
    default:
      throw HrException(E_FAIL, Message::OutputDataTypeNotSupported());
  }
}

GPRZSolverResultBase::ServiceIdConversions GPRZODCostMatrixSolverResult::ServiceInputIds() const {
  // The service names each line's ends, and each origin and destination, by the ID that the row had in the request:
  // its row in the analysis's class.
  return {{L"OriginOID", MakeOidIdMap(origin_inputs_.get())},
          {L"DestinationOID", MakeOidIdMap(destination_inputs_.get())}};
}

HRESULT GPRZODCostMatrixSolverResult::get_Count(int32_t output, int32_t* count) {
  if (!count) return E_POINTER;
  if (IsServiceResult()) return Guard([&] { *count = CountServiceOutputRows(ServiceOutputOf(output)); });
  if (output != kLines) return GPRZSolverResultBase::get_Count(output, count);
  // Without a matrix the count is 0 and the call succeeds, whereas Export and SearchCursor fail
  // for the lines in that state.
  return Guard([&] { *count = matrix_ && lookups_ ? static_cast<int32_t>(lookups_->CountReached(*matrix_)) : 0; });
}

HRESULT GPRZODCostMatrixSolverResult::get_Extent(int32_t output, Envelope* extent) {
  if (!IsServiceResult()) {
    if (output != kLines) return GPRZSolverResultBase::get_Extent(output, extent);
    // The lines come from the matrix, not from a class of shapes: each runs from its origin to its destination.
    return Guard([&] {
      // A straight line stays within the box round its two ends, so the union of both extents
      // covers the lines: origins with x from 0 to 10 and destinations with x from 5 to 20 give 0
      // to 20. Ends that no line uses count too, so the box can be larger than the lines.
      Check(GPRZSolverResultBase::get_Extent(kOrigins, extent));
      Envelope destinations;
      Check(GPRZSolverResultBase::get_Extent(kDestinations, &destinations));
      extent->Add(destinations);
    });
  }
  return Guard([&] {
    bool succeeded = false;
    Check(get_SolveSucceeded(&succeeded));
    if (!succeeded) throw HrException(E_FAIL, Message::ExtentNeedsSolve());
    if (!extent) throw HrException(E_POINTER);
    *extent = Envelope();
    if (output != kAllOutputs) {
      *extent = ServiceOutputExtent(ServiceOutputOf(output));
      return;
    }
    // The extent starts empty and grows by each part. If no part can be had it stays empty, and
    // the call still succeeds.
    for (const int32_t code : {kOrigins, kDestinations, kLines}) {
      try {
        const Envelope part = ServiceOutputExtent(ServiceOutputOf(code));
        if (!part.IsEmpty()) extent->Add(part);
      } catch (const HrException&) {
        // An output whose extent cannot be had adds nothing to the whole.
      }
    }
  });
}

HRESULT GPRZODCostMatrixSolverResult::Export(int32_t output, std::wstring_view path) {
  if (IsServiceResult()) {
    return Guard([&] {
      if (path.empty()) throw HrException(E_INVALIDARG);
      const size_t position = ServiceOutputOf(output);
      WriteRows(path, *ServiceOutputTable(position), ServiceOutputRows(position, ServiceInputIds()));
    });
  }
  if (output != kLines) return GPRZSolverResultBase::Export(output, path);
  return Guard([&] {
    if (path.empty()) throw HrException(E_INVALIDARG);
    // Called for its check alone, so that an export without a matrix fails before a target table
    // is begun.
    Matrix();
    Ref<SpatialReference> reference;
    Check(get_NetworkSpatialReference(&reference));
    // The lines have a shape only when the solver object asks for straight lines, read now.
    int32_t line_shape = 1;
    // Without a solver object the value stays 1, which gives straight lines. This one reading
    // decides both the shape field of the table and the shapes of the rows, so the two cannot
    // disagree.
    if (solver_object_) Check(solver_object_->get_OutputLines(&line_shape));
    ODLineRowSource lines(this, reference);
    TableDefinition definition = LinesDefinitionAt(path, lines, reference, line_shape == 1);
    // The names have to be taken before the definition is moved into WriteResultTable.
    const std::vector<std::wstring> names = NamesOfLineValues(lines, definition);
    WriteResultTable(path, std::move(definition),
                     [&](Table& target) { LoadLines(target, lines, names, line_shape == 1); });
  });
}

HRESULT GPRZODCostMatrixSolverResult::get_FieldNames(int32_t output, Ref<StringArray>* names) {
  if (!names) return E_POINTER;
  if (IsServiceResult()) return Guard([&] { *names = ServiceOutputFieldNames(ServiceOutputOf(output)); });
  if (output != kLines) return GPRZSolverResultBase::get_FieldNames(output, names);
  // Matrix() is not called here, so the list can be had without a matrix; it then holds the ID,
  // name and rank fields but no costs.
  return Guard([&] {
    std::vector<std::wstring> list;
    for (const LineField& field : LineFields()) list.push_back(field.field.name);
    *names = Make<StringArray>(std::move(list));
  });
}

HRESULT GPRZODCostMatrixSolverResult::SearchCursor(int32_t output, StringArray* field_names, std::wstring_view where,
                                                   Ref<IGPRZSolverResultSearchCursor>* cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  if (IsServiceResult()) {
    return Guard([&] {
      const size_t position = ServiceOutputOf(output);
      const Ref<Table> table = ServiceOutputTable(position);
      *cursor = OpenCursor(table.get(), ServiceOutputRows(position, ServiceInputIds()), field_names, where);
    });
  }
  if (output != kLines) return GPRZSolverResultBase::SearchCursor(output, field_names, where, cursor);
  return Guard([&] {
    Matrix();
    Ref<SpatialReference> reference;
    Check(get_NetworkSpatialReference(&reference));
    const auto opened = Make<GPRZSolverResultSearchCursor>();
    // A null list is passed on as null, so that the cursor can tell it from a list with no names.
    const std::vector<std::wstring> names = field_names ? field_names->Items() : std::vector<std::wstring>{};
    // The cursor is handed out only after Open has succeeded; a bad field or filter that makes
    // Open throw leaves the script's pointer null.
    opened->Open(std::make_unique<ODLineRowSource>(this, reference), field_names ? &names : nullptr, where);
    *cursor = opened;
  });
}

HRESULT GPRZODCostMatrixSolverResult::get_PathCosts(Ref<IGPRZPathCosts>* path_costs) {
  if (!path_costs) return E_POINTER;
  *path_costs = nullptr;
  return Guard([&] {
    if (IsServiceResult()) throw HrException(E_FAIL, Message::NoPathCostsOnService());
    bool succeeded = false;
    Check(get_SolveSucceeded(&succeeded));
    if (!succeeded) throw HrException(E_FAIL, Message::NoPathCostsAfterFailedSolve());
    // Only the exception matters: a successful solve can still leave no matrix or no lookups, and
    // the path costs must not be set up from nothing.
    const RZODCostMatrixResult& matrix = Matrix();
    (void)matrix;
    const auto index = [&](std::wstring_view name) {
      const std::optional<uint32_t> found = StoreAttribute(name);
      // -1 tells the path costs that the matrix holds no such attribute.
      return found ? static_cast<int32_t>(*found) : -1;
    };
    const auto costs = Make<GPRZPathCosts>();
    costs->Initialize(
        matrix_,
        {index(time_attribute()), time_attribute_units(), index(distance_attribute()), distance_attribute_units()},
        static_cast<int32_t>(solved_build_time()));
    *path_costs = costs;
  });
}

HRESULT GPRZODCostMatrixSolverResult::ToArrowTable(int32_t output, const std::vector<std::wstring>& field_names,
                                                   std::wstring_view path, int64_t max_batch_size,
                                                   Ref<IGPRZArrowTableResult>* table) {
  if (!table) return E_POINTER;
  *table = nullptr;
  // The order of the checks decides which error a script sees: service, output, upper batch limit,
  // matrix, field names, lower batch limit, then the path. An unknown field together with a batch
  // size of 0 is reported as the field.
  return Guard([&] {
    if (IsServiceResult()) throw HrException(E_FAIL, Message::NoArrowTablesOnService());
    if (output != kLines) throw HrException(E_FAIL, Message::OutputDataTypeNotSupported());
    if (max_batch_size > std::numeric_limits<int32_t>::max()) {
      throw HrException(E_FAIL, Message::MaxBatchSizeTooLarge);
    }
    // Without a matrix the lines have no cost fields, so the names are checked only against one.
    const RZODCostMatrixResult& matrix = Matrix();
    const std::vector<ODLineColumn> columns = ArrowColumnsOf(field_names);
    // This has to come before the conversion to an unsigned type below, where -1 would turn into a
    // huge batch size.
    if (max_batch_size < 1) throw HrException(E_FAIL, Message::BatchSizeNotPositive);
    const fs::path target = ArrowTableTarget(path);
    // The file is written in full before the script gets its result, so a failed write leaves the
    // pointer null.
    WriteODLinesArrowTable(matrix, *lookups_, origin_inputs_.get(), destination_inputs_.get(), columns, target,
                           static_cast<uint64_t>(max_batch_size));
    *table = Require<IGPRZArrowTableResult>(MakeCatalogPath(PathText(target)));
  });
}

std::vector<ODLineColumn> GPRZODCostMatrixSolverResult::ArrowColumnsOf(
    const std::vector<std::wstring>& field_names) const {
  std::vector<LineField> valid;
  for (LineField& field : LineFields()) {
    if (!field.is_text) valid.push_back(std::move(field));
  }
  // Sorting puts the valid names in a fixed order for the messages; the columns themselves follow
  // the order of the script's list.
  std::ranges::sort(valid, {}, [](const LineField& field) { return field.field.name; });
  std::vector<std::wstring> valid_names;
  for (const LineField& field : valid) valid_names.push_back(field.field.name);
  if (field_names.empty()) throw HrException(E_FAIL, Message::ArrowFieldNameRequired(QuotedList(valid_names)));
  std::vector<ODLineColumn> columns;
  std::vector<std::wstring> invalid;
  for (const std::wstring& name : field_names) {
    // Names are compared with case here, unlike attribute names. A name given twice gives two
    // columns.
    const auto found = std::ranges::find(valid, name, [](const LineField& field) { return field.field.name; });
    if (found == valid.end()) {
      invalid.push_back(name);
    } else {
      columns.push_back(found->column);
    }
  }
  // Unknown names are gathered first, so that one message can list them all.
  if (!invalid.empty()) {
    throw HrException(E_FAIL, Message::InvalidArrowFieldNames(QuotedList(invalid), QuotedList(valid_names)));
  }
  return columns;
}

std::filesystem::path GPRZODCostMatrixSolverResult::ArrowTableTarget(std::wstring_view path) {
  // Every check comes before the file is touched. A file of our own lies in a private folder, so that no other user
  // can guess its name and put something there first.
  if (path.empty()) {
    // mkdtemp replaces the X characters in place, so after it succeeds the pattern holds the real
    // name of the new folder.
    std::string pattern = (GetTempPath() / "travexor-lines-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw HrException(E_FAIL, Message::InvalidOutputFilePath(FromUtf8(pattern)));
    // Noted before anything is written, so that the destructor removes the folder even if the
    // table then fails.
    temporary_folders_.emplace_back(pattern);
    return fs::path(pattern) / "lines.arrow";
  }
  fs::path target = ToPath(path);
  const fs::path folder = target.parent_path();
  // A bare file name has no parent path and is accepted as it is; a folder that is named must
  // already exist, since none is created here.
  if (!folder.empty() && !fs::is_directory(folder)) {
    throw HrException(E_FAIL, Message::InvalidOutputFilePath(PathText(folder)));
  }
  RefuseToReplaceDatabase(target);
  return target;
}

}  // namespace kovu
