#pragma once

#include <filesystem>
#include <string>

#include "platform/framework/gp_messages.h"
#include "platform/geometry/spatial_reference.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/layer/analysis_map_layer.h"

// Shareable route data of an analysis layer: its solved routes, stops, barriers and directions in one ZIP archive.

namespace kovu {

/// The layer has no routes to share, or a fleet's routes lie with a routing service.
inline constexpr HRESULT kNoRoutesToExport = MakeHResult(0x80045005);
/// Directions were asked for, but the layer's solver does not write them.
inline constexpr HRESULT kDirectionsNotEnabled = MakeHResult(0x80045126);

struct RouteDataExport {
  std::filesystem::path archive;
  /// Otherwise an archive that exists already is an error (tool message 258), and nothing is written.
  bool overwrite = false;
  /// The JSON text of the solve's travel mode; empty for the one that the solver has applied.
  std::wstring travel_mode;
  /// Null for the network's coordinate system.
  Ref<SpatialReference> output_reference;
  /// Whether the layer's direction points and lines go with the routes.
  bool directions = false;
  /// Makes the direction classes, which are written empty when the directions do not go.
  Ref<IRZDirectionsEngine> engine;
};

/// Writes the archive. Route data that the layer's route class keeps from a routing service is written as it is.
/// Throws E_INVALIDARG for a layer without a solver or route class, E_UNEXPECTED without a network,
/// kDirectionsNotEnabled, and kNoRoutesToExport for a route or closest-facility layer without routes and a fleet on a
/// routing service.
void ExportLayerRouteData(AnalysisMapLayer& layer, const RouteDataExport& request, Messages& messages);

}  // namespace kovu
