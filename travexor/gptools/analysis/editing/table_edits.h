#pragma once

// The steps of changing a table that the editing tools share, each with the message that says what went wrong.

#include <functional>
#include <memory>

#include "platform/geoprocessing/tool.h"
#include "platform/store/edit_scope.h"
#include "platform/store/table.h"

namespace kovu {

/// Runs a step. If it fails other than by a cancel, `summary` goes into the messages before the failure passes on.
void ExplainFailure(Messages& messages, const GPMessage& summary, const std::function<void()>& step);
inline void ExplainFailure(Messages& messages, int32_t number, const std::function<void()>& step) {
  ExplainFailure(messages, gp::Error(number), step);
}

/// The failure of a run that was cancelled, with its own words for that.
inline gp::ToolError Cancelled(std::wstring_view text) {
  return gp::ToolError({Severity::kAbort, E_ABORT, std::wstring(text)}, E_ABORT);
}

/// What is changed from here on is undone unless KeepEdits is reached. In an edit session that the caller began, the
/// changes are an edit operation of their own, which a failure undoes while the session and its earlier edits go on.
std::unique_ptr<EditScope> BeginEditing(const Dataset& dataset, Messages& messages);
void KeepEdits(EditScope& edit, Messages& messages);

/// Throws E_ABORT, with nothing added, when the run has been cancelled.
void AddFieldToTable(Table& table, const Field& field, gp::Execution& run);

/// A warning unless all were located.
void ReportLocatedCount(int64_t located, int64_t read, Messages& messages);

}  // namespace kovu
