#include "travexor/gptools/framework/layer_results.h"

#include <map>

#include "platform/store/table.h"
#include "travexor/interfaces/vrp_result.h"

namespace kovu {
namespace {

std::map<std::wstring, Ref<IRZResult>>& ResultStore() {
  thread_local std::map<std::wstring, Ref<IRZResult>> store;
  return store;
}

/// The path of its first class, which no other layer has and a new name does not change.
std::wstring KeyOf(const AnalysisMapLayer& layer) {
  const auto& members = layer.Definition().layers;
  return members.empty() ? std::wstring() : members.front()->data.CatalogPath();
}

}  // namespace

Ref<IRZResult> GetCachedLayerResult(const AnalysisMapLayer& layer) {
  const auto found = ResultStore().find(KeyOf(layer));
  return found == ResultStore().end() ? nullptr : found->second;
}

void PutCachedLayerResult(const AnalysisMapLayer& layer, IRZContext& context) {
  const Ref<IRZResult> result = Get(context, &IRZContext::get_Result);
  if (const std::wstring key = KeyOf(layer); result && !key.empty()) ResultStore()[key] = result;
}

bool LayerHasTraversedEdges(AnalysisMapLayer& layer) {
  Ref<IRZResult> result = Get(layer.Context(), &IRZContext::get_Result);
  if (const Ref<IRZVRPResult> fleet = As<IRZVRPResult>(result)) {
    const Ref<IRZContext> routes = Get(fleet, &IRZVRPResult::get_InternalRouteContext);
    result = routes ? Get(routes, &IRZContext::get_Result) : nullptr;
  }
  const auto traversal = As<IRZTraversalResultQuery>(result);
  const Ref<Table> edges =
      traversal ? Get(traversal, &IRZTraversalResultQuery::get_ElementClass, ElementType::kEdge) : nullptr;
  return edges && edges->RowCount() > 0;
}

}  // namespace kovu
