#include "travexor/gptools/framework/layer_results.h"

#include <fmt/format.h>

#include <map>

#include "platform/com/utf8.h"
#include "platform/framework/base64.h"
#include "platform/framework/object_stream.h"
#include "platform/store/errors.h"
#include "platform/store/workspace.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/interfaces/context.h"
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

/// Named for the layer's first table, which no other layer in the database has.
std::wstring DocumentOf(const AnalysisMapLayer& layer) {
  const auto& members = layer.Definition().layers;
  return members.empty() ? std::wstring() : L"traversal result of " + members.front()->data.dataset;
}

/// Null for a layer whose data lies where documents are not kept.
Workspace* KeepingWorkspace(AnalysisMapLayer& layer) {
  Workspace& workspace = layer.GetWorkspace();
  return workspace.IsDatabase() && !DocumentOf(layer).empty() ? &workspace : nullptr;
}

/// Beside the kept result: the change stamps of the layer's input tables as the solve left them.
std::wstring StampsDocumentOf(const AnalysisMapLayer& layer) {
  const auto& members = layer.Definition().layers;
  return members.empty() ? std::wstring() : L"input stamps of " + members.front()->data.dataset;
}

/// One line for each input table, barriers too, with its name and change stamp. Rows that another program edits, as
/// QGIS does, change a stamp as well: once `track` has had the tables count plain SQL too.
std::string InputStamps(IRZContext& context, bool track) {
  const Ref<IRZContextImpl> classes = Require<IRZContextImpl>(&context);
  std::vector<Ref<Table>> tables = Get(classes, &IRZContextImpl::get_InputClasses);
  for (const Ref<Table>& barriers : Get(classes, &IRZContextImpl::get_BarrierClasses)) tables.push_back(barriers);
  std::string text;
  for (const Ref<Table>& table : tables) {
    if (track) table->TrackChanges();
    text += fmt::format("{} {}\n", ToUtf8(table->Name()), table->ChangeStamp());
  }
  return text;
}

std::optional<StoredDocument> KeptDocument(AnalysisMapLayer& layer) {
  Workspace* workspace = KeepingWorkspace(layer);
  return workspace ? workspace->FindStoredDocument(DocumentOf(layer)) : std::nullopt;
}

Ref<IRZResult> ReadKeptResult(AnalysisMapLayer& layer) {
  std::optional<StoredDocument> kept = KeptDocument(layer);
  if (!kept || kept->content.empty()) return nullptr;
  // A result that cannot be read back, as one that is damaged, is none: the tools that need it solve again and keep
  // theirs in its place.
  try {
    // Projects saved before results were kept as bytes hold their streams as Base64.
    Bytes stream =
        kept->is_text ? FromBase64(FromUtf8(kept->content)) : Bytes(kept->content.begin(), kept->content.end());
    kept.reset();
    return As<IRZResult>(LoadObject(std::move(stream)));
  } catch (const HrException& failure) {
    // A want of memory is no fault of the bytes: solving again would only run short as well.
    if (failure.Code() == E_OUTOFMEMORY) throw;
    return nullptr;
  }
}

/// With the rows of its element classes, which a traversal result otherwise leaves out of its stream. The stream of a
/// large result runs to many megabytes, and is kept as it is.
Bytes SaveWithRows(IRZTraversalResultQuery& traversal) {
  std::vector<Ref<IRZClass2>> classes;
  for (const ElementType type : {ElementType::kJunction, ElementType::kEdge, ElementType::kTurn}) {
    if (const auto table = As<IRZClass2>(Get(&traversal, &IRZTraversalResultQuery::get_ElementClass, type)))
      classes.push_back(table);
  }
  for (const Ref<IRZClass2>& table : classes) Check(table->put_SaveRowsOnPersist(true));
  Bytes stream;
  const HRESULT saved = Guard([&] { stream = SaveObject(&traversal); });
  for (const Ref<IRZClass2>& table : classes) Check(table->put_SaveRowsOnPersist(false));
  Check(saved);
  return stream;
}

bool HasValidResult(IRZContext& context) {
  const Ref<IRZResult> result = Get(context, &IRZContext::get_Result);
  return result && Get(result, &IRZResult::get_HasValidResult);
}

}  // namespace

Ref<IRZResult> GetCachedLayerResult(AnalysisMapLayer& layer) {
  const std::wstring key = KeyOf(layer);
  if (const auto found = ResultStore().find(key); found != ResultStore().end()) return found->second;
  Ref<IRZResult> kept = ReadKeptResult(layer);
  if (kept && !key.empty()) ResultStore()[key] = kept;
  return kept;
}

void KeepLayerResult(AnalysisMapLayer& layer, IRZContext& context) {
  PutCachedLayerResult(layer, context);
  Workspace* workspace = KeepingWorkspace(layer);
  if (!workspace) return;
  const Ref<IRZResult> result = Get(context, &IRZContext::get_Result);
  // A fleet's result is not kept: its commands solve again.
  const auto traversal = As<IRZTraversalResultQuery>(result);
  const bool keeps = traversal && Is<IPersistStream>(traversal) && Get(result, &IRZResult::get_HasValidResult);
  if (keeps) {
    try {
      workspace->PutDocumentBytes(DocumentOf(layer), SaveWithRows(*traversal));
      workspace->PutDocument(StampsDocumentOf(layer), InputStamps(context, true));
      return;
    } catch (const HrException& failure) {
      // A result longer than the database takes in one value, as that of thousands of long routes, is not kept: the
      // tools that need it solve again.
      if (failure.Code() != store_error::kInvalidValue) throw;
    }
    workspace->PutDocument(DocumentOf(layer), std::string());
  } else if (workspace->FindStoredDocument(DocumentOf(layer))) {
    workspace->PutDocument(DocumentOf(layer), std::string());
  }
}

void InvalidateKeptResult(AnalysisMapLayer& layer) {
  if (const Ref<IRZResult> kept = GetCachedLayerResult(layer)) Check(kept->put_HasValidResult(false));
  const std::optional<StoredDocument> kept = KeptDocument(layer);
  if (kept && !kept->content.empty()) KeepingWorkspace(layer)->PutDocument(DocumentOf(layer), L"");
}

void DeleteKeptResult(AnalysisMapLayer& layer) {
  ResultStore().erase(KeyOf(layer));
  if (Workspace* workspace = KeepingWorkspace(layer)) {
    workspace->DeleteDocument(DocumentOf(layer));
    workspace->DeleteDocument(StampsDocumentOf(layer));
  }
}

void PutCachedLayerResult(const AnalysisMapLayer& layer, IRZContext& context) {
  const std::wstring key = KeyOf(layer);
  if (key.empty()) return;
  // A solve that leaves no result, as one that fails or one in chunks, leaves none to be found: neither an earlier
  // result nor the database's copy of it may pass for its own.
  ResultStore()[key] = Get(context, &IRZContext::get_Result);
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

bool RestoreLayerResult(AnalysisMapLayer& layer) {
  IRZContext& context = layer.Context();
  if (HasValidResult(context)) return true;
  // Attaching marks a result as valid, so one that an edit has outdated must stay where it is.
  const Ref<IRZResult> kept = GetCachedLayerResult(layer);
  if (!kept || !Get(kept, &IRZResult::get_HasValidResult)) return false;
  // Inputs edited since by another program, or by SQL, outdate it too. A project kept before the stamps has none.
  Workspace* workspace = KeepingWorkspace(layer);
  const std::optional<StoredDocument> stamps =
      workspace ? workspace->FindStoredDocument(StampsDocumentOf(layer)) : std::nullopt;
  if (stamps && stamps->content != InputStamps(context, false)) return false;
  Check(Require<IRZContextEdit>(&context)->putref_Result(kept));
  Check(kept->AttachContext(&context));
  const Ref<IRZContext> routes = RouteContextOf(layer);
  if (const Ref<IRZResult> result = routes ? Get(routes, &IRZContext::get_Result) : nullptr)
    Check(result->put_HasValidResult(true));
  return true;
}

Ref<IRZContext> RouteContextOf(AnalysisMapLayer& layer) {
  if (!IsFleetKind(layer.Kind())) return &layer.Context();
  const Ref<IRZVRPResult> result = As<IRZVRPResult>(Get(layer.Context(), &IRZContext::get_Result));
  return result ? Get(result, &IRZVRPResult::get_InternalRouteContext) : nullptr;
}

}  // namespace kovu
