/*
 * Declares the renderer that marks stops by status and writes their sequence numbers. Its state
 * falls into two parts: the look, which is the symbols, order and visibility of the four classes,
 * and the working values for the table and level being drawn. Two legend groups share one set of
 * entries, so the symbol properties, the legend and the drawing all work on the same objects. For
 * a table, PrepareFilter comes first, then Draw, SymbolByFeature or LookupLegendClass.
 */
#pragma once

#include <array>
#include <optional>
#include <set>

#include "platform/cartography/feature_renderer.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/stop_renderer.h"

namespace kovu {

/// Draws each stop as its sequence number on the marker of its status. It serves one table at a time.
class RZStopRenderer final
    : public ZFCloneBase<Unknown, IRZStopRenderer, IRZStopRendererDefaultsImpl, carto::IFeatureRenderer,
                         carto::IFeatureSelectionRenderer, carto::ILevelRenderer, carto::ILegendInfo,
                         carto::ILookupLegendClass, IDocumentVersionSupport> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZStopRenderer, L"RZStopRenderer"};

  RZStopRenderer();

  // The four symbol pairs reach straight into the status group, so a marker put here is also the
  // one in the legend.
  HRESULT get_LocatedSymbol(carto::Symbol* marker) override { return Give(marker, Entry(kLocated).symbol); }
  HRESULT put_LocatedSymbol(const carto::Symbol& marker) override { return PutMarker(kLocated, marker); }
  HRESULT get_UnlocatedSymbol(carto::Symbol* marker) override { return Give(marker, Entry(kUnlocated).symbol); }
  HRESULT put_UnlocatedSymbol(const carto::Symbol& marker) override { return PutMarker(kUnlocated, marker); }
  HRESULT get_ErrorSymbol(carto::Symbol* marker) override { return Give(marker, Entry(kError).symbol); }
  HRESULT put_ErrorSymbol(const carto::Symbol& marker) override { return PutMarker(kError, marker); }
  HRESULT get_TimeViolationSymbol(carto::Symbol* marker) override { return Give(marker, Entry(kTimeViolation).symbol); }
  HRESULT put_TimeViolationSymbol(const carto::Symbol& marker) override { return PutMarker(kTimeViolation, marker); }
  HRESULT get_LabelSymbol(carto::TextSymbol* symbol) override;
  HRESULT put_LabelSymbol(const carto::TextSymbol& symbol) override;
  // Positions run from 0 to 3 and count the hidden classes too.
  HRESULT get_ClassPosition(StopClass stop_class, int32_t* position) override;
  HRESULT put_ClassPosition(StopClass stop_class, int32_t position) override;
  HRESULT get_ClassVisible(StopClass stop_class, bool* visible) override;
  HRESULT put_ClassVisible(StopClass stop_class, bool visible) override;
  HRESULT get_StatusLegendClass(StopClass stop_class, Ref<carto::LegendClass>* entry) override;

  // Draw takes neither the default marker nor the default flags into account.
  HRESULT get_DefaultMarkerSymbol(carto::Symbol* marker) override;
  HRESULT putref_DefaultMarkerSymbol(const carto::Symbol& marker) override { return Keep(default_marker_, marker); }
  HRESULT get_DefaultFlag(StopClass stop_class, bool* flag) override;
  HRESULT put_DefaultFlag(StopClass stop_class, bool flag) override;

  bool CanRender(Table& features) override;
  void PrepareFilter(Table& features, QueryFilter* filter) override;
  bool RendersPhase(int32_t phase) const override;
  void Draw(Cursor& features, int32_t phase, carto::Display& display, TrackCancel* cancel) override;
  /// Throws E_UNEXPECTED while there is no label symbol.
  carto::MarkerText SymbolByFeature(const Row& feature) const override;
  // Replaces the earlier set; an empty list lifts the exclusion.
  void SetExclusionSet(std::vector<int64_t> ids) override { excluded_ = {ids.begin(), ids.end()}; }

  carto::Color SelectionColor() const override { return selection_color_; }
  void SetSelectionColor(const carto::Color& color) override { selection_color_ = color; }
  // kNoLevel draws the stops of all levels in one pass.
  void SetCurrentDrawLevel(int32_t level) override { draw_level_ = level; }
  std::vector<int32_t> CollectLevels() override;
  /// One group, which is empty until a class is hidden or moved or the renderer is loaded.
  std::vector<Ref<carto::LegendGroup>> LegendGroups() const override { return {legend_group_}; }
  bool SymbolsAreGraduated() const override { return symbols_are_graduated_; }
  void SetSymbolsAreGraduated(bool graduated) override;
  // The number is that of StopClass, which is not the place in `legend_group_` once classes are
  // moved or hidden.
  int32_t LookupLegendClass(const Row& feature) const override { return static_cast<int32_t>(ClassOf(feature)); }

  void Save(ObjectStream& stream) const override;
  /// A load that fails changes nothing.
  void Load(ObjectStream& stream) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }
  /// A StoredRenderer with the markers alone.
  Ref<IUnknown> ConvertToSupportedObject(DocumentVersion version) const override;

 private:
  using enum StopClass;
  // Sizes the arrays below, and has to agree with the labels that the constructor adds.
  static constexpr int32_t kClassCount = 4;
  template <class T>
  using PerClass = std::array<T, kClassCount>;
  // In the order of their numbers, since IndexOf turns a class straight into an index.
  static constexpr PerClass<StopClass> kClasses{kLocated, kUnlocated, kError, kTimeViolation};

  /// Throws E_INVALIDARG for a number that is no class.
  static size_t IndexOf(StopClass stop_class);
  // Const, yet gives an entry that can be changed: the group is held by reference, so const covers
  // the reference and not the entries.
  carto::LegendClass& Entry(StopClass stop_class) const { return *status_group_->classes[IndexOf(stop_class)]; }
  bool IsVisible(StopClass stop_class) const { return visible_[IndexOf(stop_class)]; }
  int32_t PositionOf(StopClass stop_class) const;
  HRESULT PutMarker(StopClass stop_class, const carto::Symbol& marker);
  // Needed after a change of `legend_order_` or `visible_`, as `legend_group_` does not follow
  // them by itself.
  void RebuildLegend();
  StopClass ClassOf(const Row& feature) const;
  std::wstring LabelOf(const Row& feature) const;
  bool IsDrawn(StopClass stop_class) const;

  /// The classes in the order of StopClass. `legend_group_` lists the visible ones of the same objects.
  Ref<carto::LegendGroup> status_group_ = Make<carto::LegendGroup>();
  Ref<carto::LegendGroup> legend_group_ = Make<carto::LegendGroup>();
  // Holds hidden classes too, so one that is shown again returns to its former place.
  PerClass<StopClass> legend_order_ = kClasses;
  PerClass<bool> visible_{true, true, true, true};
  // Empty until a symbol is put; Draw then does nothing.
  std::optional<carto::TextSymbol> label_symbol_;
  carto::Color selection_color_ = carto::kSelectionCyan;
  bool symbols_are_graduated_ = false;
  carto::Symbol default_marker_;
  PerClass<bool> default_flags_{true, true, true, true};

  // Row ids that Draw passes over, kept as a set for the lookup on each row.
  std::set<int64_t> excluded_;
  // Filled by CollectLevels and not updated when a marker changes afterwards.
  std::set<int32_t> levels_;
  int32_t draw_level_ = carto::kNoLevel;
  // Both indexes come from PrepareFilter, and -1 means that there is no such field.
  int status_field_ = -1;
  int sequence_field_ = -1;
  // True when the class definition named the sequence field; it decides between "?" and a blank
  // for a stop without a number.
  bool sequence_by_field_type_ = false;
};

}  // namespace kovu
