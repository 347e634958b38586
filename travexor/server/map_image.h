#pragma once

#include <string_view>

#include "platform/cartography/map_export.h"

// The picture that a solve answers with when the request asks for a map: the service's map with the solved layer in
// it.

namespace kovu {

struct IRZLayer;
struct IRZServerHost;
struct IRZServerSolverParams;

namespace carto {
class Layer;
class MapServer;
}  // namespace carto

/// A PNG of 100 by 100 pixels at 150 dots per inch, returned as data.
Ref<carto::ImageDescription> CreateDefaultImageDescription();
/// The map server's description of the service's map, without keeping its layers to their scale ranges; null when
/// there is no map server.
Ref<carto::MapDescription> GetDefaultMapDescription(carto::MapServer* server);

/// What a picture of a solved layer is drawn from.
struct MapImageSource {
  /// The published layer, with the solved context attached, and its name.
  IRZLayer& layer;
  std::wstring_view name;
  /// The layer of the same name in the map that the map server draws; it shows the solved context while it is
  /// drawn. Null when the map has none.
  carto::Layer* map_layer = nullptr;
  /// Null when the host has none.
  carto::MapServer* server = nullptr;
  IRZServerHost* host = nullptr;
};

/// The picture that the request's map and image descriptions ask for, or the defaults where it has none. Without a map
/// area it shows the layer's area of interest and a tenth more. Throws HrException: kNoMapDescription,
/// kEmptyMapExtent, kNoMapServer, or the map server's refusal.
Ref<carto::MapImage> ExportMapImage(const MapImageSource& source, IRZServerSolverParams& parameters);

}  // namespace kovu
