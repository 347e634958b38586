#pragma once

#include <memory>

#include "platform/com/hresult.h"
#include "platform/store/dataset.h"
#include "platform/store/edit_scope.h"

namespace kovu {

/// Makes a tool's changes to the workspace of a dataset all or nothing. They are kept by End, and undone if the scope
/// goes without it, so a tool that fails or is cancelled leaves the data as it was.
class WorkspaceEditScope {
 public:
  WorkspaceEditScope() = default;
  explicit WorkspaceEditScope(const Dataset& dataset) { Begin(&dataset); }

  /// S_FALSE when the workspace is being edited already: whoever began that edit ends it. Throws E_POINTER for null.
  HRESULT Begin(const Dataset* dataset);
  /// Does nothing when Begin did nothing.
  void End();

  bool IsActive() const { return edit_ != nullptr; }

 private:
  std::unique_ptr<EditScope> edit_;
};

}  // namespace kovu
