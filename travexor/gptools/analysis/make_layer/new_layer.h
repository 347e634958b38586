#pragma once

#include <string>

#include "platform/geoprocessing/tool.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_description.h"
#include "travexor/interfaces/enums/solver_settings.h"
#include "travexor/layer/analysis_map_layer.h"

// From a solver that has its settings to a layer of the map.
namespace kovu {

/// What a tool that makes layers of one kind knows of the routing service that a portal's address names.
class ServiceNetworkSource {
 public:
  SolverKind kind = SolverKind::kRoute;
  /// The network behind the service, or null when it could not be described.
  Ref<NetworkDescription> network;
  /// False when the portal has no helper service for the kind.
  bool offers_kind = true;
  /// Whether the portal's routing services, as it lists them, solve the kind.
  bool lists_kind = false;
  /// Why it could not be; empty while nothing went wrong.
  std::wstring problem;

  /// Describes the service of the portal that solves `kind`. The address and the description are kept, and a later
  /// call with the same address (in any letters) gives the same.
  Ref<NetworkDescription> Describe(std::wstring_view portal, SolverKind solver);
  void Forget();

 private:
  std::wstring portal_;
};

/// Whether the portal has the helper service that solves `kind`. Throws as asking the portal does.
bool HasHelperServiceFor(std::wstring_view portal, SolverKind kind);
/// The same, and the helper service answers for the task that solves `kind`.
bool HasServiceTaskFor(std::wstring_view portal, SolverKind kind);

/// What is wrong with a text that was given for a network: it may only be the address of a portal whose routing
/// services solve the tool's kind of analysis. Once the service is described, a warning that the layer's inputs will go
/// to it.
GPMessage CheckServiceAddress(const gp::Parameter& source, const ServiceNetworkSource& service);

/// Of a path, a network dataset layer or an analysis layer. Anything else ends the tool.
Ref<NetworkDataset> OpenNetworkForNewLayer(const gp::Parameter& source, gp::Environment& environment);

struct NewLayer {
  IRZSolver& solver;
  /// A context of that solver, after which the layer's own is laid out.
  IRZContext& pattern;
  NetworkDescription& network;
  /// Null when the network is that of a routing service, which solves the layer.
  NetworkDataset* dataset;
  std::wstring name;
};

/// Creates the layer's classes, all or none. Only then does it take the place of a layer of the same name, whose data
/// stays.
Ref<AnalysisMapLayer> AddNewLayer(const NewLayer& request, gp::Execution& run);

}  // namespace kovu
