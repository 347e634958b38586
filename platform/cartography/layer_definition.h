#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cartography/data_connection.h"
#include "platform/cartography/label_class.h"
#include "platform/cartography/renderer.h"
#include "platform/com/guid.h"
#include "platform/framework/json.h"

namespace kovu::carto {

/// The platform's own kinds of layer.
inline constexpr Guid CLSID_FeatureLayer{"{E663A651-8AAD-11D0-BEC7-00805F7C4268}"};
inline constexpr Guid CLSID_StandaloneTable{"{EE7C5047-E3DB-11D3-A096-00C04F6BC626}"};
inline constexpr Guid CLSID_GroupLayer{"{6D1F4B60-8C0E-4A57-9B63-2E7A90C5D311}"};
inline constexpr Guid CLSID_NetworkDatasetLayer{"{6D1F4B61-8C0E-4A57-9B63-2E7A90C5D311}"};

/// Where a layer goes in a scene.
enum class SceneLayerType : int32_t { kThreeDimensional = 0, kDraped = 1 };

/// The surface that shapes without Z lie on in a scene.
struct LayerElevation {
  std::wstring surface;

  bool operator==(const LayerElevation&) const = default;
};

struct LayerDefinition;

/// A layer and whoever made it share its definition, so a change to it is a change to the layer and is saved.
using DefinitionPtr = std::shared_ptr<LayerDefinition>;

/// All that is saved of a layer or a table of any kind. Each kind uses the members that apply to it.
struct LayerDefinition {
  /// The class of the layer object; see Layer.
  Guid layer_class;
  /// Given by a Repository.
  std::wstring uri;
  std::wstring name;
  std::wstring description;
  bool visible = true;
  /// Percent.
  double transparency = 0;
  ScaleRange scale_range;
  DataConnection data;

  // Feature layers and tables.
  /// A where clause: only the rows that pass it belong to the layer.
  std::wstring definition_query;
  /// The selected object IDs, ascending. With none there is no selection, and tools use all rows.
  std::vector<int64_t> selection;

  // Feature layers.
  Renderer renderer;
  std::vector<LabelClass> label_classes;
  bool labels_visible = false;
  std::optional<LayerElevation> elevation;
  std::wstring elevation_expression;
  SceneLayerType scene_layer_type = SceneLayerType::kDraped;

  // Composite layers. The first member is drawn on top.
  std::vector<DefinitionPtr> layers;
  std::vector<DefinitionPtr> tables;

  // For the kinds that a module supplies.
  /// Further data, by role. Paths belong here rather than in `properties`, so that they move with the project.
  std::map<std::wstring, DataConnection> connections;
  Json properties;
};

DefinitionPtr MakeDefinition(const Guid& layer_class, std::wstring name, DataConnection data = {});

}  // namespace kovu::carto
