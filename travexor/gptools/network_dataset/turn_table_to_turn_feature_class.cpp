#include "travexor/gptools/network_dataset/turn_table_to_turn_feature_class.h"

#include <filesystem>

#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/geoprocessing/decode.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/store/catalog.h"
#include "platform/store/name_rules.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/helpers/workspace_edit_scope.h"
#include "travexor/gptools/network_dataset/messages.h"
#include "travexor/gptools/network_dataset/turn_class_outputs.h"

namespace kovu {
namespace {

namespace fs = std::filesystem;
namespace msg = gp::msg;

/// The extension of a path, as ".dbf", in lower case.
std::wstring ExtensionOf(std::wstring_view path) { return ToLower(PathText(ToPath(path).extension())); }

/// Legacy desktop turn tables are dBASE tables and shapefiles; every other kind is taken as a coverage's.
bool IsDbaseTurnTable(std::wstring_view path) {
  const std::wstring extension = ExtensionOf(path);
  return extension == L".dbf" || extension == L".shp";
}

/// "streets.nws/nodes.dbf" beside "streets.shp", if it is there.
std::optional<std::wstring> NodesTableBeside(std::wstring_view lines_path) {
  if (ExtensionOf(lines_path) != L".shp") return std::nullopt;
  fs::path nodes = ToPath(lines_path).replace_extension(".nws");
  if (fs::is_directory(nodes)) nodes /= "nodes.dbf";
  if (!fs::is_regular_file(nodes)) return std::nullopt;
  return PathText(nodes);
}

/// The carried columns under names that the workspace of the turns takes. A shapefile's names stop at ten bytes of
/// UTF-8, which a dBASE column of ten letters in a code page of one byte each, as Cyrillic in 1251, passes.
void FitToWorkspace(TurnAttributePlan& plan, const Workspace* workspace) {
  std::vector<Field> fields = FieldsForWorkspace(plan.fields->List(), workspace);
  std::vector<std::wstring>& targets = plan.target_names->Edit();
  for (size_t field = 0; field < fields.size(); ++field) targets[field] = fields[field].name;
  plan.fields = Make<Fields>(std::move(fields));
}

/// The output, in the folder, database or feature dataset of the line features. A database finds a class by its name
/// alone, so "city.lms/Streets" may name streets that lie in "city.lms/main": the turns then go beside them there.
std::wstring OutputPath(std::wstring_view lines_path, const Table* lines, std::wstring_view name) {
  fs::path folder = ToPath(lines_path).parent_path();
  const CatalogPathParts parts = lines ? SplitCatalogPath(lines_path) : CatalogPathParts();
  if (parts.kind != WorkspaceKind::kFolder && parts.feature_dataset.empty()) {
    const std::wstring feature_dataset = lines->Entry().feature_dataset;
    if (!feature_dataset.empty()) folder /= ToPath(feature_dataset);
  }
  const std::wstring path = PathText(folder / ToPath(name));
  return ExtensionOf(lines_path) == L".shp" && !EndsWithNoCase(path, L".shp") ? path + L".shp" : path;
}

gp::TableView Open(const gp::Parameter& parameter, gp::Environment& environment, bool features) {
  gp::TableView view = features ? gp::DecodeFeatureLayer(*parameter.value, environment)
                                : gp::DecodeTableView(*parameter.value, environment);
  if (!view) throw HrException(E_FAIL, Message::ErrorOpening(parameter.Text()));
  return view;
}

/// Removes an output of the name that is there already, where the environment allows it; why it cannot go, then that it
/// stays.
void DeleteEarlierOutput(const std::wstring& output, const gp::Parameter& name, gp::Execution& run) {
  try {
    DeleteExistingOutput(output, name, run.environment);
  } catch (const HrException& refused) {
    gp::ReportFailure(refused, run.messages);
    throw HrException(refused.Code(), Message::OutputAlreadyExists(output));
  }
}

/// Fills the new class with the turns of the table; one that cannot be filled is deleted again, and the failure is what
/// the user needs to hear of, whether or not the half-filled class goes.
void ConvertIntoTurnClass(IGPNetworkDatasetUtilities2& utilities, const TurnTableConversion& conversion, Table& turns) {
  if (const HRESULT converted = utilities.ConvertTurnTable(conversion); Failed(converted)) {
    try {
      turns.Delete();
    } catch (const HrException&) {
    }
    if (converted == E_ABORT) throw CancelledRun();
    Check(converted);
  }
}

}  // namespace

gp::Parameters GPRZTurnTableToTurnFeatureClass::ParameterInfo() const {
  const auto disabled = [](std::wstring_view name, std::wstring_view display_name, Ref<gp::DataType> type,
                           std::wstring initial = {}) {
    return gp::Parameter{.name = name,
                         .display_name = display_name,
                         .type = std::move(type),
                         .usage = gp::kOptional,
                         .initial = std::move(initial),
                         .enabled = false};
  };
  return {
      {kTurnTable, Message::InputTurnTable, gp::TableViewType()},
      {.name = kLines,
       .display_name = Message::ReferenceLineFeatures,
       .type = gp::FeatureLayerType(),
       .domain = {.geometry_types = {GeometryType::kPolyline}}},
      {kName, Message::OutputTurnFeatureClassName, gp::StringType()},
      disabled(kNodes, Message::ReferenceNodesTable, gp::TableViewType()),
      {kMaximumEdges, Message::MaximumEdges, gp::LongType(), gp::kOptional, L"5"},
      disabled(kConfigKeyword, Message::ConfigurationKeyword, gp::StringType()),
      disabled(kGrid1, Message::OutputSpatialGrid1, gp::DoubleType(), L"1000"),
      disabled(kGrid2, Message::OutputSpatialGrid2, gp::DoubleType(), L"0"),
      disabled(kGrid3, Message::OutputSpatialGrid3, gp::DoubleType(), L"0"),
      {kOutput, Message::OutputTurnFeatureClass, gp::FeatureClassType(), gp::kDerived},
  };
}

void GPRZTurnTableToTurnFeatureClass::Validate(gp::Parameters& parameters, bool update_values,
                                               gp::Environment& environment) {
  gp::Parameter& nodes = parameters[kNodes];
  nodes.enabled = false;
  ValidateIntoMessages(parameters, environment);
  CheckMaximumEdges(parameters[kMaximumEdges]);

  gp::Parameter& turn_table = parameters[kTurnTable];
  bool dbase = false;
  if (!turn_table.IsEmpty() && !turn_table.HasError()) {
    const std::wstring path = gp::CatalogPathOf(*turn_table.value);
    const gp::TableView table = gp::DecodeTableView(*turn_table.value, environment);
    const Ref<IGPNetworkDatasetUtilities2> utilities = CreateNetworkDatasetUtilities();
    TurnTableFields roles;
    dbase = IsDbaseTurnTable(path);
    if (table) {
      const Fields* fields = table.table->GetFields().get();
      Check(dbase ? utilities->FindTurnTableFields(fields, &roles)
                  : utilities->FindCoverageTurnTableFields(fields, &roles));
    }
    const bool known_kind = dbase || ExtensionOf(path) == L".trn";
    if (!known_kind || !roles.is_turn_table) {
      turn_table.SetError(msg::kBadParameter, Message::InputTurnTable, Message::ATurnTable);
    }
    nodes.enabled = dbase && roles.is_turn_table;
  }

  const gp::Parameter& lines = parameters[kLines];
  const std::wstring lines_path = lines.IsEmpty() ? L"" : gp::CatalogPathOf(*lines.value);
  if (update_values && dbase && !lines_path.empty() && nodes.IsEmpty()) {
    if (const std::optional<std::wstring> beside = NodesTableBeside(lines_path)) nodes.SetText(*beside);
  }
  const std::wstring name = parameters[kName].Text();
  // The class is a shapefile beside lines that are one.
  const bool may_be_shapefile = lines_path.empty() || ExtensionOf(lines_path) == L".shp";
  if (CheckTurnClassName(parameters[kName], may_be_shapefile) && update_values && !lines_path.empty() &&
      !name.empty()) {
    const gp::TableView opened = gp::DecodeFeatureLayer(*lines.value, environment);
    const std::wstring output = OutputPath(lines_path, opened.table.get(), name);
    parameters[kOutput].SetText(output);
    MarkExistingOutput(parameters[kName], output, environment);
  }
}

void GPRZTurnTableToTurnFeatureClass::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const gp::TableView turn_table = Open(parameters[kTurnTable], run.environment, false);
  const gp::TableView lines = Open(parameters[kLines], run.environment, true);
  const std::wstring output =
      OutputPath(gp::CatalogPathOf(*parameters[kLines].value), lines.table.get(), parameters[kName].Text());
  const Ref<IGPNetworkDatasetUtilities2> utilities = CreateNetworkDatasetUtilities();
  TurnAttributePlan carried;
  Check(utilities->PlanTurnTableAttributes(turn_table.table, &carried));
  FitToWorkspace(carried, lines.table->GetWorkspace().get());
  ThrowIfCancelled(&run.track_cancel);

  WorkspaceEditScope edit(*lines.table);
  DeleteEarlierOutput(output, parameters[kName], run);
  const NewTurnClass turn_class{.path = output,
                                .maximum_edges = MaximumEdgesOf(parameters[kMaximumEdges]),
                                .spatial_reference = lines.table->GetSpatialReference(),
                                .template_fields = carried.fields};
  Check(utilities->NewTurnFeatureClass2(turn_class, lines.table->GetGeometryDef()->has_z));

  gp::TableView nodes;
  if (!parameters[kNodes].IsEmpty()) nodes = Open(parameters[kNodes], run.environment, false);
  const Ref<Table> turns = OpenTable(output);
  const TurnTableConversion conversion{
      .turn_table = turn_table.table,
      .accept_all_variants = ExtensionOf(gp::CatalogPathOf(*parameters[kTurnTable].value)) != L".trn",
      .reference_lines = lines.table,
      .turns = turns,
      .attributes = carried,
      .filter = &turn_table.filter,
      .reference_nodes = nodes.table,
      .track_cancel = &run.track_cancel,
      .messages = &run.messages};
  ConvertIntoTurnClass(*utilities, conversion, *turns);
  Check(utilities->AddShapeIndex(turns));
  edit.End();
  parameters[kOutput].SetText(output);
}

}  // namespace kovu
