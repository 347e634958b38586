/*
 * Begins an edit on a dataset's workspace only where none is running, and commits it in End.
 */
#include "travexor/gptools/helpers/workspace_edit_scope.h"

#include "platform/store/workspace.h"

namespace kovu {

HRESULT WorkspaceEditScope::Begin(const Dataset* dataset) {
  if (!dataset) throw HrException(E_POINTER);
  const Ref<Workspace> workspace = dataset->GetWorkspace();
  if (workspace && workspace->IsBeingEdited()) return S_FALSE;
  edit_ = std::make_unique<EditScope>(workspace);
  return S_OK;
}

void WorkspaceEditScope::End() {
  // The move empties edit_ first, so the scope is inactive even if Commit throws.
  if (const std::unique_ptr<EditScope> edit = std::move(edit_)) edit->Commit();
}

}  // namespace kovu
