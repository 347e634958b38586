/*
 * Solves a layer's network analysis on a routing service and brings the results back into the
 * layer. ServiceSolve::Run connects, builds the request, runs the job, copies the results and then
 * the directions, stopping at the first step that fails. The outside work goes through the
 * functions of ServiceSolveSteps, for which Standard supplies the usual set. The job context
 * carries the server and outputs from the run to the copies, and the ObjectIDs noted while routes
 * are copied are what the directions copy needs. Fleet kinds branch off at the start to a solve of
 * their own.
 */
#include "travexor/gptools/analysis/solve/service_solve.h"

#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/geoprocessing/tool_messages.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/analysis/solve/directions_classes.h"
#include "travexor/gptools/analysis/solve/service_request.h"
#include "travexor/gptools/analysis/solve/vrp_service_solve.h"
#include "travexor/gptools/helpers/messages.h"
#include "travexor/gptools/helpers/service_directions.h"
#include "travexor/gptools/helpers/service_job.h"
#include "travexor/gptools/helpers/service_results.h"
#include "travexor/gptools/helpers/service_route_data.h"
#include "travexor/gptools/helpers/service_tasks.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver.h"
#include "travexor/schema/messages.h"
#include "travexor/solvers/framework/definition/travel_modes.h"

namespace kovu {
namespace {

/// The code as a signed number and the error's description, as the messages of a service solve show a failure.
GPMessage FailureMessage(int32_t number, const HrException& error) {
  // The number is the signed form of the HRESULT: E_UNEXPECTED, 0x8000FFFF, shows as -2147418113.
  // An error without a description gets a fixed text, so the message is not left blank.
  std::wstring description = error.GetErrorDescription();
  if (description.empty()) description = std::wstring(Message::NoSource.text);
  return gp::Error(number, std::to_wstring(error.Code()), description);
}

// A run without a progressor simply shows nothing.
void Show(TrackCancel& cancel, std::wstring_view text) {
  if (const Ref<StepProgressor> progressor = cancel.Progressor()) progressor->SetMessage(text);
}

// Reads the attribute names and units that the copy plans need to name and convert fields. It
// relies on Run having refused a layer without a network.
ServiceResultUnits ResultUnits(AnalysisMapLayer& layer, const ServiceRequest& request) {
  const Ref<NetworkDescription> network = layer.GetNetworkElement();
  const MatchedTravelMode mode = GetDataSourceTravelMode(layer.Context(), false);
  // Without a travel mode there are no attribute names, and so no class fields to which the costs
  // could go.
  if (!mode.mode) throw HrException(E_UNEXPECTED, L"The layer has no travel mode.");
  const TravelModeAttributeUnits names = ReadTravelModeAttributeUnits(*mode.mode, *network);
  ServiceResultUnits units{.impedance = names.impedance,
                           .time = names.time,
                           .distance = names.distance,
                           .impedance_units = names.impedance_units,
                           .time_units = names.time_units,
                           .distance_units = names.distance_units};
  if (request.task_accumulates) {
    // The list is created even when no names were sent, because its presence alone says that the
    // task takes accumulated attributes.
    units.accumulated.emplace();
    for (const std::wstring& name : request.accumulate_attribute_names) {
      const NetworkAttribute* attribute = network->FindAttribute(name);
      // The units come from the network, so a name that it lacks cannot be converted and ends the
      // copy of the results.
      if (!attribute) throw HrException(E_UNEXPECTED, Format(L"The network has no attribute \"{}\".", name));
      units.accumulated->emplace_back(name, attribute->units);
    }
  }
  return units;
}

// True only when the kind can have directions, the solver offers the directions interface and
// directions are switched on there. Run and CopyDirections both ask this, so that the check before
// the job agrees with the copy after it.
bool WritesDirections(SolverKind kind, IRZSolver& solver) {
  if (!RoutingServiceKindOf(kind).WritesDirections()) return false;
  const auto directions = As<IRZSolverDirectionsDefinition>(&solver);
  return directions && Get(directions, &IRZSolverDirectionsDefinition::get_DirectionsEnabled);
}

/// The standard copy of one output, through the copier of service rows.
HRESULT CopyServiceOutput(AnalysisMapLayer& layer, const Json& output, const ServiceClassCopy& copy,
                          ObjectIdMap& route_ids, Messages& messages) {
  // Exceptions become a returned HRESULT here, which is what lets CopyServiceResultsToClasses pass
  // over the failure of an unchecked copy.
  return Guard([&] {
    // A null output is passed on as a null table instead of being parsed as a record set.
    const Ref<Table> source = output.IsNull() ? nullptr : gp::RecordSetFromJson(output);
    ServiceFieldMap renames;
    for (const auto& [from, to] : copy.renames) renames.emplace(from, to);
    ServiceUnitConversions conversions;
    for (const auto& [field, units] : copy.conversions)
      conversions.emplace(field, UnitConversion{units.first, units.second});
    // The field map and conversions are handed over as pointers to locals, which live until this
    // call returns. The ObjectID map and the messages are given only to copies that ask for them;
    // the others get null.
    CopyServiceRecordSetToClass(source.get(), layer,
                                {.class_name = copy.class_name,
                                 .field_map = &renames,
                                 .key_field = copy.key_field,
                                 .ids = copy.keeps_object_ids ? &route_ids : nullptr,
                                 .conversions = &conversions,
                                 .messages = copy.reports_to_messages ? &messages : nullptr});
  });
}

/// Services of 10.9 and later return the directions as record sets; older ones in a route data file.
constexpr double kDirectionsAsRecordSets = 10.9;

/// Runs `work`; when it fails, `warning` goes to the messages and the failure is passed on.
template <class Work>
void WarnOnFailure(Messages& messages, std::wstring_view warning, Work&& work) {
  // The rethrow keeps the original error code for the caller. Only HrException is caught, so other
  // exceptions pass without the warning.
  try {
    work();
  } catch (const HrException&) {
    messages.AddWarning(warning);
    throw;
  }
}

/// The standard copy of the directions of a route or closest-facility job.
HRESULT CopyServiceDirections(AnalysisMapLayer& layer, ServiceConnectionContext& job, const ObjectIdMap& route_ids,
                              double rest_version, Messages& messages) {
  return Guard([&] {
    // The version picks the form of the outputs: 10.9 itself already takes the record set branch,
    // while 10.8 downloads a file.
    if (rest_version >= kDirectionsAsRecordSets) {
      // No file is saved on this branch, so route data from an earlier solve is cleared lest it be
      // taken for this one's.
      ClearSavedRouteData(layer.Kind(), layer.Context());
      CopyDirectionResultFromRecordSets(job.job_results, layer, route_ids);
      return;
    }
    // Declared outside the two steps because the first fills it and the second reads its archive.
    // They are separate so that the warning tells a failed download from a failed copy.
    std::unique_ptr<DownloadedRouteData> downloaded;
    WarnOnFailure(messages, L"Failed to DownloadAndSaveRouteData.", [&] {
      // Checked inside the step, so that a missing server also leaves the download warning.
      if (!job.server) throw HrException(E_UNEXPECTED, L"The job has no server.");
      downloaded = DownloadAndSaveRouteData(*job.server, job.job_results, layer.Kind(), layer.Context());
      // Directions were asked for: a job without its route data cannot give them.
      if (!downloaded) throw HrException(E_UNEXPECTED, L"The job returned no route data.");
    });
    WarnOnFailure(messages, L"Failed to CopyDirectionResultToLocalFeatureClasses.",
                  [&] { CopyDirectionResultToLocalFeatureClasses(downloaded->archive, layer, route_ids); });
  });
}

/// One solve on a service, step by step; each step that fails says so in the run's messages.
class ServiceSolve {
 public:
  // The layer, run and steps are kept by reference and have to last until Run returns.
  ServiceSolve(AnalysisMapLayer& layer, gp::Execution& run, IRZDirectionsEngine* engine, const ServiceSolveSteps& steps)
      : layer_(layer), run_(run), engine_(engine), steps_(steps), kind_(layer.Kind()) {}

  // Failures come out in two ways: a step returns its HRESULT, while unmet preconditions are
  // thrown and turned into an HRESULT by SolveOnService.
  HRESULT Run() {
    // What cannot come back into the layer is not sent.
    if (IsFleetKind(kind_)) return RunFleetJob();
    const Ref<IRZSolver> solver = Get(layer_.Context(), &IRZContext::get_Solver);
    // The class copier is always needed, the directions copier only when the solver will write
    // directions. Both are checked before connecting, so no job runs whose results would be lost.
    if (!steps_.copy_class || (WritesDirections(kind_, *solver) && !steps_.copy_directions))
      throw HrException(E_INVALIDARG, L"The solve on a service has no step to copy its results with.");
    Show(run_.track_cancel, Message::PreparingNetworkAnalysis);
    const Ref<NetworkDescription> network = layer_.GetNetworkElement();
    if (!network) throw HrException(E_UNEXPECTED, L"The layer has no network.");
    const RoutingServiceSource source = RoutingServiceSource::Of(*network);
    RoutingServiceConnection connection;
    // The connection is filled inside the step and used afterwards for its server, its accepted
    // fields and its REST version.
    if (HRESULT connected = Step(gp::msg::kServiceNotConnected,
                                 [&] { connection = steps_.connect(kind_, source, &run_.track_cancel); });
        Failed(connected)) {
      return connected;
    }
    const std::wstring task(GetServiceTaskName(kind_));
    ServiceRequest request;
    if (HRESULT built = BuildRequest(connection, task, request); Failed(built)) return built;

    Show(run_.track_cancel, Message::ExecutingNetworkAnalysis);
    ServiceConnectionContext job(kind_, source, nullptr, &run_.messages, &run_.track_cancel);
    // The job takes over the connected server, which the directions copy needs again when it has
    // to download route data.
    job.server = connection.server;
    job.task_name = task;
    std::vector<gp::JobInput> inputs;
    for (const auto& [name, value] : request.values.members()) inputs.push_back({name, value});
    // A failure is returned without a further message from here; the runner has been given the
    // run's messages for its own.
    if (HRESULT ran = steps_.run_job(job, inputs, &run_.messages); Failed(ran)) return ran;

    // Filled while the routes are copied and read by the directions copy, so the results have to
    // be copied first.
    ObjectIdMap route_ids;
    if (HRESULT copied = CopyResults(job, request, route_ids); Failed(copied)) return copied;

    Show(run_.track_cancel, Message::ProcessingDirections);
    if (HRESULT directions = CopyDirections(*solver, job, route_ids, connection.rest_version); Failed(directions))
      return directions;
    Show(run_.track_cancel, Message::NetworkAnalysisDone);
    return S_OK;
  }

 private:
  /// The request of the task as the service describes it, with the layer's inputs.
  HRESULT BuildRequest(const RoutingServiceConnection& connection, const std::wstring& task, ServiceRequest& request) {
    return Step(gp::msg::kServiceRequestNotBuilt, [&] {
      // The task is described inside the step too, so a failure to fetch its description is
      // reported as a request that could not be built.
      TaskRequest parameters(steps_.describe_task(connection, task), &connection.accepted_fields);
      request = BuildServiceRequest({layer_, run_.messages, connection.rest_version, engine_}, parameters);
      // An optional last change to the parameters. The request's values were taken before it, so
      // they are read again afterwards or the change would not be sent.
      if (steps_.finish_request) {
        steps_.finish_request(parameters);
        request.values = parameters.InputValues();
      }
    });
  }

  /// The job's results in the layer's classes, with the new ObjectIDs of the routes noted.
  HRESULT CopyResults(const ServiceConnectionContext& job, const ServiceRequest& request, ObjectIdMap& route_ids) {
    // The order of the job's outputs is kept, nulls included, because the copy plans find each
    // output by its position.
    std::vector<Json> outputs;
    for (const gp::JobOutput& output : job.job_results) outputs.push_back(output.value);
    const ServiceClassCopier copier = [&](const Json& output, const ServiceClassCopy& copy) {
      return steps_.copy_class(layer_, output, copy, route_ids, run_.messages);
    };
    // ResultUnits can throw, so it is called inside the guard; its failure then leaves the same
    // warning as a failed copy.
    const HRESULT copied = Guard([&] {
      Check(CopyServiceResultsToClasses(outputs, kind_, ResultUnits(layer_, request), copier, run_.messages));
    });
    if (Failed(copied)) run_.messages.AddWarning(L"Failed to CopyResultsToRZClasses.");
    return copied;
  }

  /// The directions of a kind that has them: copied when the solver describes them, else none, and no saved route
  /// data either.
  HRESULT CopyDirections(IRZSolver& solver, ServiceConnectionContext& job, const ObjectIdMap& route_ids,
                         double rest_version) {
    if (!RoutingServiceKindOf(kind_).WritesDirections()) return S_OK;
    // Done before asking whether directions are on, so that directions of an earlier solve do not
    // stay beside new routes.
    EmptyDirectionsClasses(layer_);
    if (!WritesDirections(kind_, solver)) {
      ClearSavedRouteData(kind_, layer_.Context());
      return S_OK;
    }
    // Run has already checked that this step is set when the solver writes directions.
    return steps_.copy_directions(layer_, job, route_ids, rest_version, run_.messages);
  }

  /// Vehicle routing and last mile run as a job whose record sets come back into the layer's rows.
  HRESULT RunFleetJob() {
    const Ref<NetworkDescription> network = layer_.GetNetworkElement();
    if (!network) throw HrException(E_UNEXPECTED, L"The layer has no network.");
    ServiceConnectionContext job(kind_, RoutingServiceSource::Of(*network), nullptr, &run_.messages,
                                 &run_.track_cancel);
    // Opening the job is optional; when the step is not set, the job goes on to the fleet solve as
    // constructed.
    if (steps_.open_fleet_job) {
      if (HRESULT opened = Step(gp::msg::kServiceNotConnected, [&] { steps_.open_fleet_job(job); }); Failed(opened))
        return opened;
    }
    VRPServiceSolveState state(&layer_);
    // The fleet solve uses the same job runner but does its own copying, so the class and
    // directions copiers are not needed for these kinds.
    return RunVRPServiceSolve(state, job, &run_.messages, steps_.run_job);
  }

  // Runs one step and turns an HrException into a message with the given number and a returned
  // code. Other exceptions are not caught here and leave Run.
  template <class Work>
  HRESULT Step(int32_t failure_message, Work&& work) {
    try {
      work();
      return S_OK;
    } catch (const HrException& error) {
      run_.messages.Add(FailureMessage(failure_message, error));
      return error.Code();
    }
  }

  AnalysisMapLayer& layer_;
  gp::Execution& run_;
  IRZDirectionsEngine* engine_;
  const ServiceSolveSteps& steps_;
  SolverKind kind_;
};

}  // namespace

// Leaves finish_request and open_fleet_job unset; Run treats both as optional.
ServiceSolveSteps ServiceSolveSteps::Standard() {
  return {
      .connect = [](SolverKind kind, const RoutingServiceSource& source,
                    TrackCancel* cancel) { return ConnectToRoutingService(kind, source, cancel); },
      .describe_task = [](const RoutingServiceConnection& connection,
                          std::wstring_view task) { return connection.server->TaskInfo(task); },
      .run_job = RunServiceJob,
      .copy_class = CopyServiceOutput,
      .copy_directions = CopyServiceDirections,
  };
}

// The solve object lives only for this call, so it may hold its arguments by reference. A failed
// result is thrown by Check and caught by Guard together with whatever Run throws, so both reach
// the caller as an HRESULT.
HRESULT SolveOnService(AnalysisMapLayer& layer, gp::Execution& run, IRZDirectionsEngine* directions_engine,
                       const ServiceSolveSteps& steps) {
  return Guard([&] { Check(ServiceSolve(layer, run, directions_engine, steps).Run()); });
}

}  // namespace kovu
