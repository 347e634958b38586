#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cartography/data_layer.h"
#include "platform/cartography/feature_layer.h"
#include "travexor/base/connection_point_container.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"

namespace kovu {

/// An analysis as the layer of a layer file: a context whose rows lie in memory, and a sublayer or table for each class
/// that is to be seen. Whoever builds it adds those. Its stream holds all of this but the network, which is its data
/// source. (The tools work on AnalysisMapLayer instead.)
///
/// Its name, visibility, scale range and description are those of its definition. No two items of a list show the same
/// class.
class RZLayer final : public ZFCloneBase<ConnectionPointContainer<>, IRZLayer, IRZLayerImpl, carto::IDataLayer,
                                         IDocumentVersionSupport>,
                      public carto::Layer {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLayer, L"RZLayer", ErrorSource::kNameAndHelp};
  /// Tells the tools that repair layers what kind of data this one needs.
  static constexpr int32_t kRepairDataKind = 16;

  /// Settings that have no effect at the moment when they are made.
  struct Settings {
    bool show_tips = true;
    /// These two are kept for the application alone.
    bool layer_option = false;
    bool symbol_levels_admin = true;
    /// What the last change of each limit replaced.
    carto::ScaleRange previous_scale_range;
    /// Not saved. The one level that the map is drawing.
    int32_t map_level = carto::kNoLevel;
    /// Not saved. At 0 sublayers are identified whatever their scale range.
    double identify_scale = 0;
  };

  RZLayer();

  Settings& GetSettings() { return settings_; }
  /// Tells the sinks of carto::ILayerEvents first.
  void SetVisible(bool visible);
  void SetMinimumScale(double scale);
  void SetMaximumScale(double scale);
  /// Null when there is no context or that is not bound.
  Ref<NetworkDataset> GetNetworkDataset() const;
  static const carto::Symbol& Icon(bool large);

  std::vector<Ref<carto::FeatureLayer>> ShownSublayers() const;
  std::vector<Ref<carto::TableView>> ShownTables() const;
  /// As AddSublayer and RemoveSublayer.
  HRESULT AddStandaloneTable(carto::StandaloneTable* table);
  HRESULT RemoveStandaloneTable(carto::StandaloneTable* table) { return RemoveItem(tables_, table); }
  void RemoveAllStandaloneTables() { tables_.clear(); }

  /// Objects that the application has attached; they are saved with the layer. A bad index throws DISP_E_BADINDEX.
  const std::vector<Ref<IUnknown>>& Extensions() const { return extensions_; }
  void AddExtension(IUnknown& extension) { extensions_.push_back(&extension); }
  void RemoveExtension(size_t index);

  Ref<SpatialReference> GetSpatialReference() override;
  /// Of the shown sublayers; while they are empty, the domain of the spatial reference.
  Envelope Extent() override;
  /// The one that was set, else the extent. Null for a layer without sublayers.
  Ref<Geometry> AreaOfInterest();
  void SetAreaOfInterest(const Geometry* area);
  /// Grows an envelope so that, at the layer's extent, no symbol would be cut off.
  Envelope WithRoomForSymbols(Envelope envelope, const carto::Display& display);

  /// Draws the sublayers from the last to the first, or by symbol level. One that fails does not stop the others: the
  /// last failure is thrown at the end. `cancel` may be null.
  void DrawPhase(int32_t phase, carto::Display& display, TrackCancel* cancel);
  bool UsesSymbolLevels() const { return use_symbol_levels_; }
  /// Turning them on turns off those of the sublayers.
  void SetUseSymbolLevels(bool use);
  bool UsesTransparency() const;
  /// Stays true from when a shown sublayer says so until it is set.
  bool NeedsRedraw();
  void SetNeedsRedraw(bool needed);
  /// Among the layers of a map. Unless it is set, it is that of the highest sublayer when first asked for.
  double Position();
  void SetPosition(double position) { position_ = position; }

  /// The features of the shown, visible sublayers that meet a shape. `cancel` may be null.
  std::vector<Ref<Row>> Identify(const Geometry& shape, TrackCancel* cancel = nullptr) const;
  /// Empty when there is none.
  std::wstring TipText(const Vertex& place, double tolerance) const;

  bool IsInBackground() const { return in_background_; }
  void SetInBackground(bool in_background);
  static std::wstring PublishedDataType();
  /// Lines that end in CR LF, each begun with `prefix`.
  std::wstring PublishedDescription(std::wstring_view prefix) const;

  HRESULT putref_Context(IRZContext* context) override;
  HRESULT get_Context(Ref<IRZContext>* context) override { return Give(context, context_); }
  HRESULT get_SublayerForClass(std::wstring_view class_name, Ref<carto::FeatureLayer>* sublayer) override;
  HRESULT AddSublayer(carto::Layer* sublayer) override;
  HRESULT RemoveSublayer(carto::Layer* sublayer) override { return RemoveItem(sublayers_, sublayer); }
  HRESULT RemoveAllSublayers() override;
  HRESULT get_GroupFlag(bool* flag) override { return Give(flag, group_flag_); }
  HRESULT put_GroupFlag(bool flag) override { return Keep(group_flag_, flag); }
  HRESULT CopyContext(Ref<IRZContext>* copy) override;
  HRESULT ReplaceContext(IRZContext* context) override;
  HRESULT get_DataLayerForClass(std::wstring_view class_name, Ref<carto::TableView>* item) override;
  HRESULT get_ItemCount(int32_t* count) override { return Give(count, sublayers_.size() + tables_.size()); }
  HRESULT get_SublayerCount(int32_t* count) override { return Give(count, sublayers_.size()); }
  HRESULT get_TableCount(int32_t* count) override { return Give(count, tables_.size()); }
  HRESULT get_ItemIndex(std::wstring_view class_name, int32_t* index) override;
  HRESULT get_DataLayer(int32_t index, Ref<carto::TableView>* item) override;
  HRESULT get_IsEmptyOptionalInput(int32_t index, bool* is_empty) override;
  HRESULT get_ItemShown(int32_t index, bool* shown) override;
  HRESULT put_ItemShown(int32_t index, bool shown) override;
  HRESULT ReorderItems(const std::vector<int32_t>& order) override;
  HRESULT PushNamesToClasses() override;

  Ref<DatasetName> DataSourceName() const override { return data_source_name_; }
  void SetDataSourceName(const DatasetName& name) override;
  bool SupportsDataSource(const DatasetName& name) const override;
  bool ConnectTo(const DatasetName& name) override;
  void Disconnect() override;
  bool IsInWorkspace(const Workspace& workspace) const override;
  const std::wstring& RelativeBase() const override { return document_path_; }
  void SetRelativeBase(std::wstring_view base) override;

  void Save(ObjectStream& stream) const override;
  /// A load that fails may leave the layer with a part of its items.
  void Load(ObjectStream& stream) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override;
  /// Throws, since a project's map would lose the analysis.
  void UpdateDefinition() override;

 private:
  struct Item {
    Ref<carto::TableView> view;
    bool shown = true;
  };
  using Items = std::vector<Item>;

  static constexpr double kNoPosition = -1;

  void Connect() override;
  void DrawContent(carto::Display& display) override;

  /// Throws E_INVALIDARG.
  Item& ItemAt(int32_t index);
  Items AllItems() const;
  /// -1 when there is none.
  static int32_t FindItem(const Items& items, std::wstring_view class_name);
  int32_t FindItem(std::wstring_view class_name) const;
  HRESULT AddItem(Items& items, carto::TableView& view);
  static HRESULT RemoveItem(Items& items, const IUnknown* view);
  /// Null when the context has no such class.
  Ref<Table> FindClass(std::wstring_view class_name) const;
  Ref<Workspace> AnalysisWorkspace() const;
  /// Leaves the layer without a context, tells the sinks, and answers the one that it had.
  Ref<IRZContext> GiveUpContext();

  static void SaveShown(ObjectStream& stream, const Items& items);
  static void LoadShown(ObjectStream& stream, Items& items);
  void BindLoadedContext(std::wstring_view document);
  /// Points it at the table of the same name in the context's workspace, and answers the name of its class.
  std::wstring RepairLoadedItem(carto::TableView& view) const;
  void AddLoadedSublayer(carto::FeatureLayer& sublayer);
  void AddLoadedTable(carto::StandaloneTable& table);

  Ref<IRZContext> context_;
  Ref<DatasetName> data_source_name_;
  std::wstring document_path_;
  /// The first is drawn on top. Each is a FeatureLayer.
  Items sublayers_;
  Items tables_;
  std::vector<Ref<IUnknown>> extensions_;
  Settings settings_;
  Ref<Geometry> area_of_interest_;
  double position_ = kNoPosition;
  bool group_flag_ = true;
  bool use_symbol_levels_ = false;
  bool needs_redraw_ = false;
  bool in_background_ = false;
};

}  // namespace kovu
