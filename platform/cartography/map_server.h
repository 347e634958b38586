#pragma once

#include <span>
#include <string>

#include "platform/cartography/map.h"
#include "platform/cartography/map_export.h"

namespace kovu::carto {

/// The map service of one map: it draws pictures of the map's layers for clients, as a map description and an image
/// description ask. One thread at a time, as the map.
class MapServer final : public Object {
 public:
  /// `name` is the map's name in the service.
  MapServer(Map& map, std::wstring name) : map_(&map), name_(std::move(name)) {}

  /// Names the map, leaves the map area open and keeps the layers to their scale ranges.
  Ref<MapDescription> DefaultMapDescription() const;
  /// A layer that is drawn in the place of the map's layer of a name.
  struct StandIn {
    std::wstring_view name;
    Layer& layer;
  };

  /// Draws the map's layers, the first on top, over the map area. Throws E_INVALIDARG, saying why, for a description
  /// without a map area and for a picture of a size, an encoding or a return type that cannot be made.
  Ref<MapImage> ExportMapImage(const MapDescription& map, const ImageDescription& image,
                               std::span<const StandIn> stand_ins = {}) const;

 private:
  Ref<Map> map_;
  std::wstring name_;
};

}  // namespace kovu::carto
