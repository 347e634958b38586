/*
 * Finds where features lie on a network and writes the result into fields of the features
 * themselves. Validation and execution each begin by asking whether the input is a sublayer of an
 * analysis layer, and the answer picks one of two paths. A sublayer takes its network and solver
 * context from the layer, and its search settings pass through the output layer's value, where
 * validation stages them and execution picks them up. Other features use the tool's own
 * parameters, a new locator and a scratch route context. Execution reads the field names and
 * settings that validation has filled in, so validation must come first.
 */
#include "travexor/gptools/analysis/editing/calculate_locations.h"

#include <array>

#include "platform/cartography/map.h"
#include "platform/com/class_registry.h"
#include "platform/framework/number_text.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "platform/store/workspace.h"
#include "travexor/base/settings_keys.h"
#include "travexor/gptools/analysis/editing/layer_parameters.h"
#include "travexor/gptools/analysis/editing/locate_parameters.h"
#include "travexor/gptools/analysis/editing/location_fields.h"
#include "travexor/gptools/analysis/editing/messages.h"
#include "travexor/gptools/framework/agent_tables.h"
#include "travexor/gptools/framework/locatable_sources.h"
#include "travexor/gptools/framework/network_defaults.h"
#include "travexor/gptools/framework/parameter_checks.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/framework/search_parameters.h"
#include "travexor/gptools/framework/standard_parameters.h"
#include "travexor/gptools/framework/tool_inputs.h"
#include "travexor/gptools/helpers/network_checks.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver.h"
#include "travexor/locating/locator.h"
#include "travexor/schema/class_names.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

// Parameters are looked up by these names, so each must equal the name under which ParameterInfo
// declares it, also where a shared helper makes the parameter. MakeFieldParameter repeats the
// first as a literal in its dependencies.
constexpr std::wstring_view kInput = L"in_point_features";
constexpr std::wstring_view kNetwork = L"in_network_dataset";
constexpr std::wstring_view kSearchTolerance = L"search_tolerance";
constexpr std::wstring_view kSearchCriteria = L"search_criteria";
constexpr std::wstring_view kMatchType = L"match_type";
/// The parameter that names the field of each location value, in the order of LocationValue.
constexpr std::array<std::wstring_view, LocationValue::kCount> kFieldParameters = {
    L"source_ID_field", L"source_OID_field", L"position_field", L"side_field",    L"snap_X_field",
    L"snap_Y_field",    L"distance_field",   L"snap_Z_field",   L"location_field"};
constexpr std::wstring_view kExcludeRestricted = L"exclude_restricted_elements";
constexpr std::wstring_view kSearchQuery = L"search_query";
constexpr std::wstring_view kOutputFeatures = L"out_point_feature_class";
constexpr std::wstring_view kTravelMode = L"travel_mode";
constexpr std::wstring_view kOutputLayer = kModifiedLayerName;

/// The input features, and the analysis layer of which they are a sublayer, if any.
struct Input {
  // Set in whatever FindAnalysisLayerOfInput returns, as it throws when the input decodes to
  // nothing.
  gp::TableView features;
  // Null for features outside an analysis layer. Validate and Execute test it to choose between
  // the layer's settings and the parameters.
  Ref<AnalysisMapLayer> layer;
  // Filled together with the layer, and used to pick the class whose locate settings are staged
  // and kept.
  std::wstring class_name;

  bool HasPoints() const { return features.table->ShapeType() == GeometryType::kPoint; }
  // Judged by the workspace alone: a table whose workspace is a folder counts as a shapefile.
  bool IsShapefile() const { return features.table->GetWorkspace()->Kind() == WorkspaceKind::kFolder; }
};

/// The class is known by its table, so the input may name the sublayer or give the table's path.
Input FindAnalysisLayerOfInput(const gp::Parameter& parameter, gp::Environment& environment) {
  Input input{gp::DecodeFeatureLayer(*parameter.value, environment)};
  if (!input.features) throw gp::ToolError(msg::kCannotOpen, parameter.Text());
  // A table that is no analysis class cannot belong to a layer, so the walk through the map is
  // spared.
  if (!Is<IRZClass>(input.features.table)) return input;
  for (const std::wstring& name : environment.GetMap().LayerNames()) {
    const Ref<AnalysisMapLayer> layer = As<AnalysisMapLayer>(environment.FindLayer(name));
    // A layer of another kind gives null above, and the loop then runs over an empty list.
    for (const Ref<carto::Layer>& member : layer ? layer->Layers() : std::vector<Ref<carto::Layer>>()) {
      const Ref<carto::TableView> view = As<carto::TableView>(member);
      // Object identity decides, not the name, since two layers may each hold a class of the same
      // name. Views that are not valid are passed over before their table is asked for.
      if (view && view->IsValid() && SameObject(&view->GetTable(), input.features.table)) {
        return {input.features, layer, layer->ClassNameOf(*member)};
      }
    }
  }
  // An analysis class that no layer of the map holds is treated as ordinary features, with a
  // network and settings of its own.
  return input;
}

// The result refers to the tool's parameters and holds no copies: Clear, Stage and SetDistance on
// it change the parameters themselves.
SearchParameters SearchOf(gp::Parameters& parameters) {
  return {parameters[kSearchTolerance], parameters[kSearchCriteria], parameters[kSearchQuery]};
}

gp::Parameter MakeFieldParameter(std::wstring_view name, std::wstring_view display_name, std::vector<FieldType> types) {
  return {.name = name,
          .display_name = display_name,
          .type = gp::FieldNameType(),
          .usage = gp::kOptional,
          .domain = {.field_types = std::move(types)},
          .category = Message::LocationFieldsCategory,
          .dependencies = {L"in_point_features"}};
}

// Only the names are replaced, so the rest of each default definition stands. A parameter that is
// blank, or was cleared because it does not apply, gives an empty name and not the default one.
LocationFields WantedFields(const gp::Parameters& parameters) {
  LocationFields fields = DefaultLocationFields();
  for (size_t i = 0; i < fields.size(); ++i) fields[i].name = Trim(parameters[kFieldParameters[i]].Text());
  return fields;
}

/// Points get the fields of a point location, and lines and polygons that of the ranges.
void UpdateLocationFieldParameters(gp::Parameters& parameters, const Input& input, bool has_z) {
  LocationFields defaults = DefaultLocationFields();
  // The dBASE table of a shapefile allows field names of ten characters at most; this one has
  // eight.
  if (input.IsShapefile()) defaults[LocationValue::kDistance].name = L"Distance";
  for (size_t i = 0; i < defaults.size(); ++i) {
    gp::Parameter& field = parameters[kFieldParameters[i]];
    // The first test works as an exclusive or. With points, kRanges gives true != true and drops
    // out, while the others give false != true and apply. With lines or polygons only kRanges
    // passes, as true != false. The snapped Z also needs a network with Z coordinates.
    const bool applies = (i == LocationValue::kRanges) != input.HasPoints() && (i != LocationValue::kSnapZ || has_z);
    // For a sublayer the names that apply are still filled in, but cannot be edited.
    field.enabled = applies && !input.layer;
    if (!applies) field.Clear();
    // A name that the user has emptied stays empty, because the parameter then counts as altered.
    if (applies && field.IsEmpty() && !field.altered) field.Set(defaults[i].name);
    if (EqualsNoCase(Trim(field.Text()), input.features.table->IdFieldName())) field.SetError(msg::kFieldIsObjectID);
  }
  // Two values written into one field would keep only the later.
  NoCaseSet named;
  for (const std::wstring_view parameter : kFieldParameters) {
    gp::Parameter& field = parameters[parameter];
    const std::wstring name(Trim(field.Text()));
    // Blank names are skipped, so several values may go without a field. Case is ignored: "SnapX"
    // and "snapx" clash, and the later parameter gets the error.
    if (!name.empty() && !named.insert(name).second) field.SetError(msg::kLocationFieldRepeated, name);
  }
}

// Shows the fields of the result before the tool has run. It reads the field parameters, so it
// must follow UpdateLocationFieldParameters, which fills in and clears them.
void DescribeOutputFeatures(gp::Parameters& parameters, const Table& input) {
  const Ref<gp::DataValue> output = gp::DescribeTable(input, parameters[kInput].Text());
  output->SetFields(Make<Fields>(WithLocationFields(*input.GetFields(), WantedFields(parameters))));
  parameters[kOutputFeatures].value = output;
}

// A setting that is missing, unreadable, zero, negative or not finite gives kDefaultMaxSnapMeters:
// "250" is taken as 250 meters, while "-5" falls back.
double DefaultToleranceMeters() {
  const double meters = ParseDouble(GetRegString(kSettingsKey, L"DefaultMaxSearchTolerance")).value_or(0);
  return meters > 0 && std::isfinite(meters) ? meters : kDefaultMaxSnapMeters;
}

/// Null, with an error on a parameter, when there is no network to locate on.
Ref<NetworkDataset> ValidateOwnNetwork(gp::Parameters& parameters, gp::Environment& environment) {
  gp::Parameter& network = parameters[kNetwork];
  // The parameter is declared optional for the sake of sublayers, so a missing network has to be
  // refused here.
  if (network.IsEmpty()) network.SetError(msg::kValueNeeded);
  if (network.IsEmpty() || !gp::ValidateParameter(parameters, parameters.IndexOf(kNetwork), environment))
    return nullptr;
  return OpenNetworkDataSourceFromPath(*network.value, environment);
}

// The layer's network wins: an empty parameter is filled with its path, and another network is an
// error. An error on any parameter, not only one set here, makes the result null and so ends
// validation.
Ref<NetworkDataset> ValidateLayerNetwork(gp::Parameters& parameters, AnalysisMapLayer& layer,
                                         gp::Environment& environment) {
  const Ref<NetworkDataset> network = layer.GetNetworkDataset();
  gp::Parameter& given = parameters[kNetwork];
  if (!parameters[kTravelMode].IsEmpty()) {
    parameters[kTravelMode].SetError(msg::kTravelModeIsLayers);
  } else if (!network) {
    parameters[kInput].SetError(msg::kNotANetwork);
  } else if (given.IsEmpty()) {
    // Both sides are compared as catalog paths of opened datasets, not as the text that was typed.
    given.SetText(network->CatalogPath());
  } else if (OpenNetworkDataSourceFromPath(*given.value, environment)->CatalogPath() != network->CatalogPath()) {
    given.SetError(msg::kNetworkIsLayers, given.Text(), network->CatalogPath());
  }
  return parameters.HasError() ? nullptr : network;
}

void ValidateOwnSettings(gp::Parameters& parameters, const NetworkDataset& network, bool update_values) {
  const SearchParameters search = SearchOf(parameters);
  // A pass that may not update values leaves an empty tolerance as it is.
  if (search.tolerance.IsEmpty() && update_values)
    search.tolerance.SetDistance({DefaultToleranceMeters(), Units::kMeters});
  // Validate has disabled the tolerance for lines and polygons, which are then not checked for
  // one.
  if (search.tolerance.enabled) search.ValidateTolerance();
  const LocatorAgents agents = GetLocatableSources(network.schema());
  search.ValidateCriteria(agents, msg::kSearchSettingsRefused);
  search.ValidateQuery(agents, network, msg::kSearchSettingsRefused);

  gp::Parameter& travel_mode = parameters[kTravelMode];
  const TravelModeChoices choices = ListTravelModeNames(network.schema(), {.keep_all = true});
  travel_mode.domain.keywords = choices.names;
  // The default goes only into an untouched parameter, so a travel mode that the user has removed
  // does not come back.
  if (travel_mode.IsEmpty() && !travel_mode.altered && update_values) travel_mode.Set(choices.default_name);
  Ref<TravelMode> mode;
  // Resolved only to report whether it can be; the mode itself is dropped here, and
  // MakeScratchContext resolves it again for the run.
  ReportRZResult(travel_mode, ResolveTravelModeParameter(travel_mode, &network.schema(), mode, ModeKinds::kAny));
  ExplainTravelModeRefusal(travel_mode);
}

Ref<IRZLocator> MakeOwnLocator(gp::Parameters& parameters, const NetworkSchema& network, Messages& messages) {
  const SearchParameters search = SearchOf(parameters);
  LocatorAgents agents = GetLocatableSources(network);
  // The criteria and query rows change the agents in place, so this must come before the agents
  // are handed to the locator. Only an error stops the run.
  if (const GPMessage problem = ApplyAgentTables(search.criteria.Rows(), search.query.Rows(), agents);
      gp::IsError(problem)) {
    messages.Add(problem);
    throw gp::ToolError(msg::kCannotApplySearchSettings);
  }
  const Ref<RZLocator> locator = Make<RZLocator>();
  for (const auto& agent : agents) Check(locator->AddLocatorAgent(Require<IRZLocatorAgent>(agent)));
  // Without a tolerance, as for lines and polygons, the locator keeps the one it was created with.
  if (search.tolerance.enabled) {
    Check(locator->put_SnapToleranceUnits(search.tolerance.Distance().value().units));
    Check(locator->put_MaxSnapTolerance(search.tolerance.Distance().value().distance));
  }
  return locator;
}

/// It carries the travel mode, which says what cannot be located on.
Ref<IRZContext> MakeScratchContext(const gp::Parameter& travel_mode, NetworkDataset& network, Messages& messages) {
  // The route solver is there only to supply a context for locating; nothing is solved with it.
  const auto solver = Create<IRZSolver>(CLSID_RZRouteSolver);
  const Ref<IRZContext> context = Get(solver, &IRZSolver::CreateContext, network.Describe(), L"ScratchRoute");
  Check(Require<IRZContextEdit>(context)->Bind(&network, &messages));
  Ref<TravelMode> mode;
  ThrowIfFailed(ResolveTravelModeParameter(travel_mode, &network.schema(), mode, ModeKinds::kAny));
  // Applied after the context is bound to its network. With no mode, the new solver's settings
  // stand.
  if (mode) Check(Require<IRZSolverTravelModeDefinition>(solver)->ApplyTravelMode(context, mode));
  return context;
}

}  // namespace

gp::Parameters GPRZCalculateLocationFields::ParameterInfo() const {
  const std::vector whole{FieldType::kSmallInteger, FieldType::kInteger};
  const std::vector real{FieldType::kSingle, FieldType::kDouble};
  gp::Parameter network = MakeInNetworkDatasetParameter();
  // A sublayer brings its own network, so the shared definition is relaxed for this tool.
  network.usage = gp::kOptional;
  return {
      {.name = kInput,
       .display_name = Message::InputFeaturesParameter,
       .type = gp::FeatureLayerType(),
       .domain = {.geometry_types = {GeometryType::kPoint, GeometryType::kPolyline, GeometryType::kPolygon}}},
      network,
      MakeSearchToleranceParameter(),
      Advanced(MakeSearchCriteriaParameter()),
      MakeMatchTypeParameter(),
      MakeFieldParameter(kFieldParameters[LocationValue::kSourceID], Message::SourceIDFieldParameter, whole),
      MakeFieldParameter(kFieldParameters[LocationValue::kSourceOID], Message::SourceOIDFieldParameter, whole),
      MakeFieldParameter(kFieldParameters[LocationValue::kPosition], Message::PositionFieldParameter, real),
      MakeFieldParameter(kFieldParameters[LocationValue::kSide], Message::SideFieldParameter, whole),
      MakeFieldParameter(kFieldParameters[LocationValue::kSnapX], Message::SnapXFieldParameter, real),
      MakeFieldParameter(kFieldParameters[LocationValue::kSnapY], Message::SnapYFieldParameter, real),
      MakeFieldParameter(kFieldParameters[LocationValue::kDistance], Message::DistanceFieldParameter, real),
      MakeFieldParameter(kFieldParameters[LocationValue::kSnapZ], Message::SnapZFieldParameter, real),
      MakeFieldParameter(kFieldParameters[LocationValue::kRanges], Message::RangesFieldParameter, {FieldType::kBlob}),
      MakeExcludeRestrictedParameter(),
      Advanced(MakeSearchQueryParameter()),
      {kOutputFeatures, L"Output derived feature class", gp::FeatureLayerType(), gp::kDerived},
      MakeTravelModeParameter(),
      MakeModifiedLayerParameter(),
  };
}

void GPRZCalculateLocationFields::Validate(gp::Parameters& parameters, bool update_values,
                                           gp::Environment& environment) {
  if (!gp::ValidateParameter(parameters, parameters.IndexOf(kInput), environment)) return;
  const Input input = FindAnalysisLayerOfInput(parameters[kInput], environment);
  // Lines and polygons keep their location as ranges in a blob field, which a shapefile's table
  // cannot hold.
  if (input.IsShapefile() && !input.HasPoints()) return parameters[kInput].SetError(msg::kShapefileCannotHoldRanges);

  parameters[kNetwork].enabled = parameters[kTravelMode].enabled = !input.layer;
  const Ref<NetworkDataset> network = input.layer ? ValidateLayerNetwork(parameters, *input.layer, environment)
                                                  : ValidateOwnNetwork(parameters, environment);
  // Errors go to the parameter that supplied the network, which for a sublayer is the input.
  gp::Parameter& network_source = parameters[input.layer ? kInput : kNetwork];
  // The null test has to come first, as the checks after it use the network.
  if (!network || Failed(CheckNetworkBuiltForValidate(*network, network_source)) ||
      !CheckNetworkHasSources(&network->schema(), network_source)) {
    return;
  }

  const bool is_new_input = TakeChanged(parameters[kInput], update_values);
  // In the dialog, what was chosen for the previous input is dropped. In other modes the values
  // may have come with the call, so they are kept.
  if (is_new_input && environment.run_mode == gp::RunMode::kDialog) {
    SearchOf(parameters).Clear();
    for (const std::wstring_view name : kFieldParameters) {
      parameters[name].Clear();
      // Without this reset, UpdateLocationFieldParameters would take the cleared field for one
      // left blank on purpose and give it no default.
      parameters[name].altered = false;
    }
  }
  UpdateLocationFieldParameters(parameters, input, network->schema().elevation_model == ElevationModel::kZCoordinates);
  DescribeOutputFeatures(parameters, *input.features.table);
  // Must precede ValidateOwnSettings, which checks the tolerance only while it is enabled.
  parameters[kSearchTolerance].enabled = input.HasPoints();

  // Cleared on both paths, so that an input outside any layer does not keep the layer value of an
  // earlier one.
  if (update_values) parameters[kOutputLayer].Clear();
  if (!input.layer) return ValidateOwnSettings(parameters, *network, update_values);
  if (update_values) parameters[kOutputLayer].value = gp::MakeLayerValue(*input.layer);
  // Stages into the value made just above or, when values may not be updated, into the one that an
  // earlier pass left.
  SearchOf(parameters)
      .Stage(*Require<GPRZLayer>(parameters[kOutputLayer].value), input.class_name, *network, update_values,
             msg::kSearchSettingsRefused);
}

void GPRZCalculateLocationFields::Execute(gp::Parameters& parameters, gp::Execution& run) {
  // The match type and the restriction switch are still accepted, but they go no further than this
  // warning.
  WarnOfRetiredSwitches(parameters[kMatchType], parameters[kExcludeRestricted], run.messages);
  CheckSearchCriteriaSnapTypes(parameters[kSearchCriteria], &run.messages);
  // Looked up afresh, since nothing found during validation is kept in the tool.
  const Input input = FindAnalysisLayerOfInput(parameters[kInput], run.environment);
  const Ref<NetworkDataset> network = input.layer
                                          ? input.layer->GetNetworkDataset()
                                          : OpenNetworkDataSourceFromPath(*parameters[kNetwork].value, run.environment);
  CheckNetworkBuiltForExecute(*network);

  const Ref<GPRZLayer> staged = Require<GPRZLayer>(parameters[kOutputLayer].value);
  const Ref<IRZContext> context = input.layer ? Ref<IRZContext>(&input.layer->Context())
                                              : MakeScratchContext(parameters[kTravelMode], *network, run.messages);
  // For a sublayer the search parameters are not read again, because validation has already staged
  // them in the output layer's value.
  const Ref<IRZLocator> locator = input.layer ? CopyStagedLocator(*staged, input.class_name)
                                              : MakeOwnLocator(parameters, network->schema(), run.messages);
  Check(locator->putref_NetworkDataset(network, &run.messages));
  // Barrier classes skip this step, so what the context rules out for travel is not applied to
  // their locator.
  if (!IsBarrierClassName(input.class_name))
    Check(locator->PrepareNavigator(context, &run.messages, &run.track_cancel));
  ReportElevationMismatch(*input.features.table, network->schema(), nullptr, run.messages);

  CalculateLocationFields(input.features, parameters[kInput].Text(), WantedFields(parameters), *locator, run);
  if (!input.layer) return;
  // Reached only after the fields are written: an exception in an earlier step leaves the layer
  // with its former locate settings.
  KeepStagedLocator(*staged, input.class_name, *input.layer);
  MarkLayerChanged(*input.layer);
}

}  // namespace kovu
