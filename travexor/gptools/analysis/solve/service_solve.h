#pragma once

#include <functional>
#include <vector>

#include "platform/geoprocessing/tool.h"
#include "travexor/context/row_loader.h"
#include "travexor/gptools/analysis/solve/service_results.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/layer/analysis_map_layer.h"

// Solving an analysis layer whose network is a routing service: its task runs there as a job, and the job's outputs
// come back into the layer's classes.

namespace kovu {

class TaskRequest;

/// The parts of a service solve that talk to the service, each replaceable so that a test can script the service.
struct ServiceSolveSteps {
  std::function<RoutingServiceConnection(SolverKind, const RoutingServiceSource&, TrackCancel*)> connect;
  /// The task's description with its "parameters".
  std::function<Json(const RoutingServiceConnection&, std::wstring_view task)> describe_task;
  /// Sets what the caller adds to a request once the layer's settings are in it; may be empty.
  std::function<void(TaskRequest&)> finish_request;
  std::function<HRESULT(ServiceConnectionContext&, const std::vector<gp::JobInput>&, Messages*)> run_job;
  /// Hands a fleet job the server and task that the caller holds already; may be empty, and the fleet's job then
  /// signs in with the settings.
  std::function<void(ServiceConnectionContext&)> open_fleet_job;
  /// Copies one output into the layer; the new IDs of the routes' rows go into `route_ids`.
  std::function<HRESULT(AnalysisMapLayer&, const Json& output, const ServiceClassCopy&, ObjectIdMap& route_ids,
                        Messages&)>
      copy_class;
  /// Copies the routes' directions after their rows: from the job's record sets, or from the route data that an older
  /// service returns. Says in `messages` which part failed.
  std::function<HRESULT(AnalysisMapLayer&, ServiceConnectionContext&, const ObjectIdMap& route_ids, double rest_version,
                        Messages&)>
      copy_directions;

  /// Those that speak to a real service.
  static ServiceSolveSteps Standard();
};

/// Solves the layer on its service. Returns S_OK once the outputs are in the layer; E_ABORT when the user cancelled;
/// the failure of the connection, the request, the job or the copy otherwise, each with a message that says which.
HRESULT SolveOnService(AnalysisMapLayer& layer, gp::Execution& run, IRZDirectionsEngine* directions_engine,
                       const ServiceSolveSteps& steps = ServiceSolveSteps::Standard());

}  // namespace kovu
