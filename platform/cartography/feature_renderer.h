#pragma once

// Renderers that are objects: those that a module supplies, and what stands in for them in older documents.

#include <vector>

#include "platform/cartography/draw_pass.h"
#include "platform/cartography/label_class.h"
#include "platform/cartography/legend.h"
#include "platform/cartography/renderer.h"
#include "platform/store/table.h"

namespace kovu::carto {

class Display;

inline constexpr Color kSelectionCyan{0, 255, 255};

/// A text written on a marker.
struct MarkerText {
  Symbol marker;
  TextSymbol text_symbol;
  std::wstring text;
};

/// Draws the features of a FeatureLayer in place of the renderer of its definition.
struct IFeatureRenderer : virtual IUnknown {
  static constexpr Iid<IFeatureRenderer> kIid{};

  virtual bool CanRender(Table& features) = 0;
  /// Comes before the rows of a table are drawn or asked about. The filter may be null.
  virtual void PrepareFilter(Table& features, QueryFilter* filter) = 0;
  virtual bool RendersPhase(int32_t phase) const = 0;
  virtual void Draw(Cursor& features, int32_t phase, Display& display, TrackCancel* cancel) = 0;
  virtual MarkerText SymbolByFeature(const Row& feature) const = 0;
  /// The object IDs of features that are not to be drawn.
  virtual void SetExclusionSet(std::vector<int64_t> ids) = 0;
};

struct IFeatureSelectionRenderer : virtual IUnknown {
  static constexpr Iid<IFeatureSelectionRenderer> kIid{};

  virtual Color SelectionColor() const = 0;
  virtual void SetSelectionColor(const Color& color) = 0;
};

/// A renderer that can draw the symbols of one level at a time.
struct ILevelRenderer : virtual IUnknown {
  static constexpr Iid<ILevelRenderer> kIid{"{DC3D8097-C1ED-11D2-9F21-00C04F6BC709}"};

  virtual void SetCurrentDrawLevel(int32_t level) = 0;
  /// Ascending. Until the next call, a pass at any other level draws nothing.
  virtual std::vector<int32_t> CollectLevels() = 0;
};

struct ILegendInfo : virtual IUnknown {
  static constexpr Iid<ILegendInfo> kIid{};

  virtual std::vector<Ref<LegendGroup>> LegendGroups() const = 0;
  virtual bool SymbolsAreGraduated() const = 0;
  virtual void SetSymbolsAreGraduated(bool graduated) = 0;
};

struct ILookupLegendClass : virtual IUnknown {
  static constexpr Iid<ILookupLegendClass> kIid{};

  /// The renderer's own number for the class of a feature, wherever the legend shows that.
  virtual int32_t LookupLegendClass(const Row& feature) const = 0;
};

/// One of the platform's renderers as an object of a stream.
class StoredRenderer final : public Implements<Object, IPersistStream> {
 public:
  static constexpr ClassInfo kClass{Guid("{6D1F4B63-8C0E-4A57-9B63-2E7A90C5D311}"), L"StoredRenderer"};

  explicit StoredRenderer(Renderer value = {}) : renderer(std::move(value)) {}

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;

  Renderer renderer;
};

}  // namespace kovu::carto
