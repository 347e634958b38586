#include "travexor/gptools/analysis/vehicle_routing/vrp_tool.h"

#include <chrono>
#include <exception>
#include <optional>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/decode.h"
#include "platform/geoprocessing/list_values.h"
#include "platform/network/network_dataset.h"
#include "platform/network/source_guard.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "travexor/base/server_environment.h"
#include "travexor/base/solver_overrides_json.h"
#include "travexor/context/named_set.h"
#include "travexor/gptools/analysis/editing/messages.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/analysis/vehicle_routing/messages.h"
#include "travexor/gptools/analysis/vehicle_routing/vrp_tool_steps.h"
#include "travexor/gptools/framework/agent_tables.h"
#include "travexor/gptools/framework/attribute_parameter_table.h"
#include "travexor/gptools/framework/locatable_sources.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/network_defaults.h"
#include "travexor/gptools/framework/output_classes.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/framework/search_parameters.h"
#include "travexor/gptools/framework/service_limits.h"
#include "travexor/gptools/framework/standard_parameters.h"
#include "travexor/gptools/helpers/result_messages.h"
#include "travexor/gptools/helpers/solve_messages.h"
#include "travexor/gptools/helpers/tool_steps.h"
#include "travexor/gptools/helpers/vrp_outputs.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/scripting/fleet_objects.h"
#include "travexor/interfaces/scripting/solver_object.h"
#include "travexor/interfaces/solver_kinds/fleet.h"
#include "travexor/interfaces/vrp_result.h"
#include "travexor/solvers/framework/errors.h"

namespace kovu {
namespace {

namespace msg = gp::msg;
using Input = VehicleRoutingInput;

// The parameters that the tool reads by name.
constexpr std::wstring_view kOrders = L"orders", kDepots = L"depots", kRoutes = L"routes", kBreaks = L"breaks";
constexpr std::wstring_view kDistanceUnits = L"distance_units";
constexpr std::wstring_view kNetwork = L"network_dataset", kWorkspace = L"output_workspace_location";
constexpr std::wstring_view kUnassignedName = L"output_unassigned_stops_name", kStopsName = L"output_stops_name";
constexpr std::wstring_view kRoutesName = L"output_routes_name", kDirectionsName = L"output_directions_name";
constexpr std::wstring_view kDefaultDate = L"default_date", kUTurns = L"uturn_policy";
constexpr std::wstring_view kCluster = L"spatially_cluster_routes";
constexpr std::wstring_view kRouteZones = L"route_zones", kRenewals = L"route_renewals", kPairs = L"order_pairs";
constexpr std::wstring_view kPointBarriers = L"point_barriers", kLineBarriers = L"line_barriers";
constexpr std::wstring_view kPolygonBarriers = L"polygon_barriers";
constexpr std::wstring_view kTimeAttribute = L"time_attribute", kDistanceAttribute = L"distance_attribute";
constexpr std::wstring_view kHierarchy = L"use_hierarchy_in_analysis", kRestrictions = L"restrictions";
constexpr std::wstring_view kAttributeParameters = L"attribute_parameter_values";
constexpr std::wstring_view kSnapTolerance = L"maximum_snap_tolerance";
constexpr std::wstring_view kExcludeRestricted = L"exclude_restricted_portions_of_the_network";
constexpr std::wstring_view kWhereClause = L"feature_locator_where_clause";
constexpr std::wstring_view kRouteLines = L"populate_route_lines";
constexpr std::wstring_view kSimplification = L"route_line_simplification_tolerance";
constexpr std::wstring_view kDirections = L"populate_directions", kLanguage = L"directions_language";
constexpr std::wstring_view kStyle = L"directions_style_name", kSaveLayer = L"save_output_layer";
constexpr std::wstring_view kCapabilities = L"service_capabilities";
constexpr std::wstring_view kIgnoreInvalid = L"ignore_invalid_order_locations", kTravelMode = L"travel_mode";
constexpr std::wstring_view kSucceeded = L"solve_succeeded", kOutUnassigned = L"out_unassigned_stops";
constexpr std::wstring_view kOutStops = L"out_stops", kOutRoutes = L"out_routes";
constexpr std::wstring_view kOutDirections = L"out_directions", kOutLayer = L"out_network_analysis_layer";
constexpr std::wstring_view kIgnoreLocationFields = L"ignore_network_location_fields";
constexpr std::wstring_view kTimeZoneUsage = L"time_zone_usage_for_time_fields", kOverrides = L"overrides";
constexpr std::wstring_view kSaveRouteData = L"save_route_data", kOutRouteData = L"out_route_data";

/// The inputs that offer the fields of their classes while they are empty.
constexpr std::pair<std::wstring_view, std::wstring_view> kSchemaInputs[] = {
    {kOrders, L"Orders"}, {kDepots, L"Depots"}, {kRoutes, L"Routes"}, {kBreaks, L"Breaks"}};

/// The parameters that only a custom travel mode may set.
constexpr std::wstring_view kCustomModeParameters[] = {
    kUTurns, kTimeAttribute, kDistanceAttribute, kHierarchy, kRestrictions, kAttributeParameters, kSimplification};

/// The output names, their defaults, and the outputs that they name.
struct OutputName {
  std::wstring_view name;
  std::wstring_view initial;
  std::wstring_view output;
};
constexpr OutputName kOutputNames[] = {{kUnassignedName, L"UnassignedStops", kOutUnassigned},
                                       {kStopsName, L"Stops", kOutStops},
                                       {kRoutesName, L"Routes", kOutRoutes},
                                       {kDirectionsName, L"Directions", kOutDirections}};

gp::Parameter InCategory(gp::Parameter parameter, std::wstring_view category, std::wstring_view name = {}) {
  parameter.category = category;
  if (!name.empty()) parameter.name = name;
  return parameter;
}

gp::Parameter Boolean(std::wstring_view name, std::wstring_view display_name, bool initial, std::wstring_view on,
                      std::wstring_view off, std::wstring_view category) {
  return {name,
          display_name,
          gp::BooleanType(),
          gp::kOptional,
          initial ? L"true" : L"false",
          gp::MakeBooleanDomain(std::wstring(on), std::wstring(off)),
          category};
}

/// One of the inputs, with an empty table of its class's input fields so that a user sees what to give.
gp::Parameter RecordSet(std::wstring_view name, std::wstring_view display_name, INamedSet& definitions,
                        std::wstring_view class_name, gp::Usage usage, std::wstring_view category = {}) {
  gp::Parameter parameter{name, display_name, gp::RecordSetType(), usage, {}, {}, category};
  parameter.value = CreateEmptyRecordSetFromClass(RequireClassDefinition(definitions, class_name));
  return parameter;
}

gp::Parameter Output(std::wstring_view name, std::wstring_view display_name, Ref<gp::DataType> type,
                     std::vector<Field> fields) {
  gp::Parameter parameter{name, display_name, std::move(type), gp::kDerived};
  const auto element = Make<gp::DataElement>();
  element->SetFields(Make<Fields>(std::move(fields)));
  parameter.value = element;
  return parameter;
}

/// How long each step of a run took, for its log.
class StepTimer {
 public:
  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }
  void Restart() { started_ = Clock::now(); }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point started_ = Clock::now();
};

// The server's log entries of the steps of a run.
constexpr int32_t kStepLogLevel = 5;
constexpr std::wstring_view kStepLogMethod = L"GPRZVehicleRoutingProblem.Execute";
constexpr int32_t kNetworkOpenedLog = 13500, kSolvedLog = 13502, kUnassignedLog = 13503, kStopsLog = 13504,
                  kRoutesLog = 13505, kDirectionsLog = 13506, kRouteDataLog = 13506;

/// The entry of a step in the server's log, when there is a server, with the seconds that the step took.
void LogStep(StepTimer& timer, int32_t code, std::wstring text) {
  if (const ServerEnvironment* server = ServerEnvironment::Current(); server && server->log)
    server->log({kStepLogLevel, kStepLogMethod, code, timer.Elapsed(), std::move(text)});
  timer.Restart();
}

/// A failure of the solve: its warning, by its code.
int32_t SolveWarning(HRESULT code) {
  switch (code) {
    case solver_error::kRoutesViolateConstraints:
      return msg::kRoutesViolateConstraints;
    case solver_error::kAssignedStopsViolateConstraints:
      return msg::kAssignedStopsViolateConstraints;
    case solver_error::kNoOrdersRouted:
      return msg::kNoOrdersRouted;
    case solver_error::kInvalidInputRows:
      return msg::kInvalidInputRows;
    default:
      return msg::kSolveFailed;
  }
}

/// Replaces the solver's overrides for one solve, and puts the old ones back.
class OverridesForSolve {
 public:
  OverridesForSolve(IRZSolver& solver, std::wstring_view text) : overrides_(As<IRZSolverOverrides>(&solver)) {
    // Text that is no JSON object with members leaves the solver's own overrides.
    const std::optional<Json> json = text.empty() ? std::nullopt : Json::TryParse(text);
    if (!overrides_ || !json || !json->IsObject() || json->size() == 0) return;
    earlier_ = Get(overrides_, &IRZSolverOverrides::get_SolverOverrides);
    SetFromJsonText(&solver, text);
    replaced_ = true;
  }
  ~OverridesForSolve() {
    if (replaced_) (void)overrides_->put_SolverOverrides(earlier_);
  }
  OverridesForSolve(const OverridesForSolve&) = delete;
  OverridesForSolve& operator=(const OverridesForSolve&) = delete;

 private:
  Ref<IRZSolverOverrides> overrides_;
  Ref<PropertySet> earlier_;
  bool replaced_ = false;
};

std::wstring OutputPath(const gp::Parameter& output) { return gp::CatalogPathOf(*output.value); }

/// Whether two output paths name one table: a database tells its tables apart without regard to case, and a
/// separator that ends a path names the same table.
bool SameTable(std::wstring_view first, std::wstring_view second) {
  try {
    const CatalogPathParts a = SplitCatalogPath(first), b = SplitCatalogPath(second);
    return !a.name.empty() && EqualsNoCase(a.workspace, b.workspace) && EqualsNoCase(a.name, b.name);
  } catch (const HrException&) {
    return EqualsNoCase(first, second);
  }
}

/// An output is named, not placed: a name that holds a path would put its output outside the workspace, where it
/// could replace any table, the run's own inputs among them.
bool CheckNameHoldsNoPath(gp::Parameter& name) {
  if (name.Text().find_first_of(L"/\\") == std::wstring::npos) return true;
  name.SetError(msg::kValueInvalid, name.DisplayName(), kOutputNameRules);
  return false;
}

void DeleteOutput(std::wstring_view path, const gp::Environment& environment) {
  DeleteExistingOutput(path, environment.overwrite_outputs);
}

/// The languages and styles that directions can be written in; an empty choice becomes the engine's own. Any
/// language may be asked for: the engine takes the nearest that it has.
void ProposeDirectionsWording(gp::Parameter& language, gp::Parameter& style, IRZDirectionsEngine& engine) {
  language.domain.keywords = Get(engine, &IRZDirectionsEngine::get_SupportedLanguages)->Items();
  if (language.IsEmpty()) {
    language.SetText(Get(engine, &IRZDirectionsEngine::get_DefaultLanguage));
  } else if (!language.domain.Find(language.Text())) {
    language.domain.keywords.push_back(language.Text());
  }
  style.domain.keywords = Get(engine, &IRZDirectionsEngine::get_SupportedStyles)->Items();
  if (style.IsEmpty()) style.SetText(Get(engine, &IRZDirectionsEngine::get_DefaultStyle));
}

Ref<Table> ClassOf(INamedSet& classes, std::wstring_view name) {
  const Ref<Table> table = FindMember<Table>(&classes, name);
  if (!table) throw HrException(E_UNEXPECTED);
  return table;
}

/// The main inputs show the fields of their classes until they are given.
void ShowInputSchemas(gp::Parameters& parameters) {
  const Ref<INamedSet> definitions = VrpClassDefinitions();
  for (const auto& [input, class_name] : kSchemaInputs) {
    gp::Parameter& parameter = parameters[input];
    if (parameter.IsEmpty() && !As<gp::RecordSetValue>(parameter.value))
      parameter.value = CreateEmptyRecordSetFromClass(RequireClassDefinition(*definitions, class_name));
  }
}

/// The network that the parameter names; none when it names none that can be read.
Ref<NetworkDescription> NetworkNamedBy(const gp::Parameter& network_parameter, gp::Environment& environment) {
  Ref<NetworkDescription> network;
  if (!network_parameter.IsEmpty()) {
    try {
      network = GetNetworkDatasetElement(*network_parameter.value, environment);
    } catch (const HrException&) {
    }
  }
  return network;
}

/// The attributes, restrictions, sources, hierarchy and travel modes that the network offers, with its defaults where
/// the user has not chosen and `proposes`.
void OfferNetworkChoices(gp::Parameters& parameters, NetworkDescription& network, bool proposes) {
  gp::Parameter& time = parameters[kTimeAttribute];
  gp::Parameter& distance = parameters[kDistanceAttribute];
  gp::Parameter& restrictions = parameters[kRestrictions];
  gp::Parameter& mode = parameters[kTravelMode];
  time.domain.keywords = ListNetworkAttributeNames(network, AttributeUsage::kCost, Measure::kTime);
  distance.domain.keywords = ListNetworkAttributeNames(network, AttributeUsage::kCost, Measure::kDistance);
  if (!time.TakeAltered() && proposes) time.SetText(PickDefaultCostAttribute(network, Measure::kTime));
  if (!distance.TakeAltered() && proposes) distance.SetText(PickDefaultCostAttribute(network, Measure::kDistance));
  restrictions.domain.keywords = ListNetworkAttributeNames(network, AttributeUsage::kRestriction);
  if (!restrictions.TakeAltered() && proposes) restrictions.List() = GetDefaultRestrictionNames(network);
  // The where clauses choose among the sources that orders can be located on; the rows stay the user's.
  if (!QueryHostCondition() && proposes) FillSourceColumnDomain(parameters[kWhereClause], GetLocatableSources(network));
  gp::Parameter& hierarchy = parameters[kHierarchy];
  EnableDependentParameters(network, hierarchy, nullptr, !hierarchy.TakeAltered() && proposes);
  mode.domain.keywords = ListTravelModeNames(network, {.add_custom = true, .time_based_only = true}).names;
  if (!mode.TakeAltered() && proposes) mode.SetText(L"CUSTOM");
}

/// The choices of a network that was changed: those it offers, or none without a network.
void ChangeNetworkChoices(gp::Parameters& parameters, const Ref<NetworkDescription>& network, bool proposes) {
  if (!network) {
    for (gp::Parameter* list : {&parameters[kTimeAttribute], &parameters[kDistanceAttribute],
                                &parameters[kRestrictions], &parameters[kTravelMode]}) {
      list->domain.keywords.clear();
      list->Clear();
    }
    parameters[kWhereClause].Clear();
  } else {
    OfferNetworkChoices(parameters, *network, proposes);
  }
  gp::Parameter& values = parameters[kAttributeParameters];
  if ((!values.TakeAltered() || !network) && proposes) FillAttributeParameterValues(*values.value, network.get());
}

/// The outputs lie in the workspace under their names.
void NameOutputsInWorkspace(gp::Parameters& parameters) {
  gp::Parameter& workspace = parameters[kWorkspace];
  if (workspace.IsEmpty()) workspace.SetText(L"in_memory");
  for (const OutputName& output : kOutputNames) {
    gp::Parameter& name = parameters[output.name];
    if (name.IsEmpty()) name.SetText(output.initial);
    const auto element = As<gp::DataValue>(parameters[output.output].value);
    if (!element) throw HrException(E_UNEXPECTED);
    element->SetName(PathText(ToPath(workspace.Text()) / ToPath(name.Text())));
  }
}

/// Error 30158 for a travel mode that the network does not have, and 30246 for one that is not scheduled by time.
void CheckTravelModeOfNetwork(gp::Parameter& mode, NetworkDescription& network) {
  const std::wstring text = mode.Text();
  if (text.empty() || EqualsNoCase(text, L"CUSTOM")) return;
  const Ref<TravelMode> found = FindTravelModeByName(*mode.value, &network, ModeKinds::kAny);
  if (!found) {
    mode.SetError(msg::kTravelModeUnknown, text,
                  Join(ListTravelModeNames(network, {.add_custom = true}).names, L" | "));
    ExplainTravelModeRefusal(mode);
  } else if (!IsTimeUnitsAttribute(&network, found->settings().time_attribute)) {
    mode.SetError(msg::kTravelModeNotTimeBased);
  } else {
    mode.ClearMessage();
  }
}

/// What the network of a sound parameter lacks, and whether it could be read at all.
bool CheckNetworkOffers(gp::Parameters& parameters, gp::Environment& environment) {
  gp::Parameter& network_parameter = parameters[kNetwork];
  if (network_parameter.IsEmpty() || network_parameter.HasError()) return true;
  Ref<NetworkDescription> network;
  if (Failed(ReportNetworkDatasetParameter(network_parameter, environment, network))) return false;
  if (ListNetworkAttributeNames(*network, AttributeUsage::kCost, Measure::kTime).empty() ||
      ListNetworkAttributeNames(*network, AttributeUsage::kCost, Measure::kDistance).empty()) {
    network_parameter.SetError(msg::kNoTimeOrDistanceAttribute);
  }
  if (parameters[kDirections].Bool() && !network->directions)
    parameters[kDirections].SetError(msg::kNetworkHasNoDirections);
  CheckTravelModeOfNetwork(parameters[kTravelMode], *network);
  return true;
}

/// The outputs are tables of a database: a folder of shapefiles holds no field names as long as theirs, so it is
/// refused before the solve rather than once the answer is to be written.
void CheckDatabaseWorkspace(gp::Parameter& workspace, gp::Environment& environment) {
  if (workspace.HasError() || workspace.IsEmpty()) return;
  const std::optional<CatalogItem> item = environment.FindData(workspace.Text());
  if (item && !item->dataset && item->workspace && item->workspace->Kind() == WorkspaceKind::kFolder) {
    workspace.SetError(msg::kFolderHoldsNoDatabase, workspace.Text());
  }
}

/// Each output that exists already: a warning when it may be overwritten, else an error, and an error for one that no
/// output replaces.
void CheckExistingOutputs(gp::Parameters& parameters, gp::Environment& environment) {
  for (const OutputName& output : kOutputNames) {
    if (!CheckNameHoldsNoPath(parameters[output.name])) continue;
    const std::wstring path = OutputPath(parameters[output.output]);
    const std::optional<CatalogItem> item = path.empty() ? std::nullopt : environment.FindData(path);
    if (!item || !item->dataset) continue;
    gp::Parameter& name = parameters[output.name];
    if (environment.overwrite_outputs) {
      name.SetWarning(msg::kOutputExists, path);
    } else {
      name.SetError(msg::kOutputExists, path);
    }
    // What no output replaces is said as such, with --overwrite or without.
    try {
      RequireReplaceableTable(*item->workspace, *item->dataset, path);
    } catch (const HrException& refused) {
      name.message = GPMessage{Severity::kError, 0, refused.GetErrorDescription()};
    }
  }
}

/// The outputs are tables of one workspace: a name given twice would have the later output replace the earlier.
void CheckRepeatedOutputNames(gp::Parameters& parameters) {
  for (size_t later = 1; later < std::size(kOutputNames); ++later) {
    const std::wstring path = OutputPath(parameters[kOutputNames[later].output]);
    for (size_t earlier = 0; earlier < later && !path.empty(); ++earlier) {
      if (!SameTable(path, OutputPath(parameters[kOutputNames[earlier].output]))) continue;
      gp::Parameter& name = parameters[kOutputNames[later].name];
      name.SetError(msg::kOutputNameRepeated, name.Text());
      break;
    }
  }
}

/// The network dataset of the data element, opened for the run; error 229 when it cannot be.
Ref<NetworkDataset> OpenNetwork(const NetworkDescription& element) {
  try {
    return OpenNetworkDataset(element.catalog_path);
  } catch (const HrException& failure) {
    throw gp::ToolError(gp::Error(msg::kCannotOpen, element.catalog_path), failure.Code());
  }
}

/// The settings of the analysis: the time and distance attributes, the solver's settings of the parameters (among them
/// U-turns, restrictions, hierarchy, units, default date and penalty factors) and the attribute parameter values. A
/// request that names no time or distance is solved by the network's own; the parameters say which it was.
void ApplyAnalysisSettings(gp::Parameters& parameters, IRZSolver& solver, const NetworkDescription& element,
                           IRZContext* context, gp::Execution& run) {
  for (const auto& [name, measure] :
       {std::pair{kTimeAttribute, Measure::kTime}, {kDistanceAttribute, Measure::kDistance}}) {
    if (parameters[name].IsEmpty()) parameters[name].SetText(PickDefaultCostAttribute(element, measure));
  }
  CheckAttributeName(parameters[kTimeAttribute], element, Measure::kTime);
  CheckAttributeName(parameters[kDistanceAttribute], element, Measure::kDistance);
  ApplyVRPSolverSettings(parameters, solver, element, context, run.messages);
  try {
    ApplyAttributeParameterValues(*context, *parameters[kAttributeParameters].value,
                                  *Require<IRZSolverDefinition>(&solver), run.environment, run.messages);
  } catch (const HrException& failure) {
    const std::wstring values = parameters[kAttributeParameters].Text();
    throw gp::ToolError(
        failure.Code() == E_INVALIDARG
            ? gp::Error(msg::kAttributeParameterValuesInvalid, values)
            : gp::Error(msg::kValueInvalid, values,
                        L"the attribute parameter values cannot be applied. See the other messages for the cause."),
        failure.Code());
  }
}

/// The travel mode, the search tolerance and the units of the scripting object that loads the inputs. Its units are
/// those of the attributes: what the tables hold is in the units that the solver is told.
void SetUpLoading(IGPRZSolver& script, const gp::Parameters& parameters, const NetworkDescription& element,
                  const Ref<TravelMode>& mode) {
  Check(script.putref_TravelMode(mode));
  if (const auto tolerance = parameters[kSnapTolerance].Distance()) {
    Check(script.put_SearchToleranceUnits(tolerance->units));
    Check(script.put_SearchTolerance(tolerance->distance));
  }
  Check(script.put_TimeUnits(GetNetworkAttributeUnits(element, mode->settings().time_attribute)));
  if (const Units distance = GetNetworkAttributeUnits(element, mode->settings().distance_attribute);
      distance != Units::kUnknown)
    Check(script.put_DistanceUnits(distance));
}

/// Loads the record sets of the parameters into the classes of the analysis, through the scripting object, which
/// knows the fields of the service's tables.
class InputLoader {
 public:
  InputLoader(gp::Parameters& parameters, gp::Execution& run, IGPRZAnalysisInputs& inputs)
      : parameters_(parameters), run_(run), inputs_(inputs) {}

  /// The record set of a parameter; none when it gives none.
  Ref<Table> RecordSet(std::wstring_view parameter) const {
    return GetRecordSetParameter(parameters_[parameter], run_.environment);
  }

  /// Error 30251 with the class's name when the rows cannot be loaded, after the load's own failure.
  void Load(std::wstring_view parameter, Input code, std::wstring_view class_name, int32_t limit) const {
    const Ref<Table> table = RecordSet(parameter);
    if (!table) return;
    const HRESULT loaded = inputs_.Load(static_cast<int32_t>(code), table, nullptr, false, limit);
    if (Failed(loaded)) {
      gp::ReportFailure(HrException(loaded, ErrorDescription(loaded)), run_.messages);
      throw gp::ToolError(gp::Error(msg::kInputNotLoaded, class_name), loaded);
    }
  }

 private:
  gp::Parameters& parameters_;
  gp::Execution& run_;
  IGPRZAnalysisInputs& inputs_;
};

/// The point, line and polygon barriers, each within the limits of the service.
void LoadBarriers(const InputLoader& loader, NetworkDataset& network, INamedSet& classes, const ServiceLimits& limits) {
  loader.Load(kPointBarriers, Input::kBarriers, L"Barriers", limits.point_barriers);
  CheckFeaturesIntersectingBarriers(loader.RecordSet(kLineBarriers), network, L"PolylineBarriers",
                                    limits.line_barrier_features);
  loader.Load(kLineBarriers, Input::kPolylineBarriers, L"PolylineBarriers", ServiceLimits::kUnlimited);
  CheckLineBarrierTypes(*ClassOf(classes, L"PolylineBarriers"));
  CheckFeaturesIntersectingBarriers(loader.RecordSet(kPolygonBarriers), network, L"PolygonBarriers",
                                    limits.polygon_barrier_features);
  loader.Load(kPolygonBarriers, Input::kPolygonBarriers, L"PolygonBarriers", ServiceLimits::kUnlimited);
}

/// The orders, depots and routes, and what the routes may take on.
void LoadFleet(const InputLoader& loader, const ServiceLimits& limits) {
  loader.Load(kOrders, Input::kOrders, L"Orders", limits.orders);
  loader.Load(kDepots, Input::kDepots, L"Depots", ServiceLimits::kUnlimited);
  loader.Load(kRoutes, Input::kRoutes, L"Routes", limits.routes);
  loader.Load(kBreaks, Input::kBreaks, L"Breaks", ServiceLimits::kUnlimited);
  loader.Load(kRouteZones, Input::kRouteZones, L"RouteZones", ServiceLimits::kUnlimited);
  loader.Load(kRenewals, Input::kRouteRenewals, L"RouteRenewals", ServiceLimits::kUnlimited);
  loader.Load(kPairs, Input::kOrderPairs, L"OrderPairs", ServiceLimits::kUnlimited);
}

/// Whether the routes get lines, true shapes with measures simplified within the tolerance.
void SetRouteLineOutput(const gp::Parameters& parameters, const Ref<IRZSolver>& solver, IRZVRPSolver& vehicle_routing) {
  const bool route_lines = parameters[kRouteLines].IsEmpty() || parameters[kRouteLines].Bool();
  Check(vehicle_routing.put_OutputLines(route_lines ? OutputLineType::kTrueShapeWithMeasure : OutputLineType::kNone));
  if (route_lines) {
    const gp::LinearUnit tolerance =
        parameters[kSimplification].Distance().value_or(gp::LinearUnit{10.0, Units::kMeters});
    const auto generalization = Require<IRZSolverOutputGeneralization>(solver);
    Check(generalization->put_OutputGeometryPrecisionUnits(tolerance.units));
    Check(generalization->put_OutputGeometryPrecision(Variant(tolerance.distance)));
  }
}

/// Warning 30109 when the service forces the hierarchy on a network that has one, and the orders and depots lie
/// further apart than it allows without.
void ForceHierarchyWhenFarApart(const gp::Parameters& parameters, IRZSolver& solver, INamedSet& classes,
                                const NetworkDescription& element, const ServiceLimits& limits, Messages& messages) {
  if (limits.force_hierarchy_distance > 0 && GetNetworkHierarchyDefaults(element).has_hierarchy) {
    const Units units = GetDistanceUnitsFromName(parameters[kDistanceUnits].Text());
    if (ForceHierarchyBeyondDistance(solver, classes, limits.force_hierarchy_distance, units))
      messages.Add(gp::Warning(msg::kHierarchyForced));
  }
}

/// Warning 30110 with their number when point barriers that could not be located were deleted.
void RemoveUnlocatedBarriers(const gp::Parameters& parameters, INamedSet& classes, Messages& messages) {
  if (const int32_t deleted = RemoveUnlocatedRows(*ClassOf(classes, L"Barriers")); deleted > 0)
    messages.Add(gp::Warning(msg::kUnlocatedBarriersDeleted, deleted, parameters[kPointBarriers].Text()));
}

/// The outputs' names and paths are sound, and each output can be replaced. The outputs are written one after
/// another: one that cannot be replaced must stop the tool before the first.
void RequireWritableOutputs(gp::Parameters& parameters, const gp::Environment& environment) {
  for (const OutputName& output : kOutputNames) {
    if (!CheckNameHoldsNoPath(parameters[output.name])) throw gp::ToolError(parameters[output.name].message);
    if (!CheckOutputName(parameters[output.output])) throw gp::ToolError(parameters[output.output].message);
  }
  for (const OutputName& output : kOutputNames) {
    RequireReplaceableOutput(OutputPath(parameters[output.output]), environment.overwrite_outputs);
  }
}

/// The solve, with the solver's overrides replaced for its time; its messages come before those of its outcome. A
/// cancelled solve ends the run; one that fails or is partial is said in a warning.
HRESULT SolveWithOverrides(const gp::Parameters& parameters, IRZSolver& solver, IRZContext* context,
                           gp::Execution& run) {
  const auto solve_messages = Make<Messages>();
  bool partial = false;
  HRESULT solved = E_FAIL;
  {
    const OverridesForSolve overrides(solver, parameters[kOverrides].Text());
    solved = solver.Solve(context, solve_messages, &run.track_cancel, &partial);
  }
  run.messages.Append(*solve_messages);
  if (solved == E_ABORT) {
    run.messages.Add(gp::Error(msg::kSolveCancelled));
    throw HrException(E_ABORT);
  }
  if (Failed(solved)) run.messages.Add(WithReason(gp::Warning(SolveWarning(solved)), solved));
  if (Succeeded(solved) && partial) run.messages.Add(gp::Warning(msg::kPartialSolution));
  return solved;
}

/// The tables of the unassigned stops and of the stops, which hold rows only after a solve that succeeded. They are
/// handed back to be held until the edit that writes them is committed.
std::pair<Ref<Table>, Ref<Table>> WriteStopTables(const gp::Parameters& parameters,
                                                  IRZClassDefinition& orders_definition, INamedSet& classes,
                                                  bool succeeded, const gp::Environment& environment,
                                                  StepTimer& timer) {
  const std::wstring unassigned_path = OutputPath(parameters[kOutUnassigned]);
  DeleteOutput(unassigned_path, environment);
  Ref<Table> unassigned = CreateOutputTable(unassigned_path, CreateUnassignedStopsFields(orders_definition));
  WriteUnassignedStops(*ClassOf(classes, L"Orders"), *ClassOf(classes, L"Depots"), succeeded, *unassigned);
  LogStep(timer, kUnassignedLog, Message::UnassignedOrdersPopulated());

  const std::wstring stops_path = OutputPath(parameters[kOutStops]);
  DeleteOutput(stops_path, environment);
  Ref<Table> stops = CreateOutputTable(stops_path, CreateStopsFields(orders_definition));
  if (succeeded) {
    WriteStops(*ClassOf(classes, L"DepotVisits"), *ClassOf(classes, L"Orders"), *ClassOf(classes, L"Breaks"), *stops);
  }
  LogStep(timer, kStopsLog, Message::StopsPopulated());
  return {std::move(unassigned), std::move(stops)};
}

/// The feature class of the routes, held until the edit that writes it is committed; the coordinate system of the
/// class of routes, and whether the output's differs from it.
struct RoutesOutput {
  Ref<Table> table;
  Ref<SpatialReference> class_reference;
  bool projected = false;
};

/// The feature class of the routes, projected into the output coordinate system when that is another.
RoutesOutput WriteRoutesOutput(const gp::Parameters& parameters, INamedSet& definitions, INamedSet& classes,
                               const Ref<SpatialReference>& output_reference, const gp::Environment& environment) {
  const std::wstring routes_path = OutputPath(parameters[kOutRoutes]);
  DeleteOutput(routes_path, environment);
  const Ref<Table> route_class = ClassOf(classes, L"Routes");
  RoutesOutput routes{CreateOutputFeatureClass(
      routes_path, CreateRouteLinesFields(RequireClassDefinition(definitions, L"Routes"), *route_class),
      output_reference.get())};
  routes.class_reference = route_class->GetSpatialReference();
  routes.projected =
      output_reference && !(routes.class_reference && output_reference->IsEqual(routes.class_reference.get()));
  WriteRoutes(*route_class, *routes.table, routes.projected ? output_reference.get() : nullptr);
  return routes;
}

/// The directions feature class, described when `describe`. A fleet that no route drives has no directions: their
/// table stays empty, and the failure to describe them is handed back, to end the run once the outputs are in.
std::exception_ptr WriteDirectionsClass(const gp::Parameters& parameters, IRZContext& context,
                                        const SpatialReference* reference, IRZDirectionsEngine& engine, bool describe,
                                        gp::Execution& run) {
  const std::wstring directions_path = OutputPath(parameters[kOutDirections]);
  DeleteOutput(directions_path, run.environment);
  std::exception_ptr undescribed;
  if (describe) {
    try {
      FleetRouteContext(context);
    } catch (const HrException&) {
      undescribed = std::current_exception();
    }
  }
  WriteDirectionsOutput(directions_path, context, reference, engine, describe && !undescribed, run);
  return undescribed;
}

/// The archive of route data; error 30172 when it cannot be saved.
void SaveRouteDataOutput(const gp::Parameters& parameters, IRZContext& context, const TravelMode& mode,
                         const NetworkDescription& element, Ref<SpatialReference> reference,
                         IRZDirectionsEngine& engine, gp::Execution& run) {
  try {
    WriteRouteDataOutput(parameters[kOutRouteData].Text(), context, mode, element, std::move(reference), engine,
                         run.environment, &run.track_cancel, run.messages);
  } catch (const HrException& failure) {
    gp::ReportFailure(failure, run.messages);
    throw gp::ToolError(gp::Error(msg::kRouteDataNotSaved), failure.Code());
  }
}

/// The analysis of a run, set up for its solve.
struct Analysis {
  Ref<NetworkDescription> element;
  Ref<NetworkDataset> network;
  Ref<IRZSolver> solver;
  Ref<IRZContext> context;
  Ref<INamedSet> classes;
  Ref<IGPRZAnalysisInputs> inputs;
  Ref<TravelMode> mode;
};

/// The solver and its context on the network, with the settings, the travel mode and the inputs of the parameters,
/// checked against the limits of the service and with outputs that can be written.
Analysis PrepareAnalysis(gp::Parameters& parameters, gp::Execution& run, StepTimer& timer) {
  Messages& messages = run.messages;
  const Ref<NetworkDescription> element = RequireNetworkElement(parameters[kNetwork], run.environment);
  const Ref<NetworkDataset> network = OpenNetwork(*element);
  LogStep(timer, kNetworkOpenedLog, Message::NetworkDatasetOpened(element->catalog_path));

  const Ref<IRZSolver> solver = Create<IRZSolver>(CLSID_RZVRPSolver);
  const Ref<IRZContext> context = Get(solver, &IRZSolver::CreateContext, element, L"VehicleRoutingProblem");
  Check(Require<IRZContextEdit>(context)->Bind(network, &messages));
  const ServiceLimits limits = ReadServiceCapabilities(parameters[kCapabilities], messages);
  const Ref<INamedSet> classes = Get(context, &IRZContext::get_Classes);

  const auto inputs = Create<IGPRZAnalysisInputs>(CLSID_GPRZVehicleRoutingProblemSolver);
  Check(Require<IGPRZVersionedSolver>(inputs)->InitializeWithVersion(context, nullptr, 1));
  const auto script = Require<IGPRZSolver>(inputs);

  ApplyAnalysisSettings(parameters, *solver, *element, context.get(), run);
  const Ref<TravelMode> mode = ChooseTravelMode(parameters, *solver, *element, context, messages);
  SetUpLoading(*script, parameters, *element, mode);

  const InputLoader loader(parameters, run, *inputs);
  LoadBarriers(loader, *network, *classes, limits);
  ApplyLocatorWhereClauses(parameters[kWhereClause], *script);
  LoadFleet(loader, limits);

  const auto vehicle_routing = Require<IRZVRPSolver>(solver);
  SetRouteLineOutput(parameters, solver, *vehicle_routing);
  CheckRouteMaxOrderCount(*ClassOf(*classes, L"Routes"), limits.orders_per_route);
  Check(vehicle_routing->put_SpatiallyClusterOrders(parameters[kCluster].IsEmpty() || parameters[kCluster].Bool()));
  ForceHierarchyWhenFarApart(parameters, *solver, *classes, *element, limits, messages);
  RemoveUnlocatedBarriers(parameters, *classes, messages);
  RequireWritableOutputs(parameters, run.environment);
  return {element, network, solver, context, classes, inputs, mode};
}

}  // namespace

gp::Parameters GPRZVehicleRoutingProblem::ParameterInfo() const {
  const Ref<INamedSet> definitions = VrpClassDefinitions();
  IRZClassDefinition& orders = RequireClassDefinition(*definitions, L"Orders");
  const auto attribute = [](std::wstring_view name, std::wstring_view display_name) {
    return gp::Parameter{
        name, display_name, gp::StringType(), gp::kOptional, {}, gp::Keywords({}), Message::CustomTravelModeCategory};
  };
  gp::Parameter network = MakeInNetworkDatasetParameter();
  network.name = kNetwork;
  network.display_name = Message::NetworkDatasetParameter;
  gp::Parameter where = InCategory(MakeSearchQueryParameter(), Message::NetworkLocationsCategory, kWhereClause);
  where.display_name = Message::FeatureLocatorWhereClauseParameter;
  where.dependencies = {kNetwork};
  gp::Parameter save_layer = Boolean(kSaveLayer, Message::SaveOutputLayerParameter, false, L"SAVE_OUTPUT_LAYER",
                                     L"NO_SAVE_OUTPUT_LAYER", Message::OutputCategory);
  save_layer.enabled = false;
  const std::wstring_view advanced = Message::AdvancedAnalysisCategory;
  return {
      RecordSet(kOrders, Message::OrdersParameter, *definitions, L"Orders", gp::kRequired),
      RecordSet(kDepots, Message::DepotsParameter, *definitions, L"Depots", gp::kRequired),
      RecordSet(kRoutes, Message::RoutesParameter, *definitions, L"Routes", gp::kRequired),
      RecordSet(kBreaks, Message::BreaksParameter, *definitions, L"Breaks", gp::kOptional),
      MakeTimeUnitsParameter(gp::kRequired),
      MakeDistanceUnitsParameter(gp::kRequired, DistanceUnitChoice::kWithoutSmallUnits),
      std::move(network),
      {kWorkspace, Message::OutputWorkspaceParameter, gp::WorkspaceType()},
      {kUnassignedName, Message::OutputUnassignedStopsNameParameter, gp::StringType()},
      {kStopsName, Message::OutputStopsNameParameter, gp::StringType()},
      {kRoutesName, Message::OutputRoutesNameParameter, gp::StringType()},
      {kDirectionsName, Message::OutputDirectionsNameParameter, gp::StringType()},
      {kDefaultDate, Message::DefaultDateParameter, gp::DateType(), gp::kOptional, {}, {}, advanced},
      InCategory(MakeUTurnPolicyParameter(), Message::CustomTravelModeCategory, kUTurns),
      InCategory(MakeTimeWindowFactorParameter(), advanced),
      Boolean(kCluster, Message::SpatiallyClusterRoutesParameter, true, L"CLUSTER", L"NO_CLUSTER", advanced),
      RecordSet(kRouteZones, Message::RouteZonesParameter, *definitions, L"RouteZones", gp::kOptional, advanced),
      RecordSet(kRenewals, Message::RouteRenewalsParameter, *definitions, L"RouteRenewals", gp::kOptional, advanced),
      RecordSet(kPairs, Message::OrderPairsParameter, *definitions, L"OrderPairs", gp::kOptional, advanced),
      InCategory(MakeExcessTransitFactorParameter(), advanced),
      RecordSet(kPointBarriers, Message::PointBarriersParameter, *definitions, L"Barriers", gp::kOptional,
                Message::BarriersCategory),
      RecordSet(kLineBarriers, Message::LineBarriersParameter, *definitions, L"PolylineBarriers", gp::kOptional,
                Message::BarriersCategory),
      RecordSet(kPolygonBarriers, Message::PolygonBarriersParameter, *definitions, L"PolygonBarriers", gp::kOptional,
                Message::BarriersCategory),
      attribute(kTimeAttribute, Message::TimeAttributeParameter),
      attribute(kDistanceAttribute, Message::DistanceAttributeParameter),
      InCategory(MakeHierarchyParameter(), Message::CustomTravelModeCategory, kHierarchy),
      InCategory(MakeRestrictionAttributeNameParameter(), Message::CustomTravelModeCategory, kRestrictions),
      InCategory(MakeAttributeParameterValuesParameter(), Message::CustomTravelModeCategory),
      {kSnapTolerance,
       Message::MaximumSnapToleranceParameter,
       gp::LinearUnitType(),
       gp::kOptional,
       L"20 Kilometers",
       {},
       Message::NetworkLocationsCategory},
      Boolean(kExcludeRestricted, Message::ExcludeRestrictedParameter, true, L"EXCLUDE", L"INCLUDE",
              Message::NetworkLocationsCategory),
      std::move(where),
      Boolean(kRouteLines, Message::PopulateRouteLinesParameter, true, L"ROUTE_LINES", L"NO_ROUTE_LINES",
              Message::OutputCategory),
      {kSimplification,
       Message::RouteLineSimplificationParameter,
       gp::LinearUnitType(),
       gp::kOptional,
       L"10 Meters",
       {},
       Message::CustomTravelModeCategory},
      Boolean(kDirections, Message::PopulateDirectionsParameter, false, L"DIRECTIONS", L"NO_DIRECTIONS",
              Message::OutputCategory),
      {kLanguage,
       Message::DirectionsLanguageParameter,
       gp::StringType(),
       gp::kOptional,
       {},
       gp::Keywords({}),
       Message::OutputCategory},
      {kStyle,
       Message::DirectionsStyleNameParameter,
       gp::StringType(),
       gp::kOptional,
       {},
       gp::Keywords({L"RZ Desktop", L"RZ Navigation", L"RZ Campus"}),
       Message::OutputCategory},
      std::move(save_layer),
      MakeServiceCapabilitiesParameter(),
      Boolean(kIgnoreInvalid, Message::IgnoreInvalidOrderLocationsParameter, false, L"SKIP", L"HALT",
              Message::NetworkLocationsCategory),
      {kTravelMode, Message::TravelModeParameter, gp::StringType(), gp::kOptional, {}, gp::Keywords({})},
      {kSucceeded, Message::OutputSolveSucceededParameter, gp::BooleanType(), gp::kDerived, L"false"},
      Output(kOutUnassigned, Message::OutputUnassignedStopsParameter, gp::TableType(),
             CreateUnassignedStopsFields(orders)),
      Output(kOutStops, Message::OutputStopsParameter, gp::TableType(), CreateStopsFields(orders)),
      Output(kOutRoutes, Message::OutputRoutesParameter, gp::FeatureClassType(),
             CreateRoutesFields(RequireClassDefinition(*definitions, L"Routes"))),
      Output(kOutDirections, Message::OutputDirectionsParameter, gp::FeatureClassType(), CreateDirectionsFields()),
      {kOutLayer, Message::NetworkAnalysisLayerParameter, gp::FileType(), gp::kDerived},
      Boolean(kIgnoreLocationFields, Message::IgnoreNetworkLocationFieldsParameter, false, L"IGNORE", L"HONOR",
              Message::NetworkLocationsCategory),
      {kTimeZoneUsage, Message::TimeZoneUsageForTimeFieldsParameter, gp::StringType(), gp::kOptional, L"GEO_LOCAL",
       gp::Keywords({L"GEO_LOCAL", L"UTC"}), advanced},
      {kOverrides, Message::OverridesParameter, gp::StringType(), gp::kOptional, {}, {}, advanced},
      Boolean(kSaveRouteData, Message::SaveRouteDataParameter, false, L"SAVE_ROUTE_DATA", L"NO_SAVE_ROUTE_DATA",
              Message::OutputCategory),
      {kOutRouteData, Message::OutputRouteDataParameter, gp::FileType(), gp::kDerived},
  };
}

IRZDirectionsEngine& GPRZVehicleRoutingProblem::DirectionsEngine() {
  if (!directions_engine_) directions_engine_ = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
  return *directions_engine_;
}

void GPRZVehicleRoutingProblem::UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) {
  ShowInputSchemas(parameters);
  // A service is given all of its values at once: nothing is proposed in their place.
  const bool proposes = ServerEnvironment::Current() == nullptr;

  gp::Parameter& network_parameter = parameters[kNetwork];
  const bool network_changed = network_parameter.TakeAltered();
  const Ref<NetworkDescription> network = NetworkNamedBy(network_parameter, environment);
  if (network_changed) ChangeNetworkChoices(parameters, network, proposes);

  if (parameters[kTravelMode].TakeAltered() && network && proposes) {
    const bool custom = EqualsNoCase(parameters[kTravelMode].Text(), L"CUSTOM");
    for (const std::wstring_view name : kCustomModeParameters) parameters[name].enabled = custom;
  }

  ProposeDirectionsWording(parameters[kLanguage], parameters[kStyle], DirectionsEngine());
  NameOutputsInWorkspace(parameters);

  gp::Parameter& route_data = parameters[kOutRouteData];
  if (!parameters[kSaveRouteData].Bool()) {
    route_data.Clear();
  } else if (route_data.IsEmpty()) {
    route_data.SetText(MakeDefaultRouteDataPath(network.get(), environment));
  }
}

void GPRZVehicleRoutingProblem::UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) {
  if (!CheckNetworkOffers(parameters, environment)) return;
  if (const auto tolerance = parameters[kSnapTolerance].Distance(); tolerance && tolerance->distance < 0)
    parameters[kSnapTolerance].SetError(msg::kNegativeSearchTolerance);
  if (const auto tolerance = parameters[kSimplification].Distance(); tolerance && tolerance->distance <= 0)
    parameters[kSimplification].SetError(msg::kMustBePositive);
  gp::Parameter& restrictions = parameters[kRestrictions];
  if (restrictions.HasError()) restrictions.message.severity = Severity::kWarning;
  ValidateServiceCapabilities(parameters[kCapabilities]);
  gp::Parameter& workspace = parameters[kWorkspace];
  if (workspace.HasError() && EqualsNoCase(workspace.Text(), L"in_memory")) workspace.ClearMessage();
  CheckDatabaseWorkspace(workspace, environment);
  CheckExistingOutputs(parameters, environment);
  CheckRepeatedOutputNames(parameters);
  if (parameters[kSaveRouteData].Bool() && !parameters[kRouteLines].Bool())
    parameters[kSaveRouteData].SetError(msg::kRouteDataNeedsRouteLines);
}

void GPRZVehicleRoutingProblem::Execute(gp::Parameters& parameters, gp::Execution& run) {
  StepTimer timer;
  parameters[kSucceeded].Set(false);
  const auto [element, network, solver, context, classes, inputs, mode] = PrepareAnalysis(parameters, run, timer);

  const Ref<SpatialReference> output_reference = GetOutputCoordinateSystem(run.environment);
  const bool directions = parameters[kDirections].Bool();
  if (directions) ApplyDirectionsSettings(parameters, *solver, output_reference.get());

  timer.Restart();
  const HRESULT solved = SolveWithOverrides(parameters, *solver, context.get(), run);
  LogStep(timer, kSolvedLog, Message::VrpSolved());
  const bool succeeded = Succeeded(solved);
  parameters[kSucceeded].Set(succeeded);
  if (parameters[kSaveLayer].Bool()) parameters[kOutLayer].Clear();

  // The outputs, also after a failed solve: the statuses of the inputs say why it failed.
  const Ref<INamedSet> definitions = Get(solver, &IRZSolver::get_ClassDefinitions);
  if (!definitions) throw HrException(E_UNEXPECTED);
  IRZClassDefinition& orders_definition = RequireClassDefinition(*definitions, L"Orders");
  // The outputs replace those of the run before together: one that cannot be written, as on a full disk, leaves all
  // of them as they were.
  const std::optional<CatalogItem> location = FindCatalogItem(parameters[kWorkspace].Text());
  EditScope edit(location ? location->workspace.get() : nullptr);
  const auto stop_tables = WriteStopTables(parameters, orders_definition, *classes, succeeded, run.environment, timer);
  const RoutesOutput routes = WriteRoutesOutput(parameters, *definitions, *classes, output_reference, run.environment);
  LogStep(timer, kRoutesLog, Message::RoutesPopulated());
  // Without an output coordinate system the directions are described in that of the routes.
  const std::exception_ptr undescribed = WriteDirectionsClass(
      parameters, *context, output_reference ? output_reference.get() : routes.class_reference.get(),
      DirectionsEngine(), directions && succeeded, run);
  edit.Commit();
  if (undescribed) std::rethrow_exception(undescribed);
  LogStep(timer, kDirectionsLog, Message::DirectionsPopulated());

  if (parameters[kSaveRouteData].Bool() && succeeded) {
    SaveRouteDataOutput(parameters, *context, *mode, *element, routes.projected ? output_reference : nullptr,
                        DirectionsEngine(), run);
  }
  LogStep(timer, kRouteDataLog, Message::RouteDataPopulated());
}

}  // namespace kovu
