#pragma once

#include <string>

#include "platform/geoprocessing/tool.h"
#include "platform/network/network_dataset.h"
#include "travexor/layer/analysis_map_layer.h"

// From a solver that has its settings to a layer of the map.
namespace kovu {

/// What is wrong with a text that was given for a network and names none: it may only be the address of a portal.
GPMessage CheckServiceAddress(const gp::Parameter& source);

/// Of a path, a network dataset layer or an analysis layer. Anything else ends the tool.
Ref<NetworkDataset> OpenNetworkForNewLayer(const gp::Parameter& source, gp::Environment& environment);

struct NewLayer {
  IRZSolver& solver;
  /// A context of that solver, after which the layer's own is laid out.
  IRZContext& pattern;
  NetworkDataset& network;
  std::wstring name;
  /// Applied if the network has a mode of this name.
  std::wstring travel_mode;
};

/// Creates the layer's classes, all or none. Only then does it take the place of a layer of the same name, whose data
/// stays.
Ref<AnalysisMapLayer> AddNewLayer(const NewLayer& request, gp::Execution& run);

}  // namespace kovu
