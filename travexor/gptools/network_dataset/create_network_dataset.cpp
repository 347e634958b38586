/*
 * Creates a network dataset inside a feature dataset from the feature classes that the user picks.
 * While the parameters are edited, the choice of classes follows the feature dataset, and
 * conflicts with its contents are reported early. The run decodes the feature dataset again, sorts
 * the classes into edge, junction and turn sources, adds a length cost and only then creates the
 * network. Validation and run explain a feature dataset that cannot be opened with the same
 * message.
 */
#include "travexor/gptools/network_dataset/create_network_dataset.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/geoprocessing/decode.h"
#include "platform/network/network_dataset.h"
#include "platform/network/turn_class.h"
#include "platform/store/catalog.h"
#include "platform/store/errors.h"
#include "platform/store/feature_dataset.h"
#include "platform/store/workspace.h"
#include "travexor/gptools/network_dataset/messages.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

// Serves the parameter's choices, the Z check in UpdateMessages and the decoding in Execute. The
// default in ParameterInfo is spelled out separately and has to match an entry here.
constexpr Keyword<ElevationModel> kElevationKeywords[] = {
    {L"ELEVATION_FIELDS", ElevationModel::kFields},
    {L"Z_COORDINATES", ElevationModel::kZCoordinates},
    {L"NO_ELEVATION", ElevationModel::kNone},
};

// Several codes share one unit, as 9002 and 9003 both give feet, so the differences between the
// definitions of a unit are not kept.
constexpr std::pair<int32_t, Units> kUnitsByCode[] = {
    {9001, Units::kMeters}, {9031, Units::kMeters}, {9002, Units::kFeet},  {9003, Units::kFeet},
    {9004, Units::kFeet},   {9005, Units::kFeet},   {9006, Units::kFeet},  {9032, Units::kFeet},
    {9012, Units::kYards},  {9013, Units::kYards},  {9030, Units::kMiles}, {9102, Units::kDecimalDegrees},
};

// Consulted only for a unit without a code, by its length in meters. The comparison is exact: a
// factor of 0.1 gives decimeters, while 0.1001 gives unknown units.
constexpr std::pair<double, Units> kCustomUnitsByMeters[] = {
    {1000, Units::kKilometers}, {0.001, Units::kMillimeters}, {0.01, Units::kCentimeters}, {0.1, Units::kDecimeters}};

Units NetworkUnitsFromSpatialReference(const SpatialReference* reference) {
  // Meters whatever the angular unit, so the length cost of a network in geographic coordinates is
  // not labeled as degrees.
  if (reference && reference->IsGeographic()) return Units::kMeters;
  if (!reference || !reference->IsProjected()) return Units::kUnknown;
  const CoordinateUnit& unit = reference->Horizontal().unit;
  for (const auto& [code, units] : kUnitsByCode) {
    if (unit.code == code) return units;
  }
  for (const auto& [meters, units] : kCustomUnitsByMeters) {
    if (unit.code == 0 && unit.factor == meters) return units;
  }
  return Units::kUnknown;
}

/// Without the system junction classes, which belong to their networks and are filled anew by each build.
std::vector<std::wstring> ListFeatureDatasetClassNames(const FeatureDataset& dataset) {
  NoCaseSet system_junctions;
  for (const CatalogEntry& network : dataset.Datasets(DatasetType::kNetworkDataset)) {
    // The name is worked out from a schema that holds nothing but the network's name, so no
    // network has to be opened for it.
    system_junctions.insert(NetworkSchema{.name = network.name}.SystemJunctionName());
  }
  std::vector<std::wstring> names;
  for (const CatalogEntry& entry : dataset.Datasets(DatasetType::kFeatureClass)) {
    if (!system_junctions.contains(entry.name)) names.push_back(entry.name);
  }
  return names;
}

/// Nothing for a class of shapes that cannot be part of a network.
std::optional<NetworkSourceType> SourceTypeOf(const Table& features) {
  if (features.ShapeType() == GeometryType::kPoint) return NetworkSourceType::kJunctionFeature;
  if (features.ShapeType() != GeometryType::kPolyline) return std::nullopt;
  // Turn classes hold polylines as well, and only their fields tell them from edges: room for at
  // least one turn edge makes a turn source.
  return MaximumTurnEdges(*features.GetFields()) > 0 ? NetworkSourceType::kTurnFeature
                                                     : NetworkSourceType::kEdgeFeature;
}

NetworkAttribute CreateLengthAttribute(Units units) {
  NetworkAttribute length{.name = L"Length", .units = units};
  // Each element type starts with a constant 0. AddSources then adds evaluators for edge sources
  // only, so junctions and turns contribute no length.
  for (const ElementType type : kElementTypes) {
    length.evaluators.push_back({.default_for = type, .evaluator = ConstantEvaluator{0}});
  }
  return length;
}

/// Gives the schema its sources and its cost.
void AddSources(NetworkSchema& schema, const FeatureDataset& dataset, const std::vector<std::wstring>& names) {
  NetworkAttribute length = CreateLengthAttribute(NetworkUnitsFromSpatialReference(dataset.GetSpatialReference()));
  std::vector<std::wstring> without_z;
  for (const std::wstring& name : names) {
    const Ref<Table> features = dataset.GetWorkspace()->OpenTable(name);
    const std::optional<NetworkSourceType> type = SourceTypeOf(*features);
    if (!features->GetGeometryDef()->has_z) without_z.push_back(name);
    // Passes over shapes that cannot take part and names that are already sources. With "Streets"
    // given twice and a polygon class "Parcels", one source and one evaluator result; a repeat
    // would otherwise add both again.
    if (!type || schema.FindSource(name)) continue;
    schema.sources.push_back({.name = features->Name(), .type = *type});
    if (type == NetworkSourceType::kEdgeFeature) {
      // The cost is read from the shape field itself: for a field named "Shape" the expression is
      // "!Shape!".
      length.evaluators.push_back(
          {.source = features->Name(), .evaluator = FieldEvaluator{L"!" + features->ShapeFieldName() + L"!"}});
    }
  }
  // Junctions and turns alone do not make a network. This is tested on what was accepted, not on
  // the number of names given.
  if (std::ranges::count(schema.sources, NetworkSourceType::kEdgeFeature, &NetworkSource::type) == 0) {
    throw gp::ToolError(msg::kNoEdgeSource);
  }
  // Classes without Z values matter only when elevation comes from the coordinates; the other
  // models accept them.
  if (schema.elevation_model == ElevationModel::kZCoordinates && !without_z.empty()) {
    throw gp::ToolError(msg::kSourcesWithoutZ, Join(without_z, L", "));
  }
  schema.attributes.push_back(std::move(length));
}

}  // namespace

GPMessage NoFeatureDatasetError(const gp::Value& path, gp::Environment& environment) {
  std::filesystem::path dataset = ToPath(gp::CatalogPathOf(path));
  // A path that ends in a separator has an empty file name. Dropping the separator makes
  // "D:\City.lms\Roads\" yield "Roads" as the dataset and "D:\City.lms" as its parent.
  if (!dataset.has_filename()) dataset = dataset.parent_path();
  const std::filesystem::path parent = dataset.parent_path();
  const std::optional<CatalogItem> item = parent.empty() ? std::nullopt : environment.FindData(PathText(parent));
  const WorkspaceKind kind = item && item->workspace ? item->workspace->Kind() : WorkspaceKind::kFolder;
  // The detailed text below needs a parent that is itself a file or mobile database. A folder, a
  // dataset or a parent that is not found gets the general message.
  if (!item || item->dataset || (kind != WorkspaceKind::kFileDatabase && kind != WorkspaceKind::kMobileDatabase)) {
    return gp::Error(msg::kNotAFeatureDataset);
  }

  std::wstring text = Format(L"The feature dataset cannot be opened: \"{}\" has no feature dataset \"{}\"",
                             PathText(parent), PathText(dataset.filename()));
  std::vector<std::wstring> names;
  for (const CatalogEntry& entry : item->workspace->Datasets(DatasetType::kFeatureDataset)) names.push_back(entry.name);
  if (!names.empty()) {
    text += L". It has \"" + Join(names, L"\", \"") + L"\".";
  } else if (item->workspace->Datasets().empty()) {
    text +=
        L": its database holds no tables yet. The tables that GDAL writes into it lie in \"main\", so bring the "
        L"streets in first.";
  } else {
    text += L": its tables lie outside every feature dataset.";
  }
  // Carries the same number as the general message, so only the text differs for whoever reads it.
  return {Severity::kError, msg::kNotAFeatureDataset, std::move(text)};
}

gp::Parameters GPRZCreateNetworkDataset::ParameterInfo() const {
  // The source classes get no choices here, since these depend on the feature dataset;
  // UpdateParameters supplies them.
  return {
      {kFeatureDataset, Message::TargetFeatureDataset, gp::FeatureDatasetType()},
      {kName, Message::NewNetworkDatasetName, gp::StringType()},
      {kSources, Message::SourceFeatureClasses, gp::MultiValueType(gp::StringType())},
      {kElevationModel, Message::ElevationModelParameter, gp::StringType(), gp::kRequired, L"ELEVATION_FIELDS",
       gp::KeywordsOf(kElevationKeywords)},
      {kOutput, Message::OutputNetworkDataset, gp::NetworkDatasetType(), gp::kDerived},
  };
}

void GPRZCreateNetworkDataset::UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) {
  gp::Parameter& sources = parameters[kSources];
  const bool dataset_changed = parameters[kFeatureDataset].TakeAltered();
  // Tells whether the sources were set along with the feature dataset. If so they are kept below,
  // so a call that fills in both at once does not lose its list.
  const bool sources_changed = sources.TakeAltered();
  // Goes on when the feature dataset has changed or is empty. In the second case nothing can be
  // decoded, and the choices are reset.
  if (!dataset_changed && !parameters[kFeatureDataset].IsEmpty()) return;

  const Ref<FeatureDataset> dataset = gp::DecodeFeatureDataset(*parameters[kFeatureDataset].value, environment);
  sources.domain = dataset ? gp::Keywords(ListFeatureDatasetClassNames(*dataset)) : gp::Domain();
  // Names that were chosen earlier belong to the previous feature dataset.
  if (!sources_changed) sources.Clear();
}

void GPRZCreateNetworkDataset::UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) {
  const Ref<FeatureDataset> dataset = gp::DecodeFeatureDataset(*parameters[kFeatureDataset].value, environment);
  if (!dataset) {
    parameters[kFeatureDataset].message = NoFeatureDatasetError(*parameters[kFeatureDataset].value, environment);
    return;
  }

  const Ref<SpatialReference> reference = dataset->GetSpatialReference();
  const bool uses_z =
      parameters[kElevationModel].Text() == KeywordOf(kElevationKeywords, ElevationModel::kZCoordinates);
  // A Z model needs a vertical coordinate system on the feature dataset. Whether the chosen
  // classes hold Z values is found out only in AddSources, which opens them.
  if (uses_z && (!reference || !reference->Vertical())) parameters[kElevationModel].SetError(msg::kNoVerticalSystem);
  for (const CatalogEntry& entry : dataset->Datasets()) {
    // Compares with everything in this feature dataset, ignoring case. A name used elsewhere in
    // the database comes to light only when Execute creates the network.
    if (EqualsNoCase(entry.name, parameters[kName].Text())) parameters[kName].SetError(msg::kNameInFeatureDataset);
  }
}

void GPRZCreateNetworkDataset::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const Ref<FeatureDataset> dataset = gp::DecodeFeatureDataset(*parameters[kFeatureDataset].value, run.environment);
  if (!dataset) {
    throw gp::ToolError(NoFeatureDatasetError(*parameters[kFeatureDataset].value, run.environment));
  }

  NetworkSchema schema{
      .name = parameters[kName].Text(),
      .elevation_model = parameters[kElevationModel].Choice(kElevationKeywords).value_or(ElevationModel::kFields)};
  // Throws on unusable sources before anything is created, so such a run leaves no network behind.
  AddSources(schema, *dataset, parameters[kSources].List());
  try {
    const Ref<NetworkDataset> network = CreateNetworkDataset(*dataset, std::move(schema));
    // The name comes from the created network, as the schema has been moved from by now.
    parameters[kOutput].SetText(JoinCatalogPath(parameters[kFeatureDataset].Text(), network->Name()));
  } catch (const HrException& failure) {
    // A taken name gets its own message, as the user can cure it by choosing another. The
    // exception goes on either way, so the run still fails with the original code.
    const bool name_is_taken = failure.Code() == store_error::kAlreadyExists;
    run.messages.Add(gp::Error(name_is_taken ? msg::kNameInDatabase : msg::kCannotCreateNetwork));
    throw;
  }
}

}  // namespace kovu
