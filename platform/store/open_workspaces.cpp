/*
 * Keeps one table, shared by all threads under a mutex, of the workspaces that each thread has
 * open by path. An entry adds itself when constructed and removes itself when destroyed; Find sees
 * only the calling thread's entries.
 */
#include "platform/store/open_workspaces.h"

#include <atomic>
#include <map>
#include <mutex>

namespace kovu {
namespace {

struct Entries {
  std::mutex mutex;
  // Plain pointers, so being listed does not keep a workspace alive.
  std::map<std::pair<uint64_t, std::wstring>, Workspace*> by_thread_and_path;
};

/// Never destroyed, since workspaces may outlive any other static object.
Entries& All() {
  static auto* const entries = new Entries;
  return *entries;
}

/// Unlike a thread's ID, never used twice.
uint64_t ThisThread() {
  static std::atomic<uint64_t> last = 0;
  thread_local const uint64_t number = ++last;
  return number;
}

}  // namespace

Ref<Workspace> OpenWorkspaceEntry::Find(const std::wstring& path) {
  const std::scoped_lock lock(All().mutex);
  const auto entry = All().by_thread_and_path.find({ThisThread(), path});
  return entry == All().by_thread_and_path.end() ? nullptr : entry->second;
}

OpenWorkspaceEntry::OpenWorkspaceEntry(const std::wstring& path, Workspace& workspace)
    : key_(ThisThread(), path), workspace_(&workspace) {
  const std::scoped_lock lock(All().mutex);
  All().by_thread_and_path[key_] = workspace_;
}

OpenWorkspaceEntry::~OpenWorkspaceEntry() {
  const std::scoped_lock lock(All().mutex);
  const auto entry = All().by_thread_and_path.find(key_);
  // A later entry for the same key replaces the earlier one, whose end must then leave the newer
  // workspace listed.
  if (entry != All().by_thread_and_path.end() && entry->second == workspace_) All().by_thread_and_path.erase(entry);
}

}  // namespace kovu
