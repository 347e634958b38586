/*
 * Keeps what one solve gave, so that a script can read, export and save it after the same solver
 * has been loaded or solved again. The setters take in the network, the travel mode, the units,
 * the context or a routing service's job; SetNetwork comes before SetAccumulatedAttributes and
 * KeepOutputs, and SetServiceResult before SetMessages, since the later ones read what the earlier
 * ones store. KeepOutputs then copies the output classes into a workspace in memory. Counts,
 * extents, cursors and exports work on those copies, with units and IDs translated as the rows are
 * read. Saving a layer file goes back to the live context, so it first compares stamps taken at
 * the solve.
 */
#include "travexor/scripting/result_object.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/cartography/feature_layer.h"
#include "platform/cartography/layer_file.h"
#include "platform/cartography/table_view.h"
#include "platform/com/class_registry.h"
#include "platform/com/utf8.h"
#include "platform/framework/arrays.h"
#include "platform/framework/clone.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/framework/number_text.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"
#include "platform/geometry/geometry.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_description.h"
#include "platform/network/output_table.h"
#include "platform/network/travel_mode.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/edit_scope.h"
#include "platform/store/name_rules.h"
#include "platform/store/row_loader.h"
#include "platform/store/workspace.h"
#include "travexor/context/named_set.h"
#include "travexor/context/output_place.h"
#include "travexor/gptools/helpers/route_data_files.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds/fleet.h"
#include "travexor/interfaces/vrp_result.h"
#include "travexor/layer/analysis_package.h"
#include "travexor/layer/document/layer.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/words.h"
#include "travexor/scripting/cursors/result_search_cursor.h"
#include "travexor/scripting/input_field_mapping.h"
#include "travexor/scripting/messages.h"

namespace kovu {

// Gathers what tells one state of an analysis from another: each class's change stamp, whether
// there is a valid result, and the solver written out by SaveObject. Because the solver is
// compared in its saved form, a setting changed and then set back compares as unchanged.
GPRZSolverResultBase::AnalysisStamps GPRZSolverResultBase::AnalysisStamps::Of(IRZContext& context) {
  AnalysisStamps stamps;
  for (const auto& [name, table] : MembersOf<Table>(Get(&context, &IRZContext::get_Classes)))
    stamps.classes.emplace_back(name, table->ChangeStamp());
  const Ref<IRZResult> result = Get(&context, &IRZContext::get_Result);
  // A context without a result counts as one whose result is not valid; the null test must come
  // first, as the getter needs an object.
  stamps.result_holds = result && Get(result, &IRZResult::get_HasValidResult);
  if (const Ref<IRZSolver> solver = Get(&context, &IRZContext::get_Solver)) stamps.solver = SaveObject(solver.get());
  return stamps;
}

namespace {

/// The schema of the network that a solve ran on: a network dataset, or the description of a routing service's.
const NetworkSchema* SchemaOf(IUnknown* network) {
  // The schema is lent, not shared: the reference taken here ends with the function, so the
  // pointer holds only while the caller keeps the network.
  if (const auto dataset = As<NetworkDataset>(network)) return &dataset->schema();
  if (const auto description = As<NetworkDescription>(network)) return &description->schema();
  return nullptr;
}

// The comparison is exact, letter case included, so names must come as the class names are spelled
// in the program. Export and OutputOrEmptyDirections use it to tell tables that a solve may
// rightly lack.
bool IsDirectionsClass(std::wstring_view name) {
  return name == L"Directions" || name == L"DirectionPoints" || name == L"DirectionLines";
}

}  // namespace

// The name becomes the end of output field names, so a unit without a keyword still has to give
// some text: "Other".
std::wstring_view UnitName(Units units) {
  const std::wstring_view name = KeywordOf(UnitNames, units);
  return name.empty() ? L"Other" : name;
}

namespace {

// The severities are listed even for kAll, so a message of another severity passes no filter. A
// filter outside the enumeration passes nothing.
bool Passes(Severity severity, MessageFilter filter) {
  switch (filter) {
    case MessageFilter::kAll:
      return severity == Severity::kInformative || severity == Severity::kWarning || severity == Severity::kError;
    case MessageFilter::kWarnings:
      return severity == Severity::kWarning;
    case MessageFilter::kErrors:
      return severity == Severity::kError;
    case MessageFilter::kInformative:
      return severity == Severity::kInformative;
  }
  return false;
}

// SetMessages looks for this text anywhere in a message, so words before or after the code do not
// matter.
constexpr std::wstring_view kPartialSolutionWarning = L"WARNING 030025";

/// The output in which a routing service's job gives the package of the layer that it solved.
constexpr std::wstring_view kLayerPackageOutput = L"Output_Network_Analysis_Layer_Package";

}  // namespace

// Gives a new list holding the messages that pass the filter, so adding to it leaves the result's
// own list as it was. The output pointer is cleared first, so a refused filter leaves null in it.
HRESULT GPRZSolverResultBase::GetMessages(MessageFilter filter, Ref<Messages>* messages) {
  if (!messages) return E_POINTER;
  *messages = nullptr;
  return Guard([&] {
    // A negative filter becomes a large unsigned number, -1 for one turning into 4294967295, so a
    // single comparison refuses values on both sides of the range.
    if (static_cast<uint32_t>(filter) > static_cast<uint32_t>(MessageFilter::kInformative))
      throw HrException(E_FAIL, Message::InvalidMessageSeverity());
    // A result without messages succeeds and leaves null, not an empty list; a list in which
    // nothing passed is empty but not null.
    if (!messages_) return;
    const Ref<Messages> copy = Make<Messages>();
    for (const GPMessage& message : messages_->All()) {
      if (Passes(message.severity, filter)) copy->Add(message);
    }
    *messages = copy;
  });
}

// Only a service's result learns here whether its solution is partial, since the job tells it in a
// warning's text. SetServiceResult must have run before, or the messages are stored and partial_
// stays as it was.
HRESULT GPRZSolverResultBase::SetMessages(Messages* messages) {
  messages_ = messages;
  if (from_service_ && messages) {
    partial_ = std::ranges::any_of(messages->All(), [](const GPMessage& message) {
      return message.text.find(kPartialSolutionWarning) != std::wstring::npos;
    });
  }
  return S_OK;
}

// Copies the attribute names out of the travel mode and looks up their units in the network's
// schema. The names stand even where the network has no schema that SchemaOf knows; the units are
// then unknown.
HRESULT GPRZSolverResultBase::SetNetwork(IUnknown* network, TravelMode* mode) {
  if (!network || !mode) return E_INVALIDARG;
  return Guard([&] {
    network_ = network;
    travel_mode_ = mode;
    impedance_attribute_ = mode->impedance_attribute;
    time_attribute_ = mode->time_attribute;
    distance_attribute_ = mode->distance_attribute;
    // Cleared before the early return below, so that units of a network set earlier never stay
    // beside the new attribute names.
    impedance_units_ = time_attribute_units_ = distance_attribute_units_ = Units::kUnknown;
    const NetworkSchema* schema = SchemaOf(network);
    if (!schema) return;
    // A travel mode may leave an attribute's name empty, and a name may be absent from the
    // network; both give unknown units rather than a failure.
    const auto units_of = [&](const std::wstring& name) {
      const NetworkAttribute* attribute = name.empty() ? nullptr : schema->FindAttribute(name);
      return attribute ? attribute->units : Units::kUnknown;
    };
    impedance_units_ = units_of(impedance_attribute_);
    time_attribute_units_ = units_of(time_attribute_);
    distance_attribute_units_ = units_of(distance_attribute_);
  });
}

// Changes no stored row. ReadOutput converts while it copies, and the field names carry these
// units, so the next read after a change gives other names and values.
HRESULT GPRZSolverResultBase::SetOutputUnits(Units time, Units distance) {
  output_time_units_ = time;
  output_distance_units_ = distance;
  return S_OK;
}

// The context is replaced only after the object has proved to be one, so a failed call leaves the
// earlier context in place.
HRESULT GPRZSolverResultBase::SetContext(IUnknown* context) {
  if (!context) return E_INVALIDARG;
  const auto solved = As<IRZContext>(context);
  if (!solved) return E_NOINTERFACE;
  context_ = solved;
  return S_OK;
}

// Success needs three things: the job's status, a result object of the expected type, and, where
// SolveSucceededOutput names an output, a true value in it. from_service_ is set even for a failed
// job, because SetMessages and SaveAsLayerFile depend on where the result came from, not on how it
// ended.
HRESULT GPRZSolverResultBase::SetServiceResult(IUnknown* job_result, int32_t status) {
  return Guard([&] {
    from_service_ = true;
    service_result_ = As<ServiceJobResult>(job_result);
    const bool finished = status == static_cast<int32_t>(gp::JobStatus::kSucceeded) && service_result_;
    solve_succeeded_ = finished;
    if (!finished) return;
    // A job that ran to its end may still say that the analysis failed.
    if (const std::optional<size_t> flag = SolveSucceededOutput()) {
      const auto& outputs = service_result_->outputs();
      // A job may give fewer outputs than the position asks for; the null that follows counts as a
      // failed solve.
      const Json* value = *flag < outputs.size() ? &outputs[*flag].value : nullptr;
      // Only a JSON true counts as success; a null, a number or the text "true" does not.
      solve_succeeded_ = value && value->IsBool() && value->AsBool();
    }
  });
}

// Returns the job's own table, not a copy. No job result, a position past the outputs and an
// output that is not a table fail in different ways, so callers can tell them apart.
Ref<Table> GPRZSolverResultBase::ServiceOutputTable(size_t position) const {
  if (!service_result_) throw HrException(E_FAIL, Message::ResultNotAvailable());
  const auto& outputs = service_result_->outputs();
  if (position >= outputs.size()) throw HrException(E_FAIL, Message::OutputDataTypeNotSupported());
  if (!outputs[position].table) throw HrException(E_UNEXPECTED);
  return outputs[position].table;
}

// Unlike ServiceOutputTable, it takes an output that is no table, and counts 0 rows for it.
int32_t GPRZSolverResultBase::CountServiceOutputRows(size_t position) const {
  if (!service_result_) throw HrException(E_FAIL, Message::ResultNotAvailable());
  const auto& outputs = service_result_->outputs();
  if (position >= outputs.size()) throw HrException(E_FAIL, Message::OutputDataTypeNotSupported());
  // An output that the job left without a value is an error, so that it is not mistaken for an
  // output with no rows.
  if (outputs[position].value.IsNull()) throw HrException(E_UNEXPECTED);
  const Ref<Table>& table = outputs[position].table;
  return table ? static_cast<int32_t>(table->RowCount()) : 0;
}

// Joins the bounds of the shapes row by row. A table without shapes, or with none that has a
// place, gives the envelope as it is first made.
Envelope GPRZSolverResultBase::ServiceOutputExtent(size_t position) const {
  if (!network_) throw HrException(E_UNEXPECTED);
  const Ref<Table> table = ServiceOutputTable(position);
  Envelope extent;
  if (!table->IsFeatureClass()) return extent;
  for (const Row& row : table->Search()) {
    const Ref<Geometry> shape = row.Shape();
    // An empty shape has no meaningful bounds, and a row may have no shape at all; neither may
    // stretch the extent.
    if (shape && !shape->IsEmpty()) extent.Add(shape->Bounds());
  }
  return extent;
}

// Reads the job's rows as they are stored, then replaces the values of the ID fields named in
// `ids`. With a map of 1 to 10, the values 1, 2 and null become 10, null and null: an ID without a
// match must not pass for one of the script's.
GPRZSolverResultBase::OutputRows GPRZSolverResultBase::ServiceOutputRows(size_t position,
                                                                         const ServiceIdConversions& ids) const {
  OutputRows rows = StoredRows(*ServiceOutputTable(position));
  for (const auto& [field_name, map] : ids) {
    const auto field = std::ranges::find_if(
        rows.fields, [&](const OutputField& field) { return EqualsNoCase(field.field.name, field_name); });
    // Without the field or without a map the values stay as they came. An empty map is different:
    // it turns each of them into null.
    if (field == rows.fields.end() || !map) continue;
    const size_t index = static_cast<size_t>(field - rows.fields.begin());
    for (auto& values : rows.rows) {
      const Variant& value = values[index];
      const auto found = value.HasValue() ? map->find(value.ToInt32()) : map->end();
      values[index] = found == map->end() ? Variant::Null() : found->second;
    }
  }
  return rows;
}

// Lists the fields of the job's table as it is, the shape field included, whereas
// ServiceOutputRows leaves that field out and gives the shapes apart.
Ref<StringArray> GPRZSolverResultBase::ServiceOutputFieldNames(size_t position) const {
  std::vector<std::wstring> names;
  for (const Field& field : *ServiceOutputTable(position)->GetFields()) names.push_back(field.name);
  return Make<StringArray>(std::move(names));
}

// Needs the network to be set already: without its schema the names are taken as the script wrote
// them, with unknown units, and their fields later end in "_Other". A null list adds nothing and
// is no error.
HRESULT GPRZSolverResultBase::SetAccumulatedAttributes(StringArray* names) {
  if (!names) return S_OK;
  const NetworkSchema* schema = SchemaOf(network_);
  for (const std::wstring& name : names->Items()) {
    const NetworkAttribute* attribute = schema ? schema->FindAttribute(name) : nullptr;
    // The fields carry the attribute's own name, whatever the letter case of the script's.
    const std::wstring& own = attribute ? attribute->name : name;
    // The map keeps each attribute once and the vector keeps the order. If the network has
    // "Length", the names "length" and "LENGTH" both resolve to it, and only the first adds it to
    // accumulated_names_.
    if (accumulated_units_.try_emplace(own, attribute ? attribute->units : Units::kUnknown).second) {
      accumulated_names_.push_back(own);
    }
  }
  return S_OK;
}

// Prefers the route context set aside by KeepOutputs. The context's present result is asked only
// while no outputs are kept, when it can still be this result's own.
Ref<IRZContext> GPRZSolverResultBase::FleetRouteContext() const {
  if (kept_route_context_) return kept_route_context_;
  // A kept result whose solve drew no paths has none: what the context holds now is a later solve's.
  if (outputs_) throw HrException(E_FAIL, Message::RouteDataNeedsRoutePaths());
  Ref<IRZResult> solved;
  if (context_) Check(context_->get_Result(&solved));
  const auto fleet = As<IRZVRPResult>(solved);
  const Ref<IRZContext> routes = fleet ? Get(fleet, &IRZVRPResult::get_InternalRouteContext) : nullptr;
  if (!routes) throw HrException(E_FAIL, Message::RouteDataNeedsRoutePaths());
  return routes;
}

void GPRZSolverResultBase::RefuseToReplaceDatabase(const std::filesystem::path& path) {
  // Before its first bytes are read: a pipe would keep the reader waiting for a writer.
  RefuseToReplaceOtherThanFile(path);
  // The length is given because the header's last byte is a zero. Made from the literal alone, the
  // view would stop before it, at 15 bytes.
  static constexpr std::string_view kDatabaseHeader{"SQLite format 3\0", 16};
  std::ifstream file(path, std::ios::binary);
  std::string header(kDatabaseHeader.size(), '\0');
  // A file that is missing or shorter than 16 bytes fails the read, so this test lets it through.
  if (file.read(header.data(), static_cast<std::streamsize>(header.size())) && header == kDatabaseHeader)
    throw HrException(E_FAIL, Message::FileIsDatabase(PathText(path)));
  // Nor a log of one, which holds what is written to the database until it is in the database's file.
  RefuseDatabaseFileAsOutput(PathText(path), path);
}

// Fills the source step by step and then moves it into the writer, so the three Describe calls
// must come first. The target is refused before them, which spares the work when the file may not
// be replaced.
void GPRZSolverResultBase::SaveRouteDataArchive(std::wstring_view path, RouteDataSource source,
                                                Ref<IRZContext> route_context) const {
  if (!travel_mode_) throw HrException(E_UNEXPECTED);
  RefuseToReplaceDatabase(ToPath(path));
  DescribeCosts(source);
  DescribeClasses(source, route_context);
  DescribeDirections(source);
  RouteDataWriter writer(std::move(source));
  WriteRouteDataArchive(ToPath(path), [&](Workspace& output) { writer.Write(output); });
}

// Relies on the caller for a travel mode, which is used without a test; SaveRouteDataArchive makes
// that test.
void GPRZSolverResultBase::DescribeCosts(RouteDataSource& source) const {
  Json mode = Json::Object();
  travel_mode_->SerializeJSON(mode, nullptr);
  source.travel_mode_json = mode.ToString();
  source.impedance_attribute = impedance_attribute_;
  source.time_attribute = time_attribute_;
  source.distance_attribute = distance_attribute_;
  source.time_units = time_attribute_units_;
  source.distance_units = distance_attribute_units_;
  // The cost attributes of the travel mode in the network's order, each once for every part that it plays.
  if (const auto dataset = As<NetworkDataset>(network_)) {
    // If TravelTime is both impedance and time attribute and Length is the distance attribute, a
    // network listing them in that order gives TravelTime, TravelTime, Length. A service's network
    // description is no dataset, so it adds none here.
    for (const NetworkAttribute& attribute : dataset->schema().attributes) {
      if (attribute.usage != AttributeUsage::kCost) continue;
      for (const std::wstring* role : {&impedance_attribute_, &time_attribute_, &distance_attribute_}) {
        if (EqualsNoCase(attribute.name, *role)) source.cost_attributes.push_back(attribute.name);
      }
    }
  }
  // Added without looking for repeats: an accumulated attribute that the travel mode also uses
  // stands in the list again.
  for (const std::wstring& name : accumulated_names_) source.cost_attributes.push_back(name);
  source.accumulate_attributes = accumulated_names_;
}

// Gives the writer a function that finds a class by name, and the time reference of the stops'
// windows. A fleet passes the context of the route solve that drew its paths; other solvers pass
// null.
void GPRZSolverResultBase::DescribeClasses(RouteDataSource& source, const Ref<IRZContext>& route_context) const {
  // The result's own copies first: a later solve of the same solver rewrites the context's classes.
  const Ref<Workspace> kept = outputs_;
  const Ref<IRZContext> context = context_;
  // Holds its own references and not this object, so it may be called whenever the writer wants a
  // table. With a route context, stops and the other route classes come from there alone: a class
  // missing there is not sought in the kept copies, where the name could mean another table.
  source.find_class = [kept, context, route_context](std::wstring_view name) -> Ref<Table> {
    const bool directions = name == L"DirectionPoints" || name == L"DirectionLines";
    // A fleet's barriers are its own: the route solve that drew its paths shared them and holds none.
    if (route_context && !directions && !IsBarrierClassName(name))
      return FindMember<Table>(Get(route_context, &IRZContext::get_Classes), name);
    if (kept && kept->Contains(name)) return kept->OpenTable(name);
    return context ? FindMember<Table>(Get(context, &IRZContext::get_Classes), name) : nullptr;
  };
  // The kept stops hold their windows as the solve took them, whatever the solver's setting has become since.
  if (kept && !route_context) {
    source.input_times_are_utc = kept_windows_are_utc_;
  } else if (const Ref<IRZContext> stops = route_context ? route_context : context_) {
    // A route context has its own solver settings, so with a fleet they are read from it even
    // though the fleet's outputs are kept.
    source.input_times_are_utc = TimeWindowsAreUtc(*stops);
  }
}

void GPRZSolverResultBase::DescribeDirections(RouteDataSource& source) const {
  // The directions as the solve described them: a later solve may describe them otherwise, or not at all.
  const KeptDirections directions = outputs_ ? kept_directions_ : DirectionsOfSolver();
  source.directions_language = directions.language;
  source.directions_style = directions.style;
  source.directions_length_units = directions.length_units;
  // The analysis whose solve made the result's directions, or would have made them.
  source.directions_engine = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  source.directions_context = context_;
}

// The file is found, fetched and opened for reading before the target is touched, so a failure in
// any of these steps leaves an existing target alone.
void GPRZSolverResultBase::CopyServiceLayerPackage(const std::filesystem::path& target) const {
  if (!service_result_) throw HrException(E_FAIL, Message::ResultNotAvailable());
  const std::optional<size_t> package = service_result_->Find(kLayerPackageOutput);
  if (!package) {
    throw HrException(E_FAIL, Message::LayerFileTypeNotOnServer(PathText(target.extension())));
  }
  const std::filesystem::path made = service_result_->LocalFile(*package);
  if (made.empty()) throw HrException(E_FAIL, Message::ResultNotAvailable());
  std::ifstream source(made, std::ios::binary);
  if (!source) throw HrException(E_FAIL, Message::ResultNotAvailable());
  // Copied beside the file that it replaces, which stays as it was when the disk has no room for the copy, or when the
  // download cannot be read to its end.
  CopyIntoFile(source, PathText(made), target);
}

// The checks that need only the path and the result's state come before the costly work. A
// service's result then copies the package that its job made, while a local one writes the context
// as a package or as a layer file.
HRESULT GPRZSolverResultBase::SaveAsLayerFile(std::wstring_view path) {
  if (path.empty()) return E_INVALIDARG;
  if (!context_) return E_UNEXPECTED;
  return Guard([&] {
    if (!allow_save_layer_file_) throw HrException(E_FAIL, Message::LayerFileNotAllowed());
    // Extensions are compared without regard to case, so "Trip.LPKX" is a package too.
    // SavesOnlyAsPackage lets a kind of result refuse the plain layer file.
    const bool package = EndsWithNoCase(path, L".lpkx");
    if (!package && SavesOnlyAsPackage()) throw HrException(E_FAIL, Message::LayerFileNeedsPackage());
    if (!package && !EndsWithNoCase(path, L".lyr")) throw HrException(E_FAIL, Message::LayerFileExtension());
    const std::filesystem::path file = ToPath(path);
    // A bare file name has no parent path and is taken relative to the current folder, so only a
    // named folder is looked for.
    if (file.has_parent_path() && !std::filesystem::is_directory(file.parent_path()))
      throw HrException(E_FAIL, Message::LayerFilePathInvalid(std::wstring(path)));
    RefuseToReplaceDatabase(file);
    if (from_service_) {
      if (!package) throw HrException(E_FAIL, Message::LayerFileOfAService());
      return CopyServiceLayerPackage(file);
    }
    // The layer is the context itself, which a later load, setting or solve has made another analysis.
    if (outputs_ && AnalysisStamps::Of(*context_) != solved_stamps_)
      throw HrException(E_FAIL, Message::LayerFileAfterLaterChange);
    if (package) {
      // The package takes a copy of the rows, which need a home only while it is written.
      const TemporaryFolder scratch;
      // The workspace lives for this one statement, so it is let go before `scratch` leaves its
      // scope. Kept rows are added to the copy, and the script's own context stays without them.
      CopyLayerData(*context_, *CreateWorkspace(PathText(scratch.path() / "package.gpkg")), file,
                    [&](IRZContext& copy) { AddKeptRows(copy); });
      return;
    }
    WriteLayerFile(file);
  });
}

void GPRZSolverResultBase::WriteLayerFile(const std::filesystem::path& file) const {
  const Ref<IRZSolver> solver = Get(context_, &IRZContext::get_Solver);
  if (!solver) throw HrException(E_UNEXPECTED);
  // A layer file holds the context with its rows, and a sublayer or table for each of its classes. Rows that the result
  // keeps outside the classes go into a whole copy of the context, which names its network and keeps its traversal
  // result and settings as the context does, and the layer holds that.
  Ref<IRZContext> saved = context_;
  // Without such rows the context itself is saved, which spares a copy of all its classes.
  if (KeepsRowsOutsideClasses()) {
    saved = Require<IRZContext>(CloneThroughStream(context_.get()));
    AddKeptRows(*saved);
  }
  const Ref<RZLayer> layer = Create<RZLayer>(CLSID_RZLayer);
  // "Trip.lyr" gives a layer named "Trip".
  layer->Definition().name = PathText(file.stem());
  Check(layer->putref_Context(saved));
  for (const auto& member : MembersOf<Table>(Get(saved, &IRZContext::get_Classes))) {
    if (member.object->GetGeometryDef()) {
      Check(layer->AddSublayer(carto::MakeFeatureLayer(*member.object, member.name)));
    } else {
      Check(layer->AddStandaloneTable(carto::MakeStandaloneTable(*member.object)));
    }
  }
  // The scope must last until the file is written, so it stands in the function's body and not in
  // a block of its own.
  const ODLinesSettingsScope lines(*solver);
  // A copy has a solver of its own, which is the one saved.
  std::optional<ODLinesSettingsScope> copy_lines;
  // An optional lets the second scope begin only where there is a copy and still last to the
  // function's end; inside the condition it would be over before the write.
  if (saved != context_) copy_lines.emplace(*Require<IRZSolver>(Get(saved, &IRZContext::get_Solver)));
  carto::WriteLayerFile(*layer, file);
}

// Only a network dataset can answer; for a service's network description the call fails with
// E_UNEXPECTED.
HRESULT GPRZSolverResultBase::get_NetworkSpatialReference(Ref<SpatialReference>* spatial_reference) {
  if (!spatial_reference) return E_POINTER;
  const auto dataset = As<NetworkDataset>(network_);
  if (!dataset) return E_UNEXPECTED;
  return Guard([&] { *spatial_reference = dataset->GetSpatialReference(); });
}

// Outputs

GPRZSolverResultBase::KeptDirections GPRZSolverResultBase::DirectionsOfSolver() const {
  // A blank answer stands for each case without directions: no context, no solver, a solver that
  // cannot describe them, or directions switched off.
  const auto solver = context_ ? Get(context_, &IRZContext::get_Solver) : nullptr;
  const auto directions = As<IRZSolverDirectionsDefinition>(solver);
  if (!directions || !Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsEnabled)) return {};
  return {.language = Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsLanguage),
          .style = Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsStyle),
          .length_units = Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsLengthUnits)};
}

// Takes the result away from the live analysis: first the settings and stamps, then the rows. It
// works once, as a second call finds outputs_ and returns, so it must run after this solve and
// before anything changes the context.
void GPRZSolverResultBase::KeepOutputs() {
  if (!context_ || outputs_) return;
  solved_stamps_ = AnalysisStamps::Of(*context_);
  kept_windows_are_utc_ = TimeWindowsAreUtc(*context_);
  kept_directions_ = DirectionsOfSolver();
  // The network object takes up a new build at the next solve of any object on it.
  if (const auto dataset = As<NetworkDataset>(network_)) solved_build_time_ = dataset->BuildTime();
  outputs_ = CreateMemoryWorkspace(L"Result");
  // The next solve gives the context a new result, and a fleet's routes a new route solve.
  Ref<IRZResult> solved;
  // A context that gives no result is passed over. kept_route_context_ then stays null, and with
  // outputs_ set FleetRouteContext reports that there are no paths.
  if (Succeeded(context_->get_Result(&solved))) {
    if (const auto fleet = As<IRZVRPResult>(solved))
      kept_route_context_ = Get(fleet, &IRZVRPResult::get_InternalRouteContext);
  }
  const auto keep = [&](const std::wstring& name, const Ref<Table>& source) {
    // The direction tables are not classes of the context; the solve writes them into the copies.
    if (!source || outputs_->Contains(name)) return;
    // The copy has the source's fields in the source's order, so the loop below can use one index
    // for both tables.
    TableDefinition definition{.name = name};
    for (const Field& field : *source->GetFields()) definition.fields.push_back(field);
    const Ref<Table> copy = outputs_->CreateTable(std::move(definition));
    const Ref<Row> buffer = copy->CreateRowBuffer();
    for (Row& row : source->Search()) {
      for (int field = 0; field < row.GetFields().Count(); ++field) {
        // The shape goes through SetShape instead. Every other field is set for each row, nulls
        // too, so nothing of the row before stays in the shared buffer.
        if (field != row.GetFields().ShapeIndex()) buffer->Set(field, row.Value(field));
      }
      if (row.IsFeature()) buffer->SetShape(row.Shape());
      buffer->SetId(row.Id());
      // Other tables refer to rows by ID, and OutputRowIds and FieldValuesById look rows up by it,
      // so the copies must not be numbered anew.
      copy->InsertKeepingId(*buffer);
    }
  };
  for (const int32_t output : OutputCodes()) keep(OutputClassName(output), OutputSource(output));
  // The route data tells the barriers of this solve, which the script may load anew before it saves the data.
  if (!WritesRouteData()) return;
  for (const std::wstring_view name : {kBarriersClass, kPolylineBarriersClass, kPolygonBarriersClass})
    keep(std::wstring(name), FindMember<Table>(Get(context_, &IRZContext::get_Classes), name));
}

// Reads context_ without a test, which KeepOutputs has made before it asks for a source.
Ref<Table> GPRZSolverResultBase::OutputSource(int32_t output) const {
  return FindMember<Table>(Get(context_, &IRZContext::get_Classes), OutputClassName(output));
}

// An unknown output code and a missing context are errors. Null means that the output is valid but
// nothing was kept for it, and get_Count turns that into 0.
Ref<Table> GPRZSolverResultBase::OutputTable(int32_t output) const {
  const std::wstring name = OutputClassName(output);
  if (name.empty()) throw HrException(E_FAIL, Message::OutputDataTypeNotSupported());
  if (!context_) throw HrException(E_UNEXPECTED);
  if (!outputs_ || !outputs_->Contains(name)) return nullptr;
  return outputs_->OpenTable(name);
}

// Adds the field, or points one of the same name at another source. A field found keeps its type,
// and equal units leave its conversion as it was. The reference leads into the vector, so it must
// be used before another field is added.
GPRZSolverResultBase::OutputField& GPRZSolverResultBase::AddOutputField(std::vector<OutputField>& fields,
                                                                        std::wstring_view target,
                                                                        std::wstring_view source, Units from, Units to,
                                                                        FieldType type) {
  const auto same = [&](const OutputField& field) { return EqualsNoCase(field.field.name, target); };
  if (std::ranges::none_of(fields, same)) {
    fields.push_back({.field = {.name = std::wstring(target), .type = type}, .source = std::wstring(source)});
  }
  OutputField& field = *std::ranges::find_if(fields, same);
  field.source = source;
  if (from != to) {
    field.from = from;
    field.to = to;
  }
  return field;
}

// Both units are unknown, hence equal, so no conversion is set; the map makes ReadOutput exchange
// each value instead.
void GPRZSolverResultBase::AddIdField(std::vector<OutputField>& fields, std::wstring_view target,
                                      std::wstring_view source, std::shared_ptr<const OidIdMap> map) {
  AddOutputField(fields, target, source, Units::kUnknown, Units::kUnknown, FieldType::kInteger).ids = std::move(map);
}

// With the prefix "Total_", an attribute Toll of unknown units gives the field "Total_Toll_Other",
// read unconverted from "Total_Toll". An attribute in time units is converted to the output's time
// units and named after them; the remaining ones take the output's distance units.
void GPRZSolverResultBase::AddAccumulatedAttributeFields(std::wstring_view prefix,
                                                         std::vector<OutputField>& fields) const {
  static constexpr std::wstring_view kTimeOnly[] = {L"Wait_",           L"CumulWait_", L"Violation_",
                                                    L"CumulViolation_", L"TotalWait_", L"TotalViolation_"};
  const bool time_only = std::ranges::any_of(kTimeOnly, [&](std::wstring_view p) { return EqualsNoCase(p, prefix); });
  for (const auto& [attribute, units] : accumulated_units_) {
    // Waits and violations are spans of time, so a length attribute gets no field such as
    // "Wait_Length".
    if (time_only && !IsTimeUnit(units)) continue;
    const std::wstring source = std::wstring(prefix) + attribute;
    if (units == Units::kUnknown) {
      AddOutputField(fields, source + L"_Other", source);
    } else if (IsTimeUnit(units)) {
      AddOutputField(fields, source + L"_" + std::wstring(UnitName(output_time_units_)), source, units,
                     output_time_units_);
    } else {
      AddOutputField(fields, source + L"_" + std::wstring(UnitName(output_distance_units_)), source, units,
                     output_distance_units_);
    }
  }
}

// Without input IDs it gives an empty map, not null. The difference matters in ReadOutput, where a
// null map leaves the IDs alone and an empty one makes them null.
std::shared_ptr<const OidIdMap> MakeOidIdMap(const InputOidMap* ids) {
  auto map = std::make_shared<OidIdMap>();
  if (ids) {
    for (const auto& [row, input] : *ids) map->emplace(row, Variant(input));
  }
  return map;
}

// Maps row IDs of one kept class to the values of one of its fields, so that a field referring to
// those rows can show the value in place of the ID. A missing class or field gives an empty map,
// so the references read as null.
std::shared_ptr<const OidIdMap> GPRZSolverResultBase::FieldValuesById(std::wstring_view class_name,
                                                                      std::wstring_view field_name) const {
  auto map = std::make_shared<OidIdMap>();
  if (!outputs_ || !outputs_->Contains(class_name)) return map;
  const Ref<Table> table = outputs_->OpenTable(class_name);
  const int field = table->FindField(field_name);
  if (field < 0) return map;
  for (const Row& row : table->Search()) map->emplace(row.Id32(), row.Value(field));
  return map;
}

std::vector<GPRZSolverResultBase::OutputField> GPRZSolverResultBase::OutputFields(int32_t output) const {
  const Ref<Table> table = OutputOrEmptyDirections(output);
  return table ? OutputFields(output, *table) : std::vector<OutputField>{};
}

std::vector<GPRZSolverResultBase::OutputField> GPRZSolverResultBase::OutputFields(int32_t output,
                                                                                  const Table& table) const {
  std::vector<OutputField> fields;
  const std::wstring class_name = OutputClassName(output);
  const std::vector<std::wstring> hidden = HiddenFields(class_name);
  // A field with a per-attribute prefix holds costs in the network's units; the class's own fields give them again
  // with the units in the name.
  for (const Field& field : *table.GetFields()) {
    // Shapes travel beside the values, in OutputRows::shapes, so the shape field is no column.
    if (field.type == FieldType::kGeometry || HasSublayerFieldPrefix(field.name)) continue;
    if (std::ranges::any_of(hidden, [&](const std::wstring& name) { return EqualsNoCase(name, field.name); })) continue;
    fields.push_back({.field = field, .source = field.name});
  }
  // Called after the plain fields are in the list, so that AddOutputField can find one of the same
  // name and change it rather than add a second.
  AddClassOutputFields(output, class_name, fields);
  return fields;
}

// Makes the rows that scripts see: picks the fields, then for each value exchanges IDs, converts
// units and lets FinishRow alter the row. Shapes are added in step with rows, so shapes[i] belongs
// to rows[i]; a table without shapes leaves that list empty.
GPRZSolverResultBase::OutputRows GPRZSolverResultBase::ReadOutput(int32_t output, StringArray* field_names) const {
  OutputRows out;
  const Ref<Table> table = OutputOrEmptyDirections(output);
  if (!table) return out;
  out.fields = OutputFields(output, *table);
  if (field_names) {
    std::vector<OutputField> chosen;
    for (const std::wstring& name : field_names->Items()) {
      // The chosen fields come in the script's order, and a name given twice gives two columns. An
      // unknown name fails before any row is read.
      const auto found =
          std::ranges::find_if(out.fields, [&](const OutputField& f) { return EqualsNoCase(f.field.name, name); });
      if (found == out.fields.end()) throw HrException(E_INVALIDARG, Format(L"There is no field \"{}\".", name));
      chosen.push_back(*found);
    }
    out.fields = std::move(chosen);
  }
  std::vector<int> sources;
  // Found once for all rows. A source that the table lacks gives a negative index, and its column
  // is null throughout.
  for (const OutputField& field : out.fields) sources.push_back(table->FindField(field.source));
  const std::optional<std::vector<int64_t>> ids = OutputRowIds(output);
  const std::pair<Units, Units> measures = MeasureUnits(output);
  // Without a list of IDs the whole table is read; with one, only the rows it names.
  for (Row& row : ids ? table->GetRows(*ids) : table->Search()) {
    std::vector<Variant> values;
    values.reserve(sources.size());
    for (size_t index = 0; index < sources.size(); ++index) {
      const OutputField& field = out.fields[index];
      const int source = sources[index];
      Variant value = source < 0 ? Variant::Null() : row.Value(source);
      if (field.ids) {
        // An ID without a match becomes null, which the unit conversion after it then skips.
        const auto found = value.HasValue() ? field.ids->find(value.ToInt32()) : field.ids->end();
        value = found == field.ids->end() ? Variant::Null() : found->second;
      }
      if (field.from != field.to && value.HasValue()) value = ConvertValueUnits(value, field.from, field.to);
      values.push_back(std::move(value));
    }
    // Runs on values already exchanged and converted, in the order of out.fields, so it must allow
    // for a script's choice and order of columns.
    FinishRow(output, out.fields, values);
    out.rows.push_back(std::move(values));
    if (row.IsFeature()) {
      // A copy, because the measures are rewritten below and the kept table must still give the
      // network's units to the next read.
      Ref<Geometry> shape = row.ShapeCopy();
      if (measures.first != measures.second && shape && shape->HasM()) {
        for (Vertex& vertex : shape->MutableVertices()) {
          // With measures in hours and minutes asked for, 1.5 becomes 90. A vertex without a
          // measure holds NaN and is left so.
          if (!std::isnan(vertex.m)) vertex.m = ConvertUnits(vertex.m, measures.first, measures.second);
        }
      }
      out.shapes.push_back(std::move(shape));
    }
  }
  return out;
}

std::pair<Units, Units> GPRZSolverResultBase::ImpedanceMeasureUnits() const {
  if (IsTimeUnit(impedance_units_) && time_attribute_units_ != output_time_units_)
    return {time_attribute_units_, output_time_units_};
  if (IsLengthUnit(impedance_units_) && distance_attribute_units_ != output_distance_units_)
    return {distance_attribute_units_, output_distance_units_};
  // Two equal units, which ReadOutput takes as nothing to convert.
  return {};
}

// Counts the listed IDs where OutputRowIds narrows the output, as ReadOutput walks those rows and
// not the whole table.
HRESULT GPRZSolverResultBase::get_Count(int32_t output, int32_t* count) {
  if (!count) return E_POINTER;
  return Guard([&] {
    const Ref<Table> table = OutputTable(output);
    const std::optional<std::vector<int64_t>> ids = OutputRowIds(output);
    *count = !table ? 0 : ids ? static_cast<int32_t>(ids->size()) : static_cast<int32_t>(table->RowCount());
  });
}

// Joins the extents of one output or of all of them. Outputs that were not kept or have no shapes
// add nothing, so the result may be a blank envelope.
HRESULT GPRZSolverResultBase::get_Extent(int32_t output, Envelope* extent) {
  return Guard([&] {
    if (!solve_succeeded_) throw HrException(E_FAIL, Message::ExtentNeedsSolve());
    if (!extent) throw HrException(E_POINTER);
    *extent = Envelope();
    const auto add = [&](int32_t code) {
      const Ref<Table> table = OutputTable(code);
      // A table without rows has no extent worth joining, hence the count.
      if (table && table->IsFeatureClass() && table->RowCount() > 0) extent->Add(table->Extent());
    };
    if (output == kAllOutputs) {
      for (const int32_t code : OutputCodes()) add(code);
    } else {
      add(output);
    }
  });
}

HRESULT GPRZSolverResultBase::get_FieldNames(int32_t output, Ref<StringArray>* names) {
  if (!names) return E_POINTER;
  return Guard([&] {
    std::vector<std::wstring> list;
    for (const OutputField& field : OutputFields(output)) list.push_back(field.field.name);
    *names = Make<StringArray>(std::move(list));
  });
}

HRESULT GPRZSolverResultBase::Export(int32_t output, std::wstring_view path) {
  return Guard([&] {
    if (path.empty()) throw HrException(E_INVALIDARG);
    const Ref<Table> table = OutputOrEmptyDirections(output);
    if (!table) {
      // A solve that succeeded lacks only the direction tables that it was not asked for.
      if (IsDirectionsClass(OutputClassName(output))) throw HrException(E_FAIL, Message::DirectionsNotReturned());
      throw HrException(E_FAIL, Message::OutputNeedsSolve());
    }
    // The table gives the geometry type and spatial reference, while the values come from
    // ReadOutput, with units and IDs already translated.
    WriteRows(path, *table, ReadOutput(output));
  });
}

// Reads a table as it stands, without the translations of ReadOutput. The object ID field is kept
// as a column, and only the shape field is set apart.
GPRZSolverResultBase::OutputRows GPRZSolverResultBase::StoredRows(Table& table) {
  OutputRows out;
  std::vector<int> sources;
  const Fields& fields = *table.GetFields();
  for (int index = 0; index < fields.Count(); ++index) {
    if (fields[index].type == FieldType::kGeometry) continue;
    out.fields.push_back({.field = fields[index], .source = fields[index].name});
    sources.push_back(index);
  }
  for (Row& row : table.Search()) {
    std::vector<Variant> values;
    values.reserve(sources.size());
    for (const int source : sources) values.push_back(row.Value(source));
    out.rows.push_back(std::move(values));
    if (row.IsFeature()) out.shapes.push_back(row.ShapeCopy());
  }
  return out;
}

// A script's environment setting wins. Without an environment, or with a setting that is no
// spatial reference, the fallback is returned, which may be null.
Ref<SpatialReference> GPRZSolverResultBase::OutputSpatialReference(Ref<SpatialReference> fallback) const {
  if (environment_) {
    const Variant setting = environment_->GetProperty(L"outputCoordinateSystem");
    if (const auto chosen = As<SpatialReference>(setting.GetObject())) return chosen;
  }
  return fallback;
}

// Gives the path a table with an ID and a shape field but no rows. Without a network dataset or an
// environment setting its spatial reference is null.
void GPRZSolverResultBase::WriteEmptyOutput(std::wstring_view path, GeometryType type) const {
  const auto dataset = As<NetworkDataset>(network_);
  Field shape{.name = L"Shape", .type = FieldType::kGeometry};
  shape.geometry = {.type = type,
                    .spatial_reference = OutputSpatialReference(dataset ? dataset->GetSpatialReference() : nullptr)};
  WriteResultTable(path, {.fields = {{.name = L"ObjectID", .type = FieldType::kOid}, std::move(shape)}}, [](Table&) {});
}

// After a failed solve it gives direction tables with their fields but no rows, so scripts can
// still list fields or open a cursor. After a successful one null stays null, and Export can say
// that directions were not asked for.
Ref<Table> GPRZSolverResultBase::OutputOrEmptyDirections(int32_t output) const {
  if (Ref<Table> table = OutputTable(output)) return table;
  const std::wstring name = OutputClassName(output);
  if (solve_succeeded_ || !IsDirectionsClass(name)) return nullptr;
  if (!no_directions_) no_directions_ = CreateMemoryWorkspace(L"Directions");
  // The empty tables are made at first need and used again afterwards, as nothing is written into
  // them here.
  if (!no_directions_->Contains(name)) {
    const auto engine = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
    const auto made = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
    if (name == L"Directions") {
      Check(engine->CreateDirectionsTextOutput(no_directions_, L"", context_, made));
    } else {
      Check(engine->CreateDirectionFeatureOutputs(no_directions_, L"", L"", context_, made));
    }
  }
  return no_directions_->OpenTable(name);
}

// Copies in pieces of 65,536 bytes, so a large package never has to fit into memory.
void CopyIntoFile(std::istream& source, std::wstring_view source_name, const std::filesystem::path& target) {
  WriteFile(target, [&](std::ostream& copy) {
    std::vector<char> chunk(size_t{1} << 16);
    do {
      source.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      // The last read usually ends short and sets the stream's fail state, yet gcount still tells
      // what arrived. Of 100,000 bytes, the first pass writes 65,536 and the second 34,464 before
      // the loop ends.
      copy.write(chunk.data(), source.gcount());
    } while (source && copy);
    // A failed write is reported as the file is put in place.
    if (!copy) return;
    // A source that fails to be read looks ended to a plain copy, which would put the part before in the file's place.
    if (source.bad() || !source.eof())
      throw HrException(E_FAIL, Format(L"Cannot read \"{}\" to its end.", source_name));
  });
}

// The place is checked before the writer starts, so `fill` is not called for a path that cannot
// take the output.
void WriteResultTable(std::wstring_view path, TableDefinition definition, const std::function<void(Table&)>& fill) {
  RequireOutputPlace(path);
  WriteOutputTable(path, std::move(definition), fill);
}

void GPRZSolverResultBase::WriteRows(std::wstring_view path, const Table& table, const OutputRows& rows) const {
  TableDefinition definition;
  for (const OutputField& field : rows.fields) definition.fields.push_back(field.field);
  const Ref<SpatialReference> reference = OutputSpatialReference(table.GetSpatialReference());
  if (table.IsFeatureClass()) {
    Field shape = (*table.GetFields())[table.GetFields()->ShapeIndex()];
    shape.geometry.spatial_reference = reference;
    definition.fields.push_back(shape);
  }
  // May change the fields' names to suit the place written to, which is why the names are read
  // back from its answer and not from `rows`.
  definition.fields = OutputFieldsAt(path, std::move(definition.fields));
  // The output's fields come in the order of the rows' values, the shape after them.
  std::vector<std::wstring> names;
  // Must come before the definition is moved into WriteResultTable. The value fields come first,
  // so position i here is also position i in each row.
  for (size_t field = 0; field < rows.fields.size(); ++field) names.push_back(definition.fields[field].name);
  WriteResultTable(path, std::move(definition), [&](Table& target) {
    // One transaction for all the rows, written many to a statement: committing each on its own takes minutes for a
    // million.
    RowLoader loader(target);
    Row& buffer = loader.buffer();
    // Each value of a row and its place in the output's fields.
    std::vector<std::pair<size_t, int>> places;
    for (size_t field = 0; field < rows.fields.size(); ++field) {
      // Object IDs are left to the new table, which numbers its own rows.
      if (rows.fields[field].field.type != FieldType::kOid)
        places.emplace_back(field, buffer.GetFields().IndexOf(names[field]));
    }
    for (size_t row = 0; row < rows.rows.size(); ++row) {
      // Each place is set for each row, so the shared buffer carries nothing over from the row
      // before.
      for (const auto& [from, to] : places) buffer.Set(to, rows.rows[row][from]);
      if (!rows.shapes.empty()) {
        Ref<Geometry> shape = rows.shapes[row];
        // Changes the shape that `rows` holds. ReadOutput and StoredRows fill it with copies, so
        // the kept tables are not touched.
        if (shape && reference) shape->Project(reference);
        buffer.SetShape(shape);
      }
      loader.Insert();
    }
    // Sends the rows that are still waiting in the loader; it must come last, after the final
    // Insert.
    loader.Flush();
  });
}

HRESULT GPRZSolverResultBase::SearchCursor(int32_t output, StringArray* field_names, std::wstring_view where,
                                           Ref<IGPRZSolverResultSearchCursor>* cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  return Guard([&] {
    const Ref<Table> table = OutputOrEmptyDirections(output);
    *cursor = OpenCursor(table.get(), ReadOutput(output), field_names, where, WeekdayDatesOf(output));
  });
}

// Takes the rows by value and moves them into the cursor's source, so the cursor needs neither the
// result nor its tables afterwards. No table means no geometry, and the source is given kNull.
Ref<IGPRZSolverResultSearchCursor> GPRZSolverResultBase::OpenCursor(const Table* table, OutputRows rows,
                                                                    StringArray* field_names, std::wstring_view where,
                                                                    WeekdayDates weekday_dates) {
  std::vector<Field> fields;
  for (const OutputField& field : rows.fields) fields.push_back(field.field);
  const GeometryDef* geometry = table ? table->GetFields()->GetGeometryDef() : nullptr;
  const auto opened = Make<GPRZSolverResultSearchCursor>();
  // The cursor gets a null pointer where the script gave no list, which keeps that apart from an
  // empty list.
  const std::vector<std::wstring> names = field_names ? field_names->Items() : std::vector<std::wstring>{};
  opened->Open(std::make_unique<TableRowSource>(std::move(fields), std::move(rows.rows), std::move(rows.shapes),
                                                geometry ? geometry->type : GeometryType::kNull),
               field_names ? &names : nullptr, where, weekday_dates);
  return opened;
}

}  // namespace kovu
