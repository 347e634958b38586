/*
 * Finds the layers that show by-products of an analysis layer's solve, and points them at its
 * present result. Both entry points first read the inner route context and the traversal workspace
 * from the layer's current context: the search compares candidates with that pair, the
 * reconnection writes it into layers found earlier. So the search has to run before a result is
 * replaced, since afterwards the old layers match nothing, and the reconnection after it.
 */
#include "travexor/layer/document/auxiliary_layers.h"

#include "platform/cartography/table_view.h"
#include "platform/com/calls.h"
#include "platform/framework/text.h"
#include "platform/store/workspace.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/result.h"
#include "travexor/interfaces/vrp_result.h"

namespace kovu {
namespace {

/// Each may be null.
struct ResultData {
  Ref<IRZContext> inner_context;
  Ref<Workspace> traversal_workspace;
};

Ref<IRZResult> ResultOf(IRZContext* context) { return context ? Get(context, &IRZContext::get_Result) : nullptr; }

// The first element class that has a workspace answers for them all. A type whose class cannot be
// had leaves `elements` null, and the next type is tried.
Ref<Workspace> TraversalWorkspaceOf(IRZResult* result) {
  const auto query = As<IRZTraversalResultQuery>(result);
  for (const ElementType type : kElementTypes) {
    Ref<Table> elements;
    if (query) query->get_ElementClass(type, &elements);
    if (elements && elements->GetWorkspace()) return elements->GetWorkspace();
  }
  return nullptr;
}

ResultData ResultDataOf(IRZLayer& layer) {
  const Ref<IRZResult> result = ResultOf(Get(layer, &IRZLayer::get_Context));
  Ref<IRZContext> inner;
  if (const auto fleet = As<IRZVRPResult>(result)) fleet->get_InternalRouteContext(&inner);
  // An inner context takes over entirely: if it has no result, the workspace is null and the outer
  // result is not asked.
  return {inner, TraversalWorkspaceOf(inner ? ResultOf(inner) : result)};
}

bool Shows(const carto::Layer& layer, const ResultData& data) {
  if (const auto analysis = As<IRZLayer>(&layer)) {
    // An analysis layer is judged by the identity of its context alone, a table view by the path
    // in its definition.
    return data.inner_context && SameObject(Get(analysis, &IRZLayer::get_Context), data.inner_context);
  }
  return data.traversal_workspace && Is<carto::TableView>(&layer) &&
         EqualsNoCase(layer.Definition().data.workspace, data.traversal_workspace->Path());
}

}  // namespace

std::vector<Ref<carto::Layer>> FindAuxiliaryLayers(IRZLayer& layer, const std::vector<Ref<carto::Layer>>& candidates) {
  const ResultData data = ResultDataOf(layer);
  std::vector<Ref<carto::Layer>> found = candidates;
  // The order of the candidates is kept, and null ones are dropped.
  std::erase_if(found, [&](const Ref<carto::Layer>& candidate) { return !candidate || !Shows(*candidate, data); });
  return found;
}

void ReconnectAuxiliaryLayers(IRZLayer& layer, const std::vector<Ref<carto::Layer>>& auxiliaries) {
  const auto [inner_context, workspace] = ResultDataOf(layer);
  for (const Ref<carto::Layer>& auxiliary : auxiliaries) {
    if (const auto analysis = As<IRZLayer>(auxiliary)) {
      // The result is ignored, so a layer that refuses the context does not stop the rest.
      if (inner_context) analysis->ReplaceContext(inner_context);
    } else if (const auto view = As<carto::TableView>(auxiliary); view && workspace) {
      // The view's definition still names its old dataset, which is looked up in the new
      // workspace.
      if (const Ref<Table> table = workspace->FindTable(view->Definition().data.dataset)) view->SetTable(*table);
    }
  }
}

}  // namespace kovu
