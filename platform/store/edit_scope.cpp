/*
 * Implements the scopes through counters kept on the workspace, so nested scopes share one
 * session, transaction or snapshot. The constructors raise the counters, and the ends of the
 * scopes lower them.
 */
#include "platform/store/edit_scope.h"

#include "platform/com/calls.h"
#include "platform/store/workspace.h"

namespace kovu {

EditScope::EditScope(Workspace* workspace) : workspace_(workspace) {
  if (!workspace) return;
  outer_depth_ = workspace->edit_depth_;
  if (workspace->IsBeingEdited()) {
    workspace->StartEditOperation();
  } else {
    workspace->StartEditing();
  }
}

EditScope::~EditScope() {
  const PreserveErrorInfo cause;
  // A rollback that fails leaves the transaction uncommitted all the same.
  Guard([&] { End(false); });
}

void EditScope::Commit() { End(true); }

// Moving the reference out makes a second call do nothing, as when the destructor runs after
// Commit. The loop goes down to the depth found at the start, so operations left open inside the
// scope are closed too.
void EditScope::End(bool keep) {
  const Ref<Workspace> workspace = std::move(workspace_);
  while (workspace && workspace->edit_depth_ > outer_depth_) {
    if (outer_depth_ == 0) {
      workspace->StopEditing(keep);
    } else if (keep) {
      workspace->StopEditOperation();
    } else {
      workspace->AbortEditOperation();
    }
  }
}

WriteBatch::WriteBatch(Workspace* workspace) : workspace_(workspace) {
  if (!workspace) return;
  workspace->ReportLostCommit();
  ++workspace->batches_;
}

WriteBatch::WriteBatch(const Dataset& dataset) : WriteBatch(dataset.GetWorkspace().get()) {}

// Finish empties workspace_, so a second reference is needed to record the failure. It is recorded
// only when no other exception is in flight.
WriteBatch::~WriteBatch() {
  if (!workspace_) return;
  const Ref<Workspace> workspace = workspace_;
  const PreserveErrorInfo cause;
  try {
    Finish();
  } catch (...) {
    if (std::uncaught_exceptions() == 0) workspace->lost_commit_ = std::current_exception();
  }
}

void WriteBatch::Flush() {
  if (workspace_) workspace_->CommitUnlessEditing();
}

// With two batches open, the first to end takes the count from 2 to 1 and commits nothing; the
// second reaches 0 and commits.
void WriteBatch::Finish() {
  const Ref<Workspace> workspace = std::move(workspace_);
  if (workspace && --workspace->batches_ == 0) workspace->CommitUnlessEditing();
}

SchemaLock::SchemaLock(Workspace* workspace) : workspace_(workspace), batch_(workspace) {
  if (!workspace) return;
  workspace->LockForWriting();
  ++workspace->schema_locks_;
}

SchemaLock::~SchemaLock() {
  if (workspace_) --workspace_->schema_locks_;
}

SnapshotScope::SnapshotScope(Workspace* workspace) : workspace_(workspace) {
  if (!workspace) return;
  // The count rises only after the snapshot is held, so a failure here leaves it at 0.
  if (workspace->snapshots_ == 0) workspace->HoldSnapshot(true);
  ++workspace->snapshots_;
}

SnapshotScope::~SnapshotScope() {
  if (workspace_ && --workspace_->snapshots_ == 0) workspace_->HoldSnapshot(false);
}

}  // namespace kovu
