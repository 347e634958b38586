/*
 * Keeps a layer's two directions classes in step with its latest solve. RewriteDirectionsClasses
 * empties them, decides whether there are routes to describe, and lets
 * PrepareDirectionsFeatureClasses attach or create the classes before the engine writes into them.
 * All of this happens in one edit scope on the layer's workspace, committed at the end.
 */
#include "travexor/gptools/analysis/solve/directions_classes.h"

#include "platform/com/class_registry.h"
#include "platform/network/network_description.h"
#include "platform/store/edit_scope.h"
#include "travexor/gptools/helpers/tool_steps.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/vrp_result.h"

namespace kovu {

void EmptyDirectionsClasses(AnalysisMapLayer& layer) {
  for (const Ref<Table>& table : {layer.DirectionPoints(), layer.DirectionLines()}) {
    if (table) table->DeleteAllRows();
  }
}

void PrepareDirectionsFeatureClasses(AnalysisMapLayer& layer, IRZDirectionsEngine& engine,
                                     IRZDirectionsOutput& output) {
  const Ref<Table> points = layer.DirectionPoints();
  const Ref<Table> lines = layer.DirectionLines();
  if (points && lines) {
    Check(output.putref_DirectionPointsClass(points));
    Check(output.putref_DirectionLinesClass(lines));
    return;
  }
  const DirectionsTableNames names = layer.GetDirectionsTableNames();
  // Having just one class is refused, because the engine call below creates both; the message
  // names the missing one.
  if (points || lines) {
    throw HrException(E_FAIL, Format(L"The layer has lost its class \"{}\".", points ? names.lines : names.points));
  }
  EditScope both(&layer.GetWorkspace());
  Check(engine.CreateDirectionFeatureOutputs(names.feature_dataset, names.points, names.lines, &layer.Context(),
                                             &output));
  both.Commit();
}

std::vector<GPMessage> RewriteDirectionsClasses(AnalysisMapLayer& layer, IRZDirectionsEngine& engine,
                                                gp::Execution& run) {
  IRZContext& context = layer.Context();
  const auto settings = As<IRZSolverDirectionsDefinition>(Get(context, &IRZContext::get_Solver));
  // A solver without directions settings leaves before the edit scope opens, so the classes keep
  // their rows.
  if (!settings) return {};
  EditScope edit(&layer.GetWorkspace());
  EmptyDirectionsClasses(layer);
  const Ref<IRZResult> result = Get(context, &IRZContext::get_Result);
  const auto fleet = As<IRZVRPResult>(result);
  // A fleet result counts as having routes only while it still holds its internal route context;
  // other results count as soon as they exist.
  const bool has_paths = result && !(fleet && !Get(fleet, &IRZVRPResult::get_InternalRouteContext));
  const Ref<NetworkDescription> network = layer.GetNetworkElement();
  // What the engine says is the caller's to tell, which may describe the same routes again.
  const Ref<Messages> said = Make<Messages>();
  if (has_paths && network && network->directions &&
      Get(settings, &IRZSolverDirectionsDefinition::get_DirectionsEnabled)) {
    const HRESULT code = Guard([&] {
      const auto output = Create<IRZDirectionsOutput>(CLSID_RZDirectionsOutput);
      PrepareDirectionsFeatureClasses(layer, engine, *output);
      Check(engine.GenerateContextDirections(nullptr, &context, &run.track_cancel, output, said));
    });
    // Cancelling must not end up as a warning: it is thrown on and leaves before Commit.
    if (code == E_ABORT) throw HrException(E_ABORT);
    if (Failed(code)) run.messages.Add(WithReason(gp::Warning(gp::msg::kDirectionsFailed), code));
  }
  // Reached after a failed description too, so the emptying is committed even when no new
  // directions were written.
  edit.Commit();
  return said->All();
}

}  // namespace kovu
