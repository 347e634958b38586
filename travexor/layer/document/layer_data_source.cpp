// The network as the layer's data source, and how the layer describes itself for publishing.

#include "travexor/interfaces/solver.h"
#include "travexor/layer/document/layer.h"
#include "travexor/layer/document/messages.h"
#include "travexor/layer/document/network_source.h"

namespace kovu {
namespace {

// A null network unbinds the context. Having no context counts as success, so that a layer without
// one can still take a data source name.
HRESULT BindIfPresent(IRZContext* context, NetworkDataset* network) {
  return context ? Require<IRZContextEdit>(context)->Bind(network, nullptr) : S_OK;
}

}  // namespace

void RZLayer::SetDataSourceName(const DatasetName& name) {
  needs_redraw_ |= Definition().visible;
  // The old network is let go before the new one is opened. If that fails, the layer stays unbound
  // but keeps its former data source name, which ConnectTo needs for another try.
  Disconnect();
  const auto network = As<NetworkDataset>(name.Open());
  if (!network) throw HrException(E_FAIL, Format(L"\"{}\" is not a network dataset.", name.CatalogPath()));
  Check(BindIfPresent(context_, network));
  data_source_name_ = network->FullName();
}

bool RZLayer::SupportsDataSource(const DatasetName& name) const { return TryOpenNetwork(&name) != nullptr; }

bool RZLayer::ConnectTo(const DatasetName& name) {
  // Only the workspace comes from `name`; the dataset is the one that the layer had. A layer whose
  // source is \"Streets\" looks for \"Streets\" in the given workspace, whatever dataset `name`
  // itself means.
  if (!data_source_name_) return false;
  // Names are unique in a workspace, so it does not matter which feature dataset holds the network there.
  const auto wanted = Make<DatasetName>(name.GetWorkspaceName(), data_source_name_->Entry());
  const Ref<NetworkDataset> network = TryOpenNetwork(wanted);
  // Nothing has changed up to here, so the present binding survives a workspace without such a
  // network.
  if (!network) return false;
  if (Failed(BindIfPresent(context_, network))) {
    Disconnect();
    return false;
  }
  const Ref<const DatasetName> given = &name;  // It may be the very name that is replaced now.
  data_source_name_ = network->FullName();
  bool connected = true;
  for (const Ref<IUnknown>& extension : extensions_) {
    // Each extension is tried even after another has failed. False can therefore also mean that
    // the network is connected and an extension is not.
    if (const auto data = As<carto::IDataLayerExtension>(extension)) connected &= data->ConnectTo(*given);
  }
  return connected;
}

// The data source name stays, so the layer still knows what to reconnect to.
void RZLayer::Disconnect() { BindIfPresent(context_, nullptr); }

bool RZLayer::IsInWorkspace(const Workspace& workspace) const {
  const Ref<NetworkDataset> network = GetNetworkDataset();
  // Either the network's workspace or that of the analysis rows will do, so the answer can be true
  // with no network bound.
  return (network && SameObject(network->GetWorkspace(), &workspace)) || SameObject(AnalysisWorkspace(), &workspace);
}

void RZLayer::SetRelativeBase(std::wstring_view base) {
  document_path_ = base;
  for (const Ref<IUnknown>& extension : extensions_) {
    if (const auto data = As<carto::IDataLayerExtension>(extension)) data->SetRelativeBase(document_path_);
  }
}

void RZLayer::SetInBackground(bool in_background) {
  // AllItems answers a copy of the list, but its items refer to the same views, so the option
  // reaches them. It is set on them even when the layer's own flag does not change; the event is
  // not fired then.
  for (const Item& item : AllItems()) item.view->Options().in_background = in_background;
  if (std::exchange(in_background_, in_background) != in_background) Fire(&IRZLayerEvents::OnBackgroundChanged, this);
}

std::wstring RZLayer::PublishedDataType() { return std::wstring(Message::PublishedLayerType); }

std::wstring RZLayer::PublishedDescription(std::wstring_view prefix) const {
  std::wstring text(prefix);
  // The prefix for the next line is written in advance. With the prefix \"> \", adding \"A\" gives
  // \"> A\", a line break and \"> \", so the text always ends in a bare prefix.
  const auto add_line = [&](std::wstring_view line) { text.append(line).append(L"\r\n").append(prefix); };
  const auto add_value = [&](std::wstring_view caption, std::wstring_view value) {
    // A value that is empty takes its caption with it, so no caption stands alone.
    if (!value.empty()) add_line(std::wstring(caption).append(value));
  };
  if (!context_) return text;

  add_value(Message::DataTypeCaption, Message::DescribedLayerType);
  if (const Ref<IRZSolver> solver = Get(context_, &IRZContext::get_Solver)) {
    add_value(Message::AnalysisTypeCaption, Get(solver, &IRZSolver::get_DisplayName));
  }
  add_value(Message::LocationCaption, Message::DataInDocument);
  add_value(Message::LayerNameCaption, Name());
  if (const Ref<NetworkDataset> network = GetNetworkDataset()) {
    add_line(L"");
    add_line(Message::NetworkDatasetCaption);
    add_value(Message::LocationCaption, network->GetWorkspace()->Path());
    add_value(Message::FeatureDatasetCaption, network->Entry().feature_dataset);
    add_value(Message::NetworkNameCaption, network->Name());
  }
  return text;
}

}  // namespace kovu
