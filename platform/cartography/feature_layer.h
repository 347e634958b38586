#pragma once

#include <string_view>

#include "platform/cartography/feature_renderer.h"
#include "platform/cartography/table_view.h"

namespace kovu::carto {

/// A feature class in a map, drawn by the renderer and the label classes of its definition; in grey without a renderer.
class FeatureLayer final : public TableView {
 public:
  static constexpr ClassInfo kClass{CLSID_FeatureLayer, L"FeatureLayer"};

  FeatureLayer() : TableView(CLSID_FeatureLayer) {}

  /// Takes the place of the definition's renderer; may be null. Streams keep it, but a project's map does not.
  const Ref<IFeatureRenderer>& CustomRenderer() const { return custom_renderer_; }
  void SetCustomRenderer(IFeatureRenderer* renderer) { custom_renderer_ = renderer; }

  /// As Draw, for some phases or one symbol level.
  void DrawInPass(Display& display, const DrawPass& pass);
  /// Of the largest symbol, in points.
  double SymbolSize();

  /// The features that meet a shape.
  std::vector<Ref<Row>> Identify(const Geometry& shape);
  /// The "Name" of the first feature near a place that has one; else empty.
  std::wstring TipText(const Vertex& place, double tolerance);

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;

 private:
  void DrawContent(Display& display) override { DrawFeatures(display, {}); }
  void DrawFeatures(Display& display, const DrawPass& pass);
  void DrawByCustomRenderer(Display& display, QueryFilter filter, const DrawPass& pass);
  void DrawByDefinition(Display& display, const QueryFilter& filter, int32_t phases);

  Ref<IFeatureRenderer> custom_renderer_;
};

/// Without a name it takes the class's alias. Throws E_INVALIDARG for a table without shapes.
Ref<FeatureLayer> MakeFeatureLayer(Table& features, std::wstring_view name = {});

namespace FeatureLayerUtil {

/// The elevation of shapes that have no Z: on the surface.
inline constexpr std::wstring_view c_defaultElevationExpression = L"0";

bool HasZ(const Table& features);

}  // namespace FeatureLayerUtil

namespace LayerUtil {

inline void SetSceneLayerType(Layer& layer, SceneLayerType type) { layer.Definition().scene_layer_type = type; }

}  // namespace LayerUtil
}  // namespace kovu::carto
