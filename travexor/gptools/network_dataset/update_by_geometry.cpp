/*
 * Finds the edges of existing turns anew and stores them in place, row by row. Validation refuses
 * a layer whose fields allow no turn edges, and hands the input on as the derived output, since no
 * second class is made. Execution decodes the layer again, walks the rows that its filter lets
 * through, and either stores a turn or logs why it was not resolved. All rows change inside one
 * edit scope, which is ended after the last of them.
 */
#include "travexor/gptools/network_dataset/update_by_geometry.h"

#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/decode.h"
#include "platform/network/turn_class.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/helpers/workspace_edit_scope.h"
#include "travexor/gptools/network_dataset/messages.h"
#include "travexor/gptools/network_dataset/turn_class_outputs.h"
#include "travexor/netdata/turns/turn_geometry_updater.h"
#include "travexor/netdata/turns/unresolved_turns.h"

namespace kovu {

gp::Parameters GPRZUpdateByGeometry::ParameterInfo() const {
  return {
      {.name = kTurns,
       .display_name = Message::InputTurnFeatureClass,
       .type = gp::FeatureLayerType(),
       .domain = {.geometry_types = {GeometryType::kPolyline}}},
      {kOutput, Message::OutputTurnFeatureClass, gp::FeatureLayerType(), gp::kDerived},
  };
}

void GPRZUpdateByGeometry::Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) {
  ValidateIntoMessages(parameters, environment);
  gp::Parameter& input = parameters[kTurns];
  if (input.IsEmpty() || input.HasError()) return;
  const gp::TableView turns = gp::DecodeFeatureLayer(*input.value, environment);
  if (!turns || MaximumTurnEdges(*turns.table->GetFields()) == 0) {
    input.SetError(gp::msg::kBadParameter, Message::InputTurnFeatureClass, Message::AValidTurnFeatureClass);
  }
  if (update_values && !parameters.HasError()) parameters[kOutput].CopyValue(input);
}

void GPRZUpdateByGeometry::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const gp::TableView turns = gp::DecodeFeatureLayer(*parameters[kTurns].value, run.environment);
  if (!turns) throw HrException(E_FAIL, Message::ErrorOpening(parameters[kTurns].Text()));
  const TurnGeometryUpdater updater(*turns.table);
  try {
    DetachedProgressor progress(&run.track_cancel);
    // Counted with the same filter as the loop below, so that the total and the steps agree.
    progress->Start(turns.table->RowCount(turns.filter));
    WorkspaceEditScope edit(*turns.table);
    UnresolvedTurnLog unresolved(L"UpdateByGeometry", &run.messages);
    for (Row& turn : turns.table->Update(turns.filter)) {
      ThrowIfCancelled(&run.track_cancel);
      progress->Step();
      // An empty reason means success. A turn with a reason is logged without Store, and the loop
      // goes on to the next.
      if (const std::wstring reason = updater.Update(turn); reason.empty()) {
        turn.Store();
      } else {
        unresolved.Report(turn.Id(), reason);
      }
    }
    edit.End();
  } catch (const HrException& failure) {
    // A cancel can also come up as E_ABORT from a call inside the loop; it is turned into
    // CancelledRun so that it does not pass for a failure.
    if (failure.Code() == E_ABORT) throw CancelledRun();
    throw;
  }
}

}  // namespace kovu
