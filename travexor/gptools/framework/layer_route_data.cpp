/*
 * Exports the solved routes of a layer to an archive. ExportLayerRouteData checks the layer,
 * clears the archive's path, and then prefers route data that the route class already keeps. Only
 * where there is none does DescribeLayer gather the solver's settings, travel mode and class
 * lookup into a RouteDataSource, from which a RouteDataWriter fills the archive. The checks come
 * before the path is cleared, and the order of the later steps decides which layers can be
 * exported.
 */
#include "travexor/gptools/framework/layer_route_data.h"

#include "platform/com/class_registry.h"
#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/network_description.h"
#include "platform/network/travel_mode.h"
#include "platform/store/catalog.h"
#include "travexor/context/named_set.h"
#include "travexor/gptools/framework/layer_results.h"
#include "travexor/gptools/helpers/route_data_files.h"
#include "travexor/gptools/helpers/route_data_writer.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/schema/class_names.h"

namespace kovu {
namespace {

using DirectionsSettings = IRZSolverDirectionsDefinition;

// Null both for a solver without directions settings and for one that has them turned off, so
// callers need a single test.
Ref<DirectionsSettings> EnabledDirections(IRZSolver& solver) {
  const auto settings = As<DirectionsSettings>(&solver);
  return settings && Get(settings, &DirectionsSettings::get_DirectionsEnabled) ? settings : nullptr;
}

// Any family other than the two named here is exported as plain routes.
RouteDataKind RouteDataKindOf(RouteFamily family) {
  switch (family) {
    case RouteFamily::kFacilityIncident:
      return RouteDataKind::kClosestFacility;
    case RouteFamily::kFleet:
      return RouteDataKind::kFleet;
    default:
      return RouteDataKind::kRoute;
  }
}

std::wstring_view RoutesClassOf(RouteFamily family) {
  return family == RouteFamily::kFacilityIncident ? kCFRoutesClass : kRoutesClass;
}

/// An archive that is there goes only when it may be overwritten.
void ClearArchivePath(const RouteDataExport& request, Messages& messages) {
  // Not even where it may be overwritten: the file of a database would take all that the database holds with it.
  try {
    // This comes before the tests for existence and overwriting, so a refusal holds whatever the
    // request allows. The text is added to the messages and the same exception goes on, with its
    // code intact.
    RefuseDatabaseFileAsOutput(PathText(request.archive), request.archive);
  } catch (const HrException& refused) {
    messages.AddError(0, refused.GetErrorDescription());
    throw;
  }
  if (!std::filesystem::exists(request.archive)) return;
  if (!request.overwrite) {
    // The text goes both to the messages and into the exception, so a caller that reports the
    // exception as well would show it twice.
    const GPMessage exists = gp::Error(gp::msg::kOutputExists, PathText(request.archive));
    messages.Add(exists);
    throw HrException(E_FAIL, exists.text);
  }
  // Needed before the removal below, because std::filesystem::remove also deletes a folder when it
  // is empty.
  if (std::filesystem::is_directory(request.archive)) {
    throw HrException(E_INVALIDARG, L"\"" + PathText(request.archive) + L"\" is a folder, not an archive.");
  }
  std::filesystem::remove(request.archive);
}

/// The archive that a routing service returned for the routes, which the route class keeps; false when it keeps none.
bool WriteKeptRouteData(Table& routes, const std::filesystem::path& archive) {
  const auto classes = Create<IRZClassHelper>(CLSID_RZClassHelper);
  // Any failure code reads as "keeps none", not as an error, and the caller then builds the
  // archive itself.
  return Succeeded(classes->GetRouteData(&routes, PathText(archive)));
}

std::wstring TravelModeText(const RouteDataExport& request, IRZSolver& solver) {
  // The request's text wins and is not checked here; DescribeLayer parses it. The solver is asked
  // only when the text is empty, and must then have a mode applied.
  if (!request.travel_mode.empty()) return request.travel_mode;
  const auto definition = As<IRZSolverTravelModeDefinition>(&solver);
  const Ref<TravelMode> mode =
      definition ? Get(definition, &IRZSolverTravelModeDefinition::get_AppliedTravelMode) : nullptr;
  if (!mode) throw HrException(E_INVALIDARG, L"The layer's solver has no travel mode. Give the one of its solve.");
  return mode->settings().ToJson().ToString();
}

// The two tests are independent, and a solver that has neither interface leaves these fields of
// the source at their defaults.
void SetSolverSettings(RouteDataSource& source, IRZSolver& solver) {
  if (const auto route = As<IRZRouteSolver>(&solver)) {
    source.find_best_sequence = Get(route, &IRZRouteSolver::get_FindBestSequence);
    source.preserve_first_stop = Get(route, &IRZRouteSolver::get_PreserveFirstStop);
    source.preserve_last_stop = Get(route, &IRZRouteSolver::get_PreserveLastStop);
  }
  if (const auto closest = As<IRZClosestFacilitySolver>(&solver)) {
    source.toward_facilities =
        Get(closest, &IRZClosestFacilitySolver::get_TravelDirection) == TravelDirection::kToFacility;
  }
}

RouteDataSource DescribeLayer(AnalysisMapLayer& layer, const RouteDataExport& request, IRZSolver& solver,
                              const NetworkDescription& network) {
  const Ref<IRZContext> routes = RouteContextOf(layer);
  // For a fleet this is where a missing solve shows, since ExportLayerRouteData does not count a
  // fleet's rows. Other kinds use the layer's own context, which is there even before a solve.
  if (!routes) throw HrException(kNoRoutesToExport, L"The fleet has no routes. Solve the layer first.");
  RouteDataSource source{.kind = RouteDataKindOf(RouteFamilyOf(&solver))};
  source.travel_mode_json = TravelModeText(request, solver);
  // The source keeps the text as given; the parsed form serves only to set the attributes. Text
  // that is not JSON stops the export here, before any archive is begun.
  const std::optional<Json> mode = Json::TryParse(source.travel_mode_json);
  if (!mode) throw HrException(E_INVALIDARG, L"The travel mode is not valid: " + source.travel_mode_json);
  SetTravelModeAttributes(source, TravelModeSettings::FromJson(*mode), network);
  SetAccumulatedAttributes(source, solver);
  SetSolverSettings(source, solver);
  source.input_times_are_utc = TimeWindowsAreUtc(*routes);
  source.output_spatial_reference = request.output_reference;

  // Both stay null when the request leaves directions out, even if the layer has such classes from
  // an earlier run.
  const Ref<Table> points = request.directions ? layer.DirectionPoints() : nullptr;
  const Ref<Table> lines = request.directions ? layer.DirectionLines() : nullptr;
  // Language, style and units are taken over only when both classes exist. Require can rely on the
  // interface here: the tables are looked up only for a request with directions, and for those
  // EnabledDirections has already found it.
  if (points && lines) {
    const Ref<DirectionsSettings> settings = Require<DirectionsSettings>(&solver);
    source.directions_language = Get(settings, &DirectionsSettings::get_DirectionsLanguage);
    source.directions_style = Get(settings, &DirectionsSettings::get_DirectionsStyle);
    source.directions_length_units = Get(settings, &DirectionsSettings::get_DirectionsLengthUnits);
  }
  source.directions_engine = request.engine;
  source.directions_context = &layer.Context();
  // The barriers are the layer's own: the route solve that drew a fleet's paths shared them and holds none.
  source.find_class = [routes, points, lines,
                       analysis = Ref<IRZContext>(&layer.Context())](std::wstring_view name) -> Ref<Table> {
    // These two names are answered from the tables captured above, before any context is searched,
    // and give null when the layer has no such table or directions were not asked for. The
    // captures are by value, so the lookup can be called after DescribeLayer has returned.
    if (name == L"DirectionPoints") return points;
    if (name == L"DirectionLines") return lines;
    // For a fleet the two contexts differ: a barrier class is looked up in the layer's context and
    // every other name in that of the internal route solve. For other kinds both are the same
    // context.
    return FindMember<Table>(Get(IsBarrierClassName(name) ? analysis : routes, &IRZContext::get_Classes), name);
  };
  return source;
}

}  // namespace

void ExportLayerRouteData(AnalysisMapLayer& layer, const RouteDataExport& request, Messages& messages) {
  IRZContext& context = layer.Context();
  const Ref<NetworkDescription> network = layer.GetNetworkElement();
  if (!network) throw HrException(E_UNEXPECTED, L"The layer has no network.");
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  if (!solver) throw HrException(E_INVALIDARG, L"The layer has no solver.");
  // Checked only when directions are requested, so a layer whose solver has them turned off can
  // still export its routes alone.
  if (request.directions && !EnabledDirections(*solver)) {
    throw HrException(kDirectionsNotEnabled,
                      L"The layer's solver writes no directions. Turn them on, or leave them out.");
  }
  const RouteFamily family = RouteFamilyOf(solver.get());
  // The name depends on the family, since closest-facility routes lie in a class of their own.
  const Ref<Table> routes = layer.FindClassTable(RoutesClassOf(family));
  if (!routes) throw HrException(E_INVALIDARG, L"The layer has no routes class.");
  // A fleet's routes are its vehicles, which are there before a solve.
  if (family != RouteFamily::kFleet && routes->RowCount() == 0) {
    throw HrException(kNoRoutesToExport, L"The layer has no routes. Solve it first.");
  }
  // The checks above come first so that a layer they refuse leaves an existing archive untouched.
  // A further precondition on the layer belongs above this line too.
  ClearArchivePath(request, messages);
  // Must come before the refusal below: a fleet solved by a service can still be exported when its
  // route class keeps the data. What is written here is complete, so the writer is not needed.
  if (WriteKeptRouteData(*routes, request.archive)) return;
  if (network->IsService() && family == RouteFamily::kFleet) {
    throw HrException(kNoRoutesToExport, L"The routes of a fleet that a routing service solved cannot be shared.");
  }
  // The source is described in full before the archive is started, so a missing travel mode or an
  // unsolved fleet throws without leaving a half-written file.
  RouteDataWriter writer(DescribeLayer(layer, request, *solver, *network));
  WriteRouteDataArchive(request.archive, [&](Workspace& output) { writer.Write(output); });
}

}  // namespace kovu
