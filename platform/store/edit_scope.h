#pragma once

#include "platform/com/ref.h"

// Scopes that group the reads and writes of a workspace. Each does nothing for a null workspace.

namespace kovu {

class Dataset;
class Workspace;

/// All or nothing: what is written before Commit, tables and fields included, is undone if the scope ends without it.
/// It is an edit session, or an edit operation if the workspace is being edited already.
class EditScope {
 public:
  explicit EditScope(Workspace* workspace);
  EditScope(const EditScope&) = delete;
  ~EditScope();

  void Commit();

 private:
  void End(bool keep);

  Ref<Workspace> workspace_;
  int outer_depth_ = 0;
};

/// For speed: the writes to a workspace go into one transaction, which ends with the last batch that is open on it.
/// Nothing is undone. Inside an edit session it changes nothing. Batches may end in any order.
class WriteBatch {
 public:
  explicit WriteBatch(Workspace* workspace);
  explicit WriteBatch(const Dataset& dataset);
  WriteBatch(WriteBatch&&) noexcept = default;
  /// A commit that fails here is reported by the next batch or edit session on the workspace.
  ~WriteBatch();

  /// Commits what was written so far, unless an edit session is open.
  void Flush();
  /// Ends the batch, and throws if the commit fails.
  void Finish();

 private:
  Ref<Workspace> workspace_;
};

/// Load-only mode is a batch around a table: its spatial index is built once, at the end.
using LoadOnlyScope = WriteBatch;

/// Keeps other writers out of the workspace while it lives. Throws store_error::kLocked if one does not leave in time.
class SchemaLock {
 public:
  explicit SchemaLock(Workspace* workspace);
  SchemaLock(const SchemaLock&) = delete;
  ~SchemaLock();

 private:
  Ref<Workspace> workspace_;
  WriteBatch batch_;
};

/// Reads see one state of a database, whatever others commit meanwhile. A write through the same workspace moves the
/// snapshot on to the newest state.
class SnapshotScope {
 public:
  explicit SnapshotScope(Workspace* workspace);
  SnapshotScope(const SnapshotScope&) = delete;
  ~SnapshotScope();

 private:
  Ref<Workspace> workspace_;
};

}  // namespace kovu
