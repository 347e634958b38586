/*
 * Picks the context whose routes directions describe, and writes those directions as a feature
 * class of text. GetDirectionsContext first refuses layers that cannot have directions, then tries
 * sources from the cheapest to the dearest: the result already in the context, the kept one, and a
 * new solve. After each it asks TraversedRoutes again, since only a valid traversal result will
 * do. WriteDirectionsText takes the context so found, or null for an empty class.
 */
#include "travexor/gptools/framework/layer_directions.h"

#include "platform/com/class_registry.h"
#include "platform/network/network_description.h"
#include "travexor/gptools/framework/layer_results.h"
#include "travexor/gptools/framework/layer_solve.h"
#include "travexor/gptools/framework/output_classes.h"
#include "travexor/gptools/helpers/vrp_outputs.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {
namespace {

LayerDirections LayerDirectionsOf(const AnalysisMapLayer& layer) {
  return GetSolverKindTraits(layer.Kind()).layer_directions;
}

// Only the code changes to E_INVALIDARG; the description of the original failure goes on to the
// caller.
IRZContext& ContextOf(AnalysisMapLayer& layer) {
  try {
    return layer.Context();
  } catch (const HrException& failure) {
    throw HrException(E_INVALIDARG, failure.GetErrorDescription());
  }
}

void CheckDirectionsAreWritten(AnalysisMapLayer& layer) {
  const Ref<IRZSolver> solver = Get(layer.Context(), &IRZContext::get_Solver);
  const auto settings = As<IRZSolverDirectionsDefinition>(solver);
  // Only a kind marked kWhenEnabled is held to its solver's setting, and a solver without the
  // directions interface counts as turned off. Other kinds go straight to the network check.
  if (LayerDirectionsOf(layer) == LayerDirections::kWhenEnabled &&
      !(settings && Get(settings, &IRZSolverDirectionsDefinition::get_DirectionsEnabled))) {
    throw HrException(E_INVALIDARG,
                      L"The fleet's solver writes no directions. Turn its directions on and solve again.");
  }
  const Ref<NetworkDescription> network = layer.GetNetworkElement();
  if (!network || !network->directions) {
    throw HrException(E_UNEXPECTED, L"The layer's network has no directions settings.");
  }
}

/// The context of the layer's routes when its result is valid and knows the elements that they traverse; else null.
Ref<IRZContext> TraversedRoutes(AnalysisMapLayer& layer) {
  const Ref<IRZContext> routes = RouteContextOf(layer);
  const Ref<IRZResult> result = routes ? Get(routes, &IRZContext::get_Result) : nullptr;
  const bool traversed = result && Get(result, &IRZResult::get_HasValidResult) && Is<IRZTraversalResultQuery>(result);
  return traversed ? routes : nullptr;
}

}  // namespace

Ref<IRZContext> GetDirectionsContext(AnalysisMapLayer* layer, bool as_is, Messages* messages) {
  if (!layer || !layer->IsValid()) throw HrException(E_INVALIDARG, L"The analysis layer's data cannot be opened.");
  IRZContext& context = ContextOf(*layer);
  if (LayerDirectionsOf(*layer) == LayerDirections::kNone) {
    throw HrException(E_UNEXPECTED, L"Only routes, closest facilities and fleets have directions.");
  }
  // The kind has been checked by now, but neither the solver's setting, the network nor the
  // result. For a fleet this is the layer's own context, not that of its internal routes.
  if (as_is) return &context;
  CheckDirectionsAreWritten(*layer);
  if (Ref<IRZContext> routes = TraversedRoutes(*layer)) return routes;
  if (RestoreLayerResult(*layer)) {
    if (Ref<IRZContext> routes = TraversedRoutes(*layer)) return routes;
  }
  Check(SolveLayerContext(layer, messages));
  // A solve that succeeds may still leave no traversal result, so its code alone is not enough.
  if (Ref<IRZContext> routes = TraversedRoutes(*layer)) return routes;
  throw HrException(E_UNEXPECTED, L"The layer's solve leaves no routes whose directions can be written.");
}

Ref<Table> WriteDirectionsText(std::wstring_view path, const SpatialReference* reference, IRZContext* routes,
                               IRZDirectionsEngine& engine, TrackCancel* cancel, Messages& messages) {
  const Ref<Table> table =
      CreateOutputFeatureClass(path, CreateDirectionsFields(), const_cast<SpatialReference*>(reference));
  // Without routes the class stays empty but has its full set of fields.
  if (!routes) return table;
  const auto output = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
  Check(output->putref_DirectionsTextClass(table));
  // The engine reports failure by its return code, which is thrown on unchanged with the text that
  // belongs to it.
  const HRESULT described = engine.GenerateContextDirections(nullptr, routes, cancel, output, &messages);
  if (Failed(described)) throw HrException(described, ErrorDescription(described));
  return table;
}

}  // namespace kovu
