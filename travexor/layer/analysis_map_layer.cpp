/*
 * Opens, caches and saves an analysis that is kept as a composite map layer. The workspace,
 * network and context are opened from the layer's definition when first needed, and a live context
 * then takes precedence, since its network is asked for before the definition's. Binding a new
 * definition drops all three, while saving writes the live context back into the definition.
 * Members are matched to analysis classes by the dataset names in their definitions, and the
 * directions tables are found by a suffix on the name of the feature dataset.
 */
#include "travexor/layer/analysis_map_layer.h"

#include <algorithm>

#include "platform/cartography/feature_layer.h"
#include "platform/cartography/network_dataset_layer.h"
#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"
#include "travexor/context/context_factory.h"
#include "travexor/context/dataset_names.h"
#include "travexor/layer/stored_analysis.h"
#include "travexor/layer/sublayers.h"
#include "travexor/layer/symbology/symbolizer_factory.h"

namespace kovu {
namespace {

struct DirectionsTable {
  std::wstring_view display_name;
  std::wstring_view suffix;
};

constexpr DirectionsTable kDirectionPoints{L"Direction Points", L"_DirectionPoints"};
constexpr DirectionsTable kDirectionLines{L"Direction Lines", L"_DirectionLines"};

/// Runs a step that opens something, so that its failure says which layer needed it, once.
template <class Step>
auto Opening(std::wstring_view what, const carto::Layer& layer, Step step) {
  try {
    return step();
  } catch (const HrException& failure) {
    const std::wstring said = Format(L"The {} of the layer \"{}\" cannot be opened.", what, layer.Name());
    const std::wstring& cause = failure.GetErrorDescription();
    // A nested step of the same kind for the same layer has already put this sentence in front, so
    // its failure passes on unchanged. The code of the failure is kept in both cases.
    if (cause.starts_with(said)) throw;
    throw HrException(failure.Code(), said + L" " + cause);
  }
}

}  // namespace

IRZContext& AnalysisMapLayer::Context() {
  // Asked for before anything else, so that a network that cannot be opened is reported as the
  // network and not as the analysis.
  const Ref<NetworkDataset> network = GetNetworkDataset();
  if (!context_) {
    // Called for its effect alone: it fills workspace_, and a failure here names the data rather
    // than the analysis.
    GetWorkspace();
    // The result is not stored here. The call must have handed the context over through
    // putref_Context, or the return below would dereference a null context_.
    Opening(L"analysis", *this, [&] { return Check(Make<RZContextFactory>()->CreateContext(this)); });
  } else if (network) {
    // The context of a new layer comes unbound.
    Check(Require<IRZContextEdit>(context_)->Bind(network, nullptr));
  }
  return *context_;
}

SolverKind AnalysisMapLayer::Kind() const { return StoredSolverKind(Definition()); }

Workspace& AnalysisMapLayer::GetWorkspace() {
  // A failed opening throws before the assignment, so workspace_ stays null and the next call
  // tries again.
  if (!workspace_) workspace_ = Opening(L"data", *this, [&] { return OpenWorkspace(Definition().data.workspace); });
  return *workspace_;
}

carto::DataConnection AnalysisMapLayer::NetworkConnection() const {
  const auto found = Definition().connections.find(carto::kNetworkConnection);
  return found == Definition().connections.end() ? carto::DataConnection() : found->second;
}

Ref<NetworkDataset> AnalysisMapLayer::GetNetworkDataset() {
  // The network that the context is bound to wins over the one named in the definition, and it is
  // not copied into network_.
  if (Ref<NetworkDataset> bound = context_ ? Get(context_, &IRZContext::get_NetworkDataset) : nullptr) return bound;
  // Reached with no context or an unbound one. The network is opened once and then kept; with an
  // empty connection the result is null and no error.
  if (const carto::DataConnection connection = NetworkConnection(); !network_ && !connection.IsEmpty()) {
    network_ = Opening(L"network", *this, [&] { return OpenNetworkDataset(connection.CatalogPath()); });
  }
  return network_;
}

Ref<NetworkDescription> AnalysisMapLayer::GetNetworkElement() {
  // The sources are tried in order: the dataset, then the live context, then what the definition
  // stores. The last is reached only when there is neither a dataset nor a context.
  if (const Ref<NetworkDataset> network = GetNetworkDataset()) return network->Describe();
  if (context_) return Get(Require<IRZContextImpl>(context_), &IRZContextImpl::get_NetworkElement);
  // A layer on a routing service keeps the service's description, from which its context is made anew.
  if (!service_network_) service_network_ = LoadServiceNetwork(Definition());
  return service_network_;
}

ClassKind AnalysisMapLayer::ClassKindOf(const carto::LayerDefinition& sublayer) const {
  // By the rule that binds a context's classes.
  const ClassKindList kinds = GetDefaultClassOrder(Kind());
  const std::wstring& dataset = sublayer.data.dataset;
  // All kinds are tried by the strict rule before any is tried by prefix, so a loose match on an
  // early kind cannot hide a strict match on a later one.
  auto kind = std::ranges::find_if(
      kinds, [&](ClassKind candidate) { return IsTableOfClass(dataset, GetClassKindName(candidate)); });
  if (kind == kinds.end()) {
    // Among prefix matches the first kind in the default class order wins. The comparison is
    // case-sensitive.
    kind = std::ranges::find_if(kinds,
                                [&](ClassKind candidate) { return dataset.starts_with(GetClassKindName(candidate)); });
  }
  return kind == kinds.end() ? ClassKind::kNone : *kind;
}

std::wstring AnalysisMapLayer::ClassNameOf(const carto::Layer& sublayer) const {
  return std::wstring(GetClassKindName(ClassKindOf(sublayer.Definition())));
}

Ref<carto::TableView> AnalysisMapLayer::FindSublayer(std::wstring_view class_name) {
  // Feature layers are searched before tables, and the first member of the class is returned if
  // there are several.
  for (const auto& members : {Layers(), Tables()}) {
    for (const Ref<carto::Layer>& member : members) {
      if (EqualsNoCase(ClassNameOf(*member), class_name)) return As<carto::TableView>(member);
    }
  }
  return nullptr;
}

Ref<Table> AnalysisMapLayer::FindClassTable(std::wstring_view class_name) {
  const Ref<carto::TableView> sublayer = FindSublayer(class_name);
  return sublayer ? &sublayer->GetTable() : nullptr;
}

std::wstring AnalysisMapLayer::FeatureDatasetName() const {
  // Takes the first sublayer as speaking for all, so the result is right only while the sublayers
  // share one feature dataset.
  return Definition().layers.empty() ? std::wstring() : Definition().layers.front()->data.feature_dataset;
}

DirectionsTableNames AnalysisMapLayer::GetDirectionsTableNames() {
  const std::wstring name = FeatureDatasetName();
  if (name.empty()) throw HrException(E_UNEXPECTED, Format(L"The layer \"{}\" has no place for directions.", Name()));
  // Passing data() needs a terminated string, which holds because both suffixes view whole
  // literals. For a feature dataset "Plan1" the names are "Plan1_DirectionPoints" and
  // "Plan1_DirectionLines".
  return {GetWorkspace().OpenFeatureDataset(name), name + kDirectionPoints.suffix.data(),
          name + kDirectionLines.suffix.data()};
}

Ref<Table> AnalysisMapLayer::FindDirectionsTable(std::wstring_view suffix) {
  return GetWorkspace().FindTable(FeatureDatasetName().append(suffix));
}

Ref<Table> AnalysisMapLayer::DirectionPoints() { return FindDirectionsTable(kDirectionPoints.suffix); }

Ref<Table> AnalysisMapLayer::DirectionLines() { return FindDirectionsTable(kDirectionLines.suffix); }

Ref<carto::Layer> AnalysisMapLayer::FindMember(std::wstring_view name) {
  // A real member with the same name hides the directions table.
  if (Ref<carto::Layer> member = CompositeLayer::FindMember(name)) return member;
  for (const auto& [display_name, suffix] : {kDirectionPoints, kDirectionLines}) {
    const Ref<Table> table = EqualsNoCase(name, display_name) ? FindDirectionsTable(suffix) : nullptr;
    // A new layer is made on each call and is not added to the composite, so changes made to it
    // are not saved with this layer.
    if (table) return carto::MakeFeatureLayer(*table, display_name);
  }
  return nullptr;
}

std::vector<std::wstring> AnalysisMapLayer::MemberNames() {
  std::vector<std::wstring> names = CompositeLayer::MemberNames();
  for (const auto& [display_name, suffix] : {kDirectionPoints, kDirectionLines}) {
    if (FindDirectionsTable(suffix)) names.emplace_back(display_name);
  }
  return names;
}

void AnalysisMapLayer::RefreshSymbology() {
  // An existing context is used as it is. Going through Context() would look up the network and
  // bind the context again on every save and draw.
  IRZContext& context = context_ ? *context_ : Context();
  const SublayerDefinitions sublayers = GetSublayerDefinitions(this);
  ApplySublayerRenderers(sublayers,
                         RZSymbolizerFactory::UpdateUniqueValueClasses(Kind(), &context, RenderersOf(sublayers)));
}

void AnalysisMapLayer::Bind(carto::DefinitionPtr definition) {
  CompositeLayer::Bind(std::move(definition));
  // What was opened from the old definition must go, so that the next getter opens it from the new
  // one. Changes in the context that were not yet stored are lost.
  context_.reset();
  network_.reset();
  workspace_.reset();
}

void AnalysisMapLayer::UpdateDefinition() {
  CompositeLayer::UpdateDefinition();
  // With no context nothing can have changed in the analysis, so the stored one stays as it is and
  // no network is opened just to save.
  if (!context_) return;
  StoreAnalysis(*context_, Definition());
  RefreshSymbology();
}

void AnalysisMapLayer::DrawContent(carto::Display& display) {
  // Drawing does not create a context, so a map can be drawn while the network is gone.
  if (context_) RefreshSymbology();
  CompositeLayer::DrawContent(display);
}

HRESULT AnalysisMapLayer::get_Definition(AnalysisDefinition* definition) {
  return Guard([&] {
    // The live context is stored first; otherwise the definition loaded next would lack the
    // changes made since the last save.
    if (context_) StoreAnalysis(*context_, Definition());
    Out(definition) = Opening(L"analysis", *this, [&] { return LoadAnalysis(Definition()); });
  });
}

HRESULT AnalysisMapLayer::get_Workspace(Ref<Workspace>* workspace) {
  return Guard([&] { Out(workspace) = &GetWorkspace(); });
}

HRESULT AnalysisMapLayer::get_NetworkDataset(Ref<NetworkDataset>* network) {
  return Guard([&] { Out(network) = GetNetworkDataset(); });
}

HRESULT AnalysisMapLayer::get_NetworkElement(Ref<NetworkDescription>* element) {
  return Guard([&] { Out(element) = GetNetworkElement(); });
}

HRESULT AnalysisMapLayer::putref_Context(IRZContext* context) { return Keep(context_, context); }

bool HasClassLayerData(std::wstring_view class_name, AnalysisMapLayer& layer) {
  const Ref<carto::TableView> sublayer = layer.FindSublayer(class_name);
  return sublayer && sublayer->IsValid();
}

bool HasAllClassLayerData(AnalysisMapLayer& layer) {
  // An unknown solver kind gives an empty list, for which all_of would be true, hence the separate
  // test for emptiness.
  const ClassKindList kinds = GetDefaultClassOrder(layer.Kind());
  return !kinds.empty() &&
         std::ranges::all_of(kinds, [&](ClassKind kind) { return HasClassLayerData(GetClassKindName(kind), layer); });
}

}  // namespace kovu
