#pragma once

#include <string>

#include "platform/store/workspace.h"

namespace kovu {

/// Lists a workspace on disk as open on the thread that made it, while this lives. Opening the path again there then
/// shares its transaction, where a second connection would wait for the first.
class OpenWorkspaceEntry {
 public:
  /// Null if the calling thread has no such workspace open.
  static Ref<Workspace> Find(const std::wstring& path);

  OpenWorkspaceEntry(const std::wstring& path, Workspace& workspace);
  OpenWorkspaceEntry(const OpenWorkspaceEntry&) = delete;
  ~OpenWorkspaceEntry();

 private:
  std::pair<uint64_t, std::wstring> key_;
  Workspace* workspace_;
};

}  // namespace kovu
