#include "travexor/gptools/analysis/make_layer/new_layer.h"

#include "travexor/gptools/analysis/delete_layer/delete_layer_data.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/framework/tool_inputs.h"
#include "travexor/gptools/helpers/network_checks.h"
#include "travexor/gptools/helpers/routing_services.h"
#include "travexor/gptools/helpers/tool_steps.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/layer_factory.h"
#include "travexor/layer/scratch_workspace.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

Ref<AnalysisMapLayer> CreateLayer(const NewLayer& request, Workspace& workspace, carto::Map& map) {
  const Ref<IRZContext> context = CreateSolverContext(request.solver, workspace, request.pattern, request.name);
  Check(Require<IRZContextEdit>(context)->Bind(&request.network, nullptr));
  if (const TravelModeSettings* mode = request.network.schema().FindTravelMode(request.travel_mode)) {
    Check(Require<IRZSolverTravelModeDefinition>(&request.solver)->ApplyTravelMode(context, Make<TravelMode>(*mode)));
  }
  const carto::DataConnection network = carto::GetDataConnectionFromDataset(request.network);
  return CreateAnalysisMapLayer(CreateAnalysisLayerDefinition(*context, request.name, network, map), *context, map);
}

/// A layer that the new one replaces takes its rows with it, unless another layer shows them too. Rows that cannot be
/// deleted only take up room, so that is no failure.
void DeleteReplacedLayerData(carto::Map& map, std::wstring_view name, Messages& messages) {
  const auto replaced = As<AnalysisMapLayer>(map.FindLayer(name));
  if (!replaced) return;
  const std::wstring data = GetLayerDataKey(*replaced);
  for (const std::wstring& other : map.LayerNames()) {
    const auto shown = other == replaced->Name() ? nullptr : As<AnalysisMapLayer>(map.FindLayer(other));
    if (shown && GetLayerDataKey(*shown) == data) return;
  }
  try {
    DeleteLayerData(*replaced, map, messages);
  } catch (const HrException& failure) {
    messages.Add(
        Severity::kWarning, 0,
        Format(L"The rows of the replaced layer \"{}\" stay in its database. {}", name, failure.GetErrorDescription()));
  }
}

}  // namespace

GPMessage CheckServiceAddress(const gp::Parameter& source) {
  if (!IsUrlValue(source)) return gp::Error(msg::kDataMissing, source.DisplayName(), source.Text());
  if (!IsSignedInToPortal(source.Text())) return gp::Error(msg::kNotSignedIn, source.Text());
  NotAvailable(L"routing services");
}

Ref<NetworkDataset> OpenNetworkForNewLayer(const gp::Parameter& source, gp::Environment& environment) {
  if (Is<gp::ScalarValue>(source.value)) throw gp::ToolError(CheckServiceAddress(source));
  return OpenNetworkDataSourceFromPath(*source.value, environment);
}

Ref<AnalysisMapLayer> AddNewLayer(const NewLayer& request, gp::Execution& run) {
  const auto build_hash = static_cast<int32_t>(request.network.BuildHash());
  Check(Require<IRZSolverDefinition>(&request.solver)->put_NetworkBuildHash(build_hash));
  Check(Require<IRZContextEdit>(&request.pattern)->Bind(&request.network, &run.messages));

  carto::Map& map = run.environment.GetMap();
  if (map.Contains(request.name) && !run.environment.overwrite_outputs) {
    throw gp::ToolError(msg::kOutputExists, request.name);
  }
  if (ReportAttributeNamesWithInvalidCharacters(request.network.schema(), run.messages)) throw HrException(E_FAIL);
  Ref<Workspace> workspace;
  RunStep(gp::Error(msg::kNoScratchWorkspace),
          [&] { workspace = GetScratchWorkspace(run.environment, &run.messages); });

  Ref<AnalysisMapLayer> layer;
  RunStep(gp::Error(msg::kCannotCreateLayerData), [&] {
    EditScope edit(workspace);
    layer = CreateLayer(request, *workspace, map);
    edit.Commit();
  });
  DeleteReplacedLayerData(map, request.name, run.messages);
  map.Add(*layer);
  run.messages.Add(gp::Info(msg::kLayerUsesNetwork, request.network.CatalogPath()));
  return layer;
}

}  // namespace kovu
