/*
 * Creates an analysis layer in a scratch workspace, adds it to the map, and finds out what a
 * portal's routing services offer a solver. ServiceNetworkSource holds the result of its last
 * lookup, which CheckServiceAddress turns into an error, a warning or an empty message.
 * AddNewLayer makes the checks that need no data first, creates the layer in an edit that is
 * committed only if none of its sublayers would be hidden, and then deletes the data of a layer it
 * replaces. A null dataset in the request stands for a layer that solves on a service.
 */
#include "travexor/gptools/analysis/make_layer/new_layer.h"

#include "platform/geoprocessing/gp_server.h"
#include "platform/http/http_client.h"
#include "travexor/gptools/framework/delete_layer_data.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/framework/tool_inputs.h"
#include "travexor/gptools/helpers/network_checks.h"
#include "travexor/gptools/helpers/routing_services.h"
#include "travexor/gptools/helpers/service_connection.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/gptools/helpers/service_tasks.h"
#include "travexor/gptools/helpers/solve_messages.h"
#include "travexor/gptools/helpers/tool_steps.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/layer_factory.h"
#include "travexor/layer/scratch_workspace.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

// Makes a second context in the workspace after the pattern of the tool's own. It needs its own
// binding to the dataset, since AddNewLayer binds only the pattern. The caller holds the edit in
// which the data is written.
Ref<AnalysisMapLayer> CreateLayer(const NewLayer& request, Workspace& workspace, carto::Map& map) {
  const Ref<IRZContext> context = CreateSolverContext(request.solver, workspace, request.pattern, request.name);
  if (request.dataset) Check(Require<IRZContextEdit>(context)->Bind(request.dataset, nullptr));
  // A layer on a routing service keeps the service's description in place of a connection to a dataset.
  const carto::DataConnection network =
      request.dataset ? carto::GetDataConnectionFromDataset(*request.dataset) : carto::DataConnection();
  return CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, request.name, network, map), *context, map);
}

}  // namespace

Ref<NetworkDescription> ServiceNetworkSource::Describe(std::wstring_view portal, SolverKind solver) {
  // Only a lookup that found a network is reused. After a failure the network is null, so the next
  // call asks the portal again. Another solver kind also asks again, because it has its own
  // service.
  if (network && solver == kind && EqualsNoCase(portal, portal_)) return network;
  // Has to come before the new address is stored, since it clears that too.
  Forget();
  kind = solver;
  portal_ = portal;
  const std::wstring_view helper = GetAsyncHelperServiceName(kind);
  const std::wstring_view task = RoutingServiceKindOf(kind).AnyTask();
  try {
    // If this call throws, offers_kind keeps the true that Forget gave it, so CheckServiceAddress
    // reports the failure's text instead of saying that the portal lacks the service.
    offers_kind = HasHelperServiceFor(portal, kind);
    if (offers_kind) network = GetServiceNetworkDataElement(portal, helper, task);
    // Asked only once a description was obtained. If this call throws, the network already found
    // is kept and lists_kind stays false.
    lists_kind = network && HasRoutingServiceForSolver(kind, portal);
  } catch (const HrException& failure) {
    problem = failure.GetErrorDescription();
  }
  return network;
}

// Looks up the address only; HasServiceTaskFor goes further and calls the task.
bool HasHelperServiceFor(std::wstring_view portal, SolverKind kind) {
  const std::wstring_view helper = GetAsyncHelperServiceName(kind);
  return !helper.empty() && GetRoutingServiceGPServerUrl(portal, helper).has_value();
}

// True only if the task answers. The request asks for the task's description as JSON and does not
// start an analysis.
bool HasServiceTaskFor(std::wstring_view portal, SolverKind kind) {
  const std::wstring_view helper = GetAsyncHelperServiceName(kind);
  const std::wstring_view task = RoutingServiceKindOf(kind).AnyTask();
  if (helper.empty() || task.empty()) return false;
  const std::optional<std::wstring> url = GetRoutingServiceGPServerUrl(portal, helper, task);
  if (!url) return false;
  try {
    gp::CallService(SignInFor(portal), "POST", *url, http::FormBody({{"f", "json"}}));
  } catch (const HrException&) {
    // A failed connection or sign-in counts as no task, so false does not prove that the portal
    // lacks it.
    return false;
  }
  return true;
}

// Sets offers_kind to true so that a lookup that has not been answered is not taken for a missing
// service. The kind is left alone, because Describe sets it next.
void ServiceNetworkSource::Forget() {
  network.reset();
  offers_kind = true;
  lists_kind = false;
  problem.clear();
  portal_.clear();
}

// Reads what the last Describe found, so that has to have run for this address. The tests go from
// the address to the sign-in to the service, and the first that fails gives the message.
GPMessage CheckServiceAddress(const gp::Parameter& source, const ServiceNetworkSource& service) {
  if (!IsUrlValue(source)) return gp::Error(msg::kDataMissing, source.DisplayName(), source.Text());
  const std::wstring portal = source.Text();
  if (!IsSignedInToPortal(portal)) return gp::Error(msg::kNotSignedIn, ShownAddress(portal));
  if (!service.offers_kind) {
    // An analysis that has no name in that message is told which service the portal lacks.
    const std::wstring analysis = GetSolverKindMessage(service.kind);
    if (analysis.empty()) {
      return gp::Error(msg::kServiceUnavailable,
                       Format(L"The portal has no service \"{}\".", GetAsyncHelperServiceName(service.kind)));
    }
    return gp::Error(msg::kNoRoutingService, portal, analysis);
  }
  // The service is offered but could not be described, so the stored text of the failure is shown.
  if (!service.network) return gp::Error(msg::kServiceUnavailable, service.problem);
  if (service.lists_kind) return gp::Warning(msg::kSolvesOnPortalService, portal);
  if (service.network->IsService())
    return gp::Warning(msg::kSolvesOnDataSourceService, RoutingServiceSource::Of(*service.network).service_url);
  return {};
}

Ref<NetworkDataset> OpenNetworkForNewLayer(const gp::Parameter& source, gp::Environment& environment) {
  // Text in place of a data element is a network that could not be found, so it is reported as
  // missing data.
  if (Is<gp::ScalarValue>(source.value)) {
    throw gp::ToolError(gp::Error(msg::kDataMissing, source.DisplayName(), source.Text()));
  }
  return OpenNetworkDataSourceFromPath(*source.value, environment);
}

Ref<AnalysisMapLayer> AddNewLayer(const NewLayer& request, gp::Execution& run) {
  // The binding and the build hash exist only for a dataset. They are set on the validated solver
  // and context before CreateLayer copies from them.
  if (request.dataset) {
    const auto build_hash = static_cast<int32_t>(request.dataset->BuildHash());
    Check(Require<IRZSolverDefinition>(&request.solver)->put_NetworkBuildHash(build_hash));
    Check(Require<IRZContextEdit>(&request.pattern)->Bind(request.dataset, &run.messages));
  }

  carto::Map& map = run.environment.GetMap();
  // An existing layer of that name is an error unless outputs may be overwritten. This comes
  // before the workspace is touched, so a refusal leaves nothing to undo.
  if (map.Contains(request.name) && !run.environment.overwrite_outputs) {
    throw gp::ToolError(msg::kOutputExists, request.name);
  }
  RequireNoSublayerNamed(map, request.name);
  // The service keeps the attributes' values; only a dataset's become fields here.
  if (request.dataset && ReportAttributeNamesWithInvalidCharacters(request.network.schema(), run.messages)) {
    throw HrException(E_FAIL);
  }
  Ref<Workspace> workspace;
  RunStep(gp::Error(msg::kNoScratchWorkspace),
          [&] { workspace = GetScratchWorkspace(run.environment, &run.messages); });

  Ref<AnalysisMapLayer> layer;
  std::wstring hiding;
  RunStep(gp::Error(msg::kCannotCreateLayerData), [&] {
    // Leaving the block without Commit, by an exception or by a hidden sublayer, gives up the rows
    // and classes made in it.
    EditScope edit(workspace);
    layer = CreateLayer(request, *workspace, map);
    // Its sublayers are known once it is made; a layer named as one of them leaves no data of it behind.
    hiding = LayerHidingASublayerOf(map, *layer);
    if (hiding.empty()) edit.Commit();
  });
  // Raised outside the step so that this text is shown, and not the step's general one about
  // creating data.
  if (!hiding.empty()) {
    throw gp::ToolError({Severity::kError, 0,
                         Format(L"\"{}\" is the name of a layer, which would hide that sublayer of the new layer. "
                                L"Give the layer another name.",
                                hiding)},
                        E_INVALIDARG);
  }
  // Runs only after the new data is committed, so an earlier failure leaves the old layer whole.
  // It goes by the name, which the new layer shares, and therefore comes before Add.
  DeleteReplacedLayerData(map, request.name, run.messages);
  map.Add(*layer);
  const std::wstring used =
      request.dataset ? request.dataset->CatalogPath() : RoutingServiceSource::Of(request.network).service_url;
  run.messages.Add(gp::Info(msg::kLayerUsesNetwork, used));
  // Settings of the travel mode that the service's description left out are passed on as warnings;
  // a dataset has none.
  if (const auto service = As<ServiceNetworkDescription>(&request.network)) {
    for (const GPMessage& warning : service->left_out_settings) run.messages.Add(warning);
  }
  return layer;
}

}  // namespace kovu
