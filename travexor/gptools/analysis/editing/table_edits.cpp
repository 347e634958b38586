/*
 * Runs the steps of a table edit so that a failed one leaves its reason in the messages and still
 * throws. The other functions that change something go through ExplainFailure, and a caller holds
 * the EditScope from BeginEditing until KeepEdits commits it.
 */
#include "travexor/gptools/analysis/editing/table_edits.h"

#include "platform/store/errors.h"
#include "platform/store/workspace.h"
#include "travexor/gptools/analysis/editing/messages.h"

namespace kovu {

// Explains an HrException only; an exception of another type passes through without a message.
// When calls are nested, each level adds its own summary, the innermost first.
void ExplainFailure(Messages& messages, const GPMessage& summary, const std::function<void()>& step) {
  try {
    step();
  } catch (const HrException& failure) {
    if (failure.Code() == store_error::kLocked) messages.Add(gp::Error(gp::msg::kCannotLock));
    if (failure.Code() != E_ABORT) messages.Add(summary);
    throw;
  }
}

std::unique_ptr<EditScope> BeginEditing(const Dataset& dataset, Messages& messages) {
  std::unique_ptr<EditScope> edit;
  ExplainFailure(messages, gp::msg::kCannotStartEditing,
                 [&] { edit = std::make_unique<EditScope>(dataset.GetWorkspace().get()); });
  return edit;
}

void KeepEdits(EditScope& edit, Messages& messages) {
  ExplainFailure(messages, gp::msg::kCannotSaveEdits, [&] { edit.Commit(); });
}

void AddFieldToTable(Table& table, const Field& field, gp::Execution& run) {
  ThrowIfCancelled(&run.track_cancel);
  run.messages.AddMessage(Message::AddingField(field.name));
  ExplainFailure(run.messages, gp::Error(gp::msg::kCannotAddField, field.name), [&] { table.AddField(field); });
}

void ReportLocatedCount(int64_t located, int64_t read, Messages& messages) {
  // Equal counts include 0 of 0, so an empty input is reported as information.
  messages.Add(located == read ? Severity::kInformative : Severity::kWarning, 0,
               Message::FeaturesLocated(located, read));
}

}  // namespace kovu
