#include "travexor/gptools/analysis/editing/table_edits.h"

#include "platform/store/errors.h"
#include "travexor/gptools/analysis/editing/messages.h"

namespace kovu {

void ExplainFailure(Messages& messages, const GPMessage& summary, const std::function<void()>& step) {
  try {
    step();
  } catch (const HrException& failure) {
    if (failure.Code() == store_error::kLocked) messages.Add(gp::Error(gp::msg::kCannotLock));
    if (failure.Code() != E_ABORT) messages.Add(summary);
    throw;
  }
}

WorkspaceEditScope BeginEditing(const Dataset& dataset, Messages& messages) {
  WorkspaceEditScope edit;
  ExplainFailure(messages, gp::msg::kCannotStartEditing, [&] { edit.Begin(&dataset); });
  return edit;
}

void KeepEdits(WorkspaceEditScope& edit, Messages& messages) {
  ExplainFailure(messages, gp::msg::kCannotSaveEdits, [&] { edit.End(); });
}

void AddFieldToTable(Table& table, const Field& field, gp::Execution& run) {
  ThrowIfCancelled(&run.track_cancel);
  run.messages.AddMessage(Message::AddingField(field.name));
  ExplainFailure(run.messages, gp::Error(gp::msg::kCannotAddField, field.name), [&] { table.AddField(field); });
}

void ReportLocatedCount(int64_t located, int64_t read, Messages& messages) {
  messages.Add(located == read ? Severity::kInformative : Severity::kWarning, 0,
               Message::FeaturesLocated(located, read));
}

}  // namespace kovu
