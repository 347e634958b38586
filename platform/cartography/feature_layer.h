#pragma once

#include <string_view>

#include "platform/cartography/table_view.h"

namespace kovu::carto {

/// A feature class in a map, drawn by the renderer and the label classes of its definition; in grey without a renderer.
class FeatureLayer final : public TableView {
 public:
  static constexpr ClassInfo kClass{CLSID_FeatureLayer, L"FeatureLayer"};

  FeatureLayer() : TableView(CLSID_FeatureLayer) {}

 private:
  void DrawContent(Display& display) override;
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
