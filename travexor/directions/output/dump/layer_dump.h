#pragma once

#include <filesystem>

#include "platform/cartography/composite_layer.h"
#include "platform/store/workspace.h"
#include "travexor/directions/output/dump/dump_input.h"

namespace kovu::DirectionsX {

/// The routes of a run as a group layer each, with layers for their junctions, edges and side streets.
class LayerDump {
 public:
  explicit LayerDump(const DirectionsDumpInput& input);

  void DumpRouteFeatureClasses(directions_route& route);
  /// The features exist only in memory, so the file is a layer package, which takes them along.
  void SaveDumpLayerFile(const std::filesystem::path& path);

 private:
  const DirectionsDumpInput& input_;
  Ref<Workspace> workspace_;
  Ref<carto::GroupLayer> root_;
};

}  // namespace kovu::DirectionsX
