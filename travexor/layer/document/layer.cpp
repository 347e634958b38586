// The layer's context and its plain properties.

#include "travexor/layer/document/layer.h"

#include "platform/framework/clone.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/document/messages.h"
#include "travexor/layer/symbology/markers.h"
#include "travexor/layer/symbology/palette.h"

namespace kovu {
namespace {

carto::Symbol MakeIcon(double size) {
  return {carto::SymbolKind::kPoint, {CreateShapeMarker(MakeCircleGeometry, {kFirstPaletteColor, size})}};
}

}  // namespace

RZLayer::RZLayer() : Layer(carto::MakeDefinition(CLSID_RZLayer, std::wstring(Message::DefaultLayerName))) {
  AddConnectionPoint<carto::ILayerEvents>();
  AddConnectionPoint<IRZLayerEvents>();
}

// The context is emptied before the event, so a sink that asks the layer for it finds none and
// must use the one that the event carries.
Ref<IRZContext> RZLayer::GiveUpContext() {
  const Ref<IRZContext> previous = std::exchange(context_, nullptr);
  if (previous) Fire(&IRZLayerEvents::OnContextReplacing, this, previous);
  return previous;
}

HRESULT RZLayer::putref_Context(IRZContext* context) {
  if (!context) return E_POINTER;
  return Guard([&] {
    // This reference keeps the old context alive to the end, even if the caller passes in the one
    // that the layer already has.
    const Ref<IRZContext> previous = GiveUpContext();
    context_ = context;
    data_source_name_ = Get(context, &IRZContext::get_NetworkDatasetName);
    // The first context of a layer replaces nothing, so neither event of the pair is fired for it.
    if (previous) Fire(&IRZLayerEvents::OnContextReplaced, this);
  });
}

HRESULT RZLayer::CopyContext(Ref<IRZContext>* copy) {
  // The copy is made by saving and loading. Without a context the answer is null and still a
  // success.
  return Guard([&] { Out(copy) = context_ ? Require<IRZContext>(CloneThroughStream(context_)) : nullptr; });
}

HRESULT RZLayer::ReplaceContext(IRZContext* context) {
  if (!context || !context_) return E_POINTER;
  return Guard([&] {
    const auto own_solver = As<IPersistStream>(Get(context_, &IRZContext::get_Solver));
    const auto new_solver = As<IPersistStream>(Get(context, &IRZContext::get_Solver));
    if (!own_solver || !new_solver) return E_INVALIDARG;
    // These checks come before anything is given up, so a refused context leaves the layer as it
    // was.
    if (own_solver->GetClassID() != new_solver->GetClassID()) {
      return SetError(E_INVALIDARG, Message::LayerContextOfOtherSolver, IRZLayer::kIid);
    }
    // Giving the context up here means that putref_Context finds no previous one and fires
    // nothing. The sinks thus hear of the replacement once, at the end, when the items already
    // show the new tables.
    const Ref<IRZContext> previous = GiveUpContext();
    Check(putref_Context(context));
    // putref_Context has just taken this name from the new context. The local reference is needed
    // because ConnectTo replaces the member. A network that does not open is no failure here.
    if (const Ref<DatasetName> source = data_source_name_) ConnectTo(*source);
    for (const auto& [name, table] : MembersOf<Table>(Get(context, &IRZContext::get_Classes))) {
      // Classes without an item are passed over, and an item whose class the new context lacks
      // keeps its old table.
      if (const int32_t index = FindItem(name); index >= 0) ItemAt(index).view->SetTable(*table);
    }
    Fire(&IRZLayerEvents::OnContextReplaced, this);
    return S_OK;
  });
}

Ref<NetworkDataset> RZLayer::GetNetworkDataset() const {
  return context_ ? Get(context_, &IRZContext::get_NetworkDataset) : nullptr;
}

Ref<Table> RZLayer::FindClass(std::wstring_view class_name) const {
  return context_ ? FindMember<Table>(Get(context_, &IRZContext::get_Classes), class_name) : nullptr;
}

Ref<Workspace> RZLayer::AnalysisWorkspace() const {
  const auto context = As<IRZContextImpl>(context_);
  return context ? Get(context, &IRZContextImpl::get_Workspace) : nullptr;
}

void RZLayer::Connect() {
  // This binds nothing; it only insists that a network is bound already. SetDataSourceName and
  // ConnectTo do the binding.
  if (!GetNetworkDataset()) throw HrException(E_FAIL, Format(L"The layer \"{}\" has no network.", Name()));
}

void RZLayer::UpdateDefinition() {
  throw HrException(E_NOTIMPL, Format(L"The layer \"{}\" can be saved only in a layer file.", Name()));
}

void RZLayer::SetVisible(bool visible) {
  if (visible == Definition().visible) return;
  Fire(&carto::ILayerEvents::VisibilityChanged, visible);
  Definition().visible = visible;
}

void RZLayer::SetMinimumScale(double scale) {
  // With a minimum of 50000, setting 10000 keeps 50000 as the previous one. Setting 10000 once
  // more makes the previous one 10000 too, as equal values are not skipped.
  settings_.previous_scale_range.minimum = std::exchange(Definition().scale_range.minimum, scale);
}

void RZLayer::SetMaximumScale(double scale) {
  settings_.previous_scale_range.maximum = std::exchange(Definition().scale_range.maximum, scale);
}

void RZLayer::RemoveExtension(size_t index) {
  if (index >= extensions_.size()) throw HrException(DISP_E_BADINDEX);
  extensions_.erase(extensions_.begin() + index);
}

const carto::Symbol& RZLayer::Icon(bool large) {
  // Both are made at the first call and shared by all layers, so the returned references stay
  // valid.
  static const carto::Symbol kSmall = MakeIcon(16);
  static const carto::Symbol kLarge = MakeIcon(32);
  return large ? kLarge : kSmall;
}

}  // namespace kovu
