#include "travexor/gptools/network_dataset/create_network_dataset_from_template.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/framework/xml_document.h"
#include "platform/geoprocessing/decode.h"
#include "platform/network/network_dataset.h"
#include "platform/network/template/network_template.h"
#include "platform/store/feature_dataset.h"
#include "travexor/gptools/network_dataset/create_network_dataset.h"
#include "travexor/gptools/network_dataset/messages.h"
#include "travexor/gptools/network_dataset/script_evaluators.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

// The parameters by the names that ParameterInfo gives them, which also fixes their order.
constexpr std::wstring_view kTemplate = L"network_dataset_template";
constexpr std::wstring_view kFeatureDataset = L"output_feature_dataset";
constexpr std::wstring_view kOutput = L"output_network";

struct LoadedTemplate {
  std::string xml;
  NetworkSchema schema;
  /// An error, if the file cannot be read.
  GPMessage problem;
};

/// The build reads levels from fields only on a network of elevation fields. Under another model it would pass the
/// fields over without a word, and streets that they keep apart, as at a bridge, would meet.
std::optional<std::wstring> UnreadLevelField(const NetworkSchema& schema) {
  if (schema.elevation_model == ElevationModel::kFields) return std::nullopt;
  for (const NetworkSource& source : schema.sources) {
    const bool junction = source.type == NetworkSourceType::kJunctionFeature;
    for (const auto& [attribute, field] :
         {std::pair(junction ? L"elevation" : L"fromElevation", source.from_elevation_field),
          std::pair(L"toElevation", source.to_elevation_field)}) {
      if (field.empty()) continue;
      return Format(
          L"The source \"{}\" has {}=\"{}\", but a network reads levels from fields only with "
          L"elevation=\"fields\".",
          source.name, attribute, field);
    }
  }
  return std::nullopt;
}

/// A junction source joins the lines of its groups, so one of no group would join nothing, without a word. It is
/// refused in a template given to the tool alone: a stored network that has one still opens.
void RequireJunctionGroups(const std::string& xml) {
  const XmlDocument document = XmlDocument::ParseBytes(xml);
  for (const XmlNode& source : document.Root().Child(L"Sources").Children()) {
    const std::optional<std::wstring> groups = source.Attribute(L"groups");
    if (source.Name() != L"JunctionSource" || !groups ||
        !std::ranges::all_of(*groups, [](wchar_t c) { return c == L' '; }))
      continue;
    throw TemplateError(source.Line(), Format(L"groups=\"{}\": expected whole numbers from 1.", *groups));
  }
}

LoadedTemplate LoadNetworkTemplate(std::wstring_view path) {
  std::error_code unreadable;
  if (!EndsWithNoCase(path, L".xml") || !is_regular_file(ToPath(path), unreadable)) {
    return {.problem = gp::Error(msg::kNotATemplateFile)};
  }
  try {
    const std::string xml = ReadFile(ToPath(path));
    NetworkSchema schema = ReadNetworkTemplate(xml);
    RequireJunctionGroups(xml);
    if (const std::optional<std::wstring> unread = UnreadLevelField(schema))
      return {.problem = gp::Error(msg::kTemplateInvalid, *unread)};
    return {xml, std::move(schema)};
  } catch (const HrException& failure) {
    return {.problem = gp::Error(msg::kTemplateInvalid, failure.GetErrorDescription())};
  }
}

GPMessage TemplateProblem(std::wstring_view path) {
  const LoadedTemplate loaded = LoadNetworkTemplate(path);
  if (gp::IsError(loaded.problem)) return loaded.problem;
  if (loaded.schema.network_type != NetworkType::kDatabase) return gp::Error(msg::kNetworkNotInDatabase);
  if (HasScriptEvaluator(loaded.schema)) return gp::Error(msg::kTemplateHasScriptEvaluator);
  return loaded.schema.schema_generation < kFourthSchemaGeneration ? gp::Error(msg::kTemplateTooOld) : GPMessage();
}

/// Names each source that the feature dataset lacks, and then ends the tool.
void RequireSources(const NetworkSchema& schema, const FeatureDataset& dataset, Messages& messages) {
  NoCaseSet present;
  for (const CatalogEntry& entry : dataset.Datasets()) present.insert(entry.name);
  std::vector<std::wstring> missing;
  for (const NetworkSource& source : schema.sources) {
    if (source.type != NetworkSourceType::kSystemJunction && !present.contains(source.name))
      missing.push_back(source.name);
  }
  if (missing.empty()) return;
  messages.AddMessage(Message::TemplateSourcesMissing);
  for (const std::wstring& name : missing) messages.AddMessage(name);
  // A class of that name elsewhere in the database would otherwise look like the source that was asked for.
  Workspace& workspace = *dataset.GetWorkspace();
  bool found_elsewhere = false;
  for (const std::wstring& name : missing) {
    const std::optional<CatalogEntry> elsewhere = workspace.Find(name);
    if (!elsewhere || !elsewhere->IsTable()) continue;
    const std::wstring place = elsewhere->feature_dataset.empty()
                                   ? std::wstring(L"at the root of the database")
                                   : Format(L"in the feature dataset \"{}\"", elsewhere->feature_dataset);
    messages.AddMessage(Format(L"\"{}\" lies {}, not in \"{}\". Make the sources in \"{}\".", elsewhere->name, place,
                               dataset.Name(), dataset.Name()));
    found_elsewhere = true;
  }
  // Streets that GDAL named after their file, or that were renamed on the way, are there under another name.
  std::vector<std::wstring> tables;
  for (const CatalogEntry& entry : dataset.Datasets()) {
    if (entry.IsTable()) tables.push_back(entry.name);
  }
  if (!found_elsewhere && !tables.empty()) {
    messages.AddMessage(Format(L"The feature dataset \"{}\" holds {}: name the sources after them in the template.",
                               dataset.Name(), Join(tables, L", ")));
  }
  throw gp::ToolError(msg::kCannotCreateFromTemplate);
}

/// The same for the tables that are no sources.
void CheckNetworkTables(const NetworkSchema& schema, Workspace& workspace, Messages& messages) {
  bool complete = true;
  const auto require = [&](const std::wstring& table, int32_t message) {
    if (table.empty() || workspace.Contains(table)) return;
    messages.Add(gp::Error(message, table));
    complete = false;
  };
  const NetworkDirections directions = schema.directions.value_or(NetworkDirections());
  const HistoricalTraffic traffic = schema.traffic.value_or(HistoricalTraffic());
  require(directions.signpost_class, msg::kSignpostClassMissing);
  require(directions.signpost_streets_table, msg::kSignpostTableMissing);
  require(traffic.profile_table, msg::kTrafficProfileTableMissing);
  require(traffic.join_table, msg::kTrafficJoinTableMissing);
  require(directions.road_splits_table, msg::kDirectionsTableMissing);
  require(directions.name_details_table, msg::kDirectionsTableMissing);
  for (const std::wstring& table : directions.landmark_tables) require(table, msg::kDirectionsTableMissing);
  if (!complete) throw gp::ToolError(gp::Error(msg::kCannotCreateFromTemplate), E_INVALIDARG);
}

}  // namespace

gp::Parameters GPRZCreateNetworkDatasetFromTemplate::ParameterInfo() const {
  return {
      {.name = kTemplate,
       .display_name = Message::NetworkDatasetTemplate,
       .type = gp::FileType(),
       .domain = {.extensions = {L"xml"}}},
      {kFeatureDataset, Message::OutputFeatureDataset, gp::FeatureDatasetType()},
      {kOutput, Message::OutputNetworkDataset, gp::NetworkDatasetType(), gp::kDerived},
  };
}

void GPRZCreateNetworkDatasetFromTemplate::UpdateParameters(gp::Parameters& parameters, gp::Environment&) {
  const LoadedTemplate loaded = LoadNetworkTemplate(parameters[kTemplate].Text());
  if (gp::IsError(loaded.problem)) return;
  parameters[kOutput].SetText(PathText(ToPath(parameters[kFeatureDataset].Text()) / ToPath(loaded.schema.name)));
}

void GPRZCreateNetworkDatasetFromTemplate::UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) {
  parameters[kTemplate].message = TemplateProblem(parameters[kTemplate].Text());

  const Ref<FeatureDataset> dataset = gp::DecodeFeatureDataset(*parameters[kFeatureDataset].value, environment);
  if (!dataset) {
    parameters[kFeatureDataset].message = NoFeatureDatasetError(*parameters[kFeatureDataset].value, environment);
  } else if (EndsWithNoCase(dataset->GetWorkspace()->Path(), L".loomstore")) {
    parameters[kFeatureDataset].SetError(msg::kTemplateInMobileDatabase);
  }
}

void GPRZCreateNetworkDatasetFromTemplate::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const LoadedTemplate loaded = LoadNetworkTemplate(parameters[kTemplate].Text());
  if (gp::IsError(loaded.problem)) throw gp::ToolError(loaded.problem);
  const Ref<FeatureDataset> dataset = gp::DecodeFeatureDataset(*parameters[kFeatureDataset].value, run.environment);
  if (!dataset) {
    throw gp::ToolError(NoFeatureDatasetError(*parameters[kFeatureDataset].value, run.environment));
  }

  RequireSources(loaded.schema, *dataset, run.messages);
  CheckNetworkTables(loaded.schema, *dataset->GetWorkspace(), run.messages);
  try {
    // From the text rather than the schema, so that a field which the database lacks is reported with its line.
    CreateNetworkDatasetFromTemplate(*dataset, loaded.xml);
  } catch (const HrException&) {
    run.messages.Add(gp::Error(msg::kCannotCreateFromTemplate));
    throw;
  }
}

}  // namespace kovu
