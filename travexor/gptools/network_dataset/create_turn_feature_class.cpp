/*
 * Creates a turn feature class in a workspace or a feature dataset. Validate checks the parameters
 * against each other and derives the output path. Execute resolves the inputs, plans the fields
 * carried from a template and picks the spatial reference, all before it opens an edit scope, in
 * which the old class is deleted and the new one made. Both methods build the path with
 * TurnClassPath from the same two parameters, so the path shown beforehand is the one created.
 */
#include "travexor/gptools/network_dataset/create_turn_feature_class.h"

#include <filesystem>

#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/geoprocessing/decode.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/gptools/network_dataset/messages.h"
#include "travexor/gptools/network_dataset/turn_class_outputs.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

/// A path in one form, to compare with another: absolute, with "/" and without one at its end.
std::wstring PlaceText(std::wstring_view path) {
  std::wstring text(path);
  // Separators are unified first, since the trimming below looks for "/" alone. The size test
  // there keeps a lone "/" whole.
  std::ranges::replace(text, L'\\', L'/');
  while (text.size() > 1 && text.back() == L'/') text.pop_back();
  // A memory workspace is no place on disk, and absolute() would put the current folder before its
  // name.
  if (StartsWithNoCase(text, L"memory") || StartsWithNoCase(text, L"in_memory")) return text;
  // The normal form is made from the text alone: "/data/x/../roads.lms" becomes "/data/roads.lms",
  // but a symbolic link is not followed to its target.
  return PathText(std::filesystem::absolute(ToPath(text)).lexically_normal());
}

/// Whether the location is the network's feature dataset or its workspace.
bool HoldsNetwork(std::wstring_view location, const NetworkDescription& network) {
  const std::wstring place = PlaceText(location);
  const std::wstring network_path = PlaceText(network.catalog_path);
  // For a network at "/data/roads.lms/Streets/Net" this is "/data/roads.lms/Streets", and the
  // workspace compared below is "/data/roads.lms". Either one passes, whatever its case.
  const std::wstring feature_dataset = network_path.substr(0, network_path.rfind(L'/'));
  return EqualsNoCase(place, feature_dataset) ||
         EqualsNoCase(place, PlaceText(SplitCatalogPath(network_path).workspace));
}

/// The edge, from 1, whose reference a field of turn feature classes holds by its name; 0 for other names.
int32_t TurnEdgeOfFieldName(std::wstring_view name) {
  // This suffix counts for the first edge alone: "Edge2End" falls through to the pattern below and
  // gives 0.
  if (EqualsNoCase(name, L"Edge1End")) return 1;
  constexpr std::wstring_view kPrefix = L"Edge";
  if (!StartsWithNoCase(name, kPrefix)) return 0;
  // The edges are numbered without leading zeros: "Edge02FID" is a field of another name than "Edge2FID".
  size_t end = kPrefix.size();
  // The name "Edge" by itself ends here, before a character past its end is read.
  if (end == name.size() || name[end] == L'0') return 0;
  int32_t edge = 0;
  // The bound keeps the number from overflowing, as at most four digits are read. "Edge12345FID"
  // stops at 1234, which leaves the suffix "5FID" and so gives 0.
  for (; end < name.size() && name[end] >= L'0' && name[end] <= L'9' && edge < 1000; ++end) {
    edge = edge * 10 + (name[end] - L'0');
  }
  const std::wstring_view suffix = name.substr(end);
  // "Edge3Pos" gives 3, while "Edge3" and "Edge3Length" give 0 and count as ordinary fields.
  // "EdgeFID" has a known suffix but no digits, so its edge is still 0.
  const bool holds_edge = EqualsNoCase(suffix, L"FCID") || EqualsNoCase(suffix, L"FID") || EqualsNoCase(suffix, L"Pos");
  return holds_edge ? edge : 0;
}

/// The fields of a template that a class of turns of up to `maximum_edges` edges carries. Fields named like the turns'
/// own are left out; those of edges beyond the maximum, which would give the class more edges, with a warning.
Ref<Fields> CarriedFields(const TurnAttributePlan& plan, int32_t maximum_edges, gp::Execution& run) {
  // The names run parallel to the plan's fields, so one index must serve both lists. The warning
  // shows the name from here rather than the one in the field.
  const StringArray& names = *plan.source_names;
  std::vector<Field> carried;
  for (size_t i = 0; i < plan.fields->List().size(); ++i) {
    const Field& field = plan.fields->List()[i];
    const int32_t edge = TurnEdgeOfFieldName(field.name);
    // With a maximum of 5, "Speed" is carried, "Edge5FID" is dropped silently and "Edge6FID" is
    // dropped with a warning.
    if (edge == 0) {
      carried.push_back(field);
    } else if (edge > maximum_edges) {
      run.messages.Add(gp::Warning(msg::kTurnFieldSkipped, names[i]));
    }
  }
  return Make<Fields>(std::move(carried));
}

/// Whether a turn feature class can be created there.
bool CanHoldClasses(std::wstring_view location) {
  try {
    const std::optional<CatalogItem> item = FindCatalogItem(location);
    // An item without a dataset passes, as does a feature dataset. Any other dataset, such as a
    // feature class, does not, nor does a path where nothing is found.
    return item && (!item->dataset || item->dataset->type == DatasetType::kFeatureDataset);
  } catch (const HrException&) {
    // A failed lookup counts as a no, so that Validate can put its error on the location instead
    // of throwing.
    return false;
  }
}

Ref<SpatialReference> SpatialReferenceOf(const gp::Parameter& parameter, const gp::Environment& environment) {
  // The parameter wins over the setting, and with neither the reference is the unknown one, not an
  // error. Text that cannot be read throws.
  std::wstring text = parameter.Text();
  if (text.empty()) text = environment.Setting(gp::kOutputCoordinateSystemSetting);
  return text.empty() ? SpatialReference::Unknown() : SpatialReference::FromText(text);
}

/// A coordinate system that cannot be read is refused before the run, under the parameter's name.
void CheckSpatialReference(gp::Parameter& parameter) {
  // An error found earlier is kept. An empty parameter is valid, because SpatialReferenceOf then
  // falls back to the setting.
  if (parameter.HasError() || parameter.IsEmpty()) return;
  try {
    SpatialReference::FromText(parameter.Text());
  } catch (const HrException& unread) {
    // The error is set first, because the reader's own reason is appended to the text that it
    // gives the message.
    parameter.SetError(gp::msg::kWrongDataType, parameter.Text(), L"Spatial Reference");
    parameter.message.text += L" " + unread.GetErrorDescription();
  }
}

}  // namespace

gp::Parameters GPRZCreateTurnFeatureClass::ParameterInfo() const {
  // The configuration keyword and the three grids are declared but disabled, and neither Validate
  // nor Execute reads their values.
  return {
      {kLocation, Message::OutputLocation, gp::CompositeType({gp::FeatureDatasetType(), gp::WorkspaceType()})},
      {kName, Message::OutputTurnFeatureClassName, gp::StringType()},
      {kMaximumEdges, Message::MaximumEdges, gp::LongType(), gp::kOptional, L"5"},
      {kNetwork, Message::InputNetworkDataset, gp::NetworkDatasetLayerType(), gp::kOptional},
      {kTemplate, Message::TemplateFeatureClass, gp::FeatureLayerType(), gp::kOptional},
      {.name = kSpatialReference,
       .display_name = Message::SpatialReferenceParameter,
       .type = gp::StringType(),
       .usage = gp::kOptional,
       .dependencies = {kLocation},
       .note = L"an EPSG code or a WKT; without one, the outputCoordinateSystem setting"},
      {.name = kConfigKeyword,
       .display_name = Message::ConfigurationKeyword,
       .type = gp::StringType(),
       .usage = gp::kOptional,
       .enabled = false},
      {.name = kGrid1,
       .display_name = Message::OutputSpatialGrid1,
       .type = gp::DoubleType(),
       .usage = gp::kOptional,
       .initial = L"1000",
       .enabled = false},
      {.name = kGrid2,
       .display_name = Message::OutputSpatialGrid2,
       .type = gp::DoubleType(),
       .usage = gp::kOptional,
       .initial = L"0",
       .enabled = false},
      {.name = kGrid3,
       .display_name = Message::OutputSpatialGrid3,
       .type = gp::DoubleType(),
       .usage = gp::kOptional,
       .initial = L"0",
       .enabled = false},
      {kHasZ, Message::HasZ, gp::BooleanType(), gp::kOptional, L"DISABLED",
       gp::MakeBooleanDomain(L"ENABLED", L"DISABLED")},
      {kOutput, Message::OutputTurnFeatureClass, gp::FeatureClassType(), gp::kDerived},
  };
}

// With update_values the pass may also switch on and lock the Z flag and fill in the output path;
// without it, values stay as they are and only messages are set.
void GPRZCreateTurnFeatureClass::Validate(gp::Parameters& parameters, bool update_values,
                                          gp::Environment& environment) {
  ValidateIntoMessages(parameters, environment);
  CheckMaximumEdges(parameters[kMaximumEdges]);
  CheckSpatialReference(parameters[kSpatialReference]);
  gp::Parameter& location = parameters[kLocation];
  gp::Parameter& network_parameter = parameters[kNetwork];
  gp::Parameter& has_z = parameters[kHasZ];
  // An empty place stands for a location not given yet, and the checks that need one skip it.
  const std::wstring place = location.IsEmpty() ? L"" : gp::CatalogPathOf(*location.value);

  bool needs_z = false;
  if (!place.empty() && !network_parameter.IsEmpty()) {
    Ref<NetworkDescription> network;
    // This return ends the whole pass, so the Z flag, the test of the location and the output path
    // below are not reached.
    if (Failed(ReportNetworkDatasetParameter(network_parameter, environment, network))) return;
    if (network->network_type != NetworkType::kDatabase && network->network_type != NetworkType::kShapefile) {
      network_parameter.SetError(msg::kNetworkNotInDatabase);
    } else if (!HoldsNetwork(place, *network)) {
      network_parameter.SetError(msg::kBadParameter, Message::InputNetworkDataset, Message::InTheOutputLocation);
    }
    if (std::ranges::any_of(network->attributes,
                            [](const NetworkAttribute& a) { return a.HasUnsupportedEvaluator(); })) {
      network_parameter.SetError(msg::kNetworkHasUnsupportedEvaluator);
    }
    // Where the network takes its levels from Z coordinates, the turns need Z too. An updating
    // pass switches the flag on; a pass that only reports sets an error if it is still off.
    needs_z = network->elevation_model == ElevationModel::kZCoordinates;
    if (needs_z && update_values) {
      has_z.Set(true);
    } else if (needs_z && !has_z.Bool()) {
      has_z.SetError(msg::kTurnClassNeedsZ);
    }
  }
  // The flag is locked only while such a network is given, and can be chosen again once the
  // network is removed or replaced by one of another elevation model.
  if (update_values) has_z.enabled = !needs_z;

  // A location that already has an error keeps it, and the catalog is not searched for it.
  if (!place.empty() && !location.HasError() && !CanHoldClasses(place)) {
    location.SetError(msg::kCannotCreateTurnClass, place);
  }
  const std::wstring name = parameters[kName].Text();
  // Where the location is not known yet, a name ending in ".shp" waits for it.
  const bool may_be_shapefile = place.empty() || HoldsShapefiles(place);
  // The name check stands first in the condition, so that it runs in both kinds of pass and
  // without a location; after another operand, && could skip it.
  if (CheckTurnClassName(parameters[kName], may_be_shapefile) && update_values && !place.empty() && !name.empty()) {
    const std::wstring path = TurnClassPath(place, name);
    parameters[kOutput].SetText(path);
    // The mark goes on the name, since the output is derived and the name is what the user can
    // change.
    MarkExistingOutput(parameters[kName], path, environment);
  }
}

void GPRZCreateTurnFeatureClass::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const std::wstring place = gp::CatalogPathOf(*parameters[kLocation].value);
  const std::wstring path = TurnClassPath(place, parameters[kName].Text());

  Ref<NetworkDescription> network;
  // Without the parameter the network stays null, and each later use has to allow for that.
  if (!parameters[kNetwork].IsEmpty()) network = RequireNetworkElement(parameters[kNetwork], run.environment);
  const Ref<IGPNetworkDatasetUtilities2> utilities = CreateNetworkDatasetUtilities();

  TurnAttributePlan carried;
  if (!parameters[kTemplate].IsEmpty()) {
    const gp::TableView features = gp::DecodeFeatureLayer(*parameters[kTemplate].value, run.environment);
    if (!features) throw HrException(E_FAIL, Message::ErrorOpening(parameters[kTemplate].Text()));
    Check(utilities->PlanTurnTableAttributes2(features.table, &run.messages, &carried));
    // The filter must follow the plan, whose fields and names it reads together, and it replaces
    // only the fields.
    carried.fields = CarriedFields(carried, MaximumEdgesOf(parameters[kMaximumEdges]), run);
  }
  // The network's own reference wins over the parameter and the setting, which count only when
  // there is no network or it has no reference.
  const Ref<SpatialReference> reference = network && network->spatial_reference
                                              ? network->spatial_reference
                                              : SpatialReferenceOf(parameters[kSpatialReference], run.environment);
  // A run cancelled by now stops before the edit scope opens and anything is deleted.
  ThrowIfCancelled(&run.track_cancel);

  // The class that it replaces goes only with the new one's coming: one that cannot be made, as on a full disk, leaves
  // it as it was.
  EditScope edit(OpenWorkspace(SplitCatalogPath(place).workspace));
  // The old class has to go before the new one is made, since both have the same path.
  DeleteExistingOutput(path, parameters[kName], run.environment);
  const NewTurnClass turn_class{.path = path,
                                .maximum_edges = MaximumEdgesOf(parameters[kMaximumEdges]),
                                .spatial_reference = reference,
                                .network = network,
                                .template_fields = carried.fields,
                                .track_cancel = &run.track_cancel};
  // The message that names the place is added first, then Check throws with the original code. The
  // scope is left without Commit, so the deletion does not last either.
  if (const HRESULT created = utilities->NewTurnFeatureClass2(turn_class, parameters[kHasZ].Bool()); Failed(created)) {
    run.messages.Add(gp::Error(msg::kCannotCreateTurnClass, place));
    Check(created);
  }
  edit.Commit();
  // The network's last build has no place for the new source.
  if (network) run.messages.Add(gp::Warning(msg::kTurnSourceNeedsBuild, network->name));
  // The path is set here again, so the result does not depend on a Validate pass having run
  // before.
  parameters[kOutput].SetText(path);
}

}  // namespace kovu
