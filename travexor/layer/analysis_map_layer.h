#pragma once

#include <string>
#include <string_view>

#include "platform/cartography/composite_layer.h"
#include "platform/cartography/table_view.h"
#include "platform/store/feature_dataset.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/context_source.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {

inline constexpr Guid CLSID_AnalysisMapLayer{"{6D1F4B62-8C0E-4A57-9B63-2E7A90C5D311}"};

/// The tables in which a layer keeps its directions, and the feature dataset that they belong in.
struct DirectionsTableNames {
  Ref<FeatureDataset> feature_dataset;
  std::wstring points;
  std::wstring lines;
};

/// An analysis in a map, as the tools work on it: a feature layer or a table for each analysis class, and the context
/// that solves them. `As<AnalysisMapLayer>(map.FindLayer(name))` finds one; layer_factory.h makes one.
///
/// Its rows lie in a database and all else in its definition. The context is rebuilt from the two when it is first
/// asked for, and whatever has been done to its solver, locators and agents is saved with the map. Only the context and
/// the network getters need the network to be there.
class AnalysisMapLayer final : public Implements<Unknown, IRZContextSource>, public carto::CompositeLayer {
 public:
  static constexpr ClassInfo kClass{CLSID_AnalysisMapLayer, L"AnalysisMapLayer", ErrorSource::kNone};

  /// Bound to the network. Throws, naming the layer, when its network or its data is gone.
  IRZContext& Context();
  SolverKind Kind() const;
  Workspace& GetWorkspace();

  /// Empty for a layer that has no network.
  carto::DataConnection NetworkConnection() const;
  /// Null for a layer that has no network. Throws when it is gone.
  Ref<NetworkDataset> GetNetworkDataset();
  Ref<NetworkDescription> GetNetworkElement();

  /// The member that shows an analysis class, and its table; null when there is none.
  Ref<carto::TableView> FindSublayer(std::wstring_view class_name);
  Ref<Table> FindClassTable(std::wstring_view class_name);
  /// Of the class that a member shows; kNone and empty for any other layer.
  ClassKind ClassKindOf(const carto::LayerDefinition& sublayer) const;
  std::wstring ClassNameOf(const carto::Layer& sublayer) const;

  /// The tables need not exist yet. Throws E_UNEXPECTED when the classes lie in no feature dataset.
  DirectionsTableNames GetDirectionsTableNames();
  /// Null until directions have been written.
  Ref<Table> DirectionPoints();
  Ref<Table> DirectionLines();

  /// Brings the classes of routes and of breaks into line with the rows. Saving and drawing do this once the context
  /// is in use.
  void RefreshSymbology();

  /// Also finds "Direction Points" and "Direction Lines", which are neither listed nor drawn.
  Ref<carto::Layer> FindMember(std::wstring_view name) override;
  /// With "Direction Points" and "Direction Lines" once directions have been written.
  std::vector<std::wstring> MemberNames() override;
  void Bind(carto::DefinitionPtr definition) override;
  void UpdateDefinition() override;

  HRESULT get_Definition(AnalysisDefinition* definition) override;
  HRESULT get_Workspace(Ref<Workspace>* workspace) override;
  HRESULT get_NetworkDataset(Ref<NetworkDataset>* network) override;
  HRESULT get_NetworkElement(Ref<NetworkDescription>* element) override;
  HRESULT putref_Context(IRZContext* context) override;

 private:
  void DrawContent(carto::Display& display) override;
  std::wstring FeatureDatasetName() const;
  Ref<Table> FindDirectionsTable(std::wstring_view suffix);

  Ref<Workspace> workspace_;
  Ref<NetworkDataset> network_;
  Ref<NetworkDescription> service_network_;
  Ref<IRZContext> context_;
};

/// Whether the layer has a member for the class, and that member's table can be opened.
bool HasClassLayerData(std::wstring_view class_name, AnalysisMapLayer& layer);
/// The same for every class of its solver kind; false for a layer of no known kind.
bool HasAllClassLayerData(AnalysisMapLayer& layer);

}  // namespace kovu
