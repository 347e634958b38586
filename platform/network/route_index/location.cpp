/*
 * Turns a network's workspace path, workspace kind and dataset name into the place of its index
 * files, and clears those files away. The text functions only assemble strings; the two getters
 * feed them from the network and convert the result to a path. A network in memory gets an empty
 * path, on which both removal functions return at once.
 */
#include "platform/network/route_index/location.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/network/network_schema.h"

namespace kovu {

namespace {

bool EndsInSeparator(std::wstring_view text) { return !text.empty() && (text.back() == L'/' || text.back() == L'\\'); }

std::wstring WithSeparator(std::wstring_view text) {
  std::wstring result(text);
  // An existing separator is kept, so "maps/" and "maps" both give "maps/".
  if (!EndsInSeparator(result)) result += L'/';
  return result;
}

}  // namespace

std::wstring RouteIndexFolderText(std::wstring_view workspace_path, WorkspaceKind kind,
                                  std::wstring_view dataset_name) {
  std::wstring folder;
  switch (kind) {
    case WorkspaceKind::kFolder:
      folder = WithSeparator(workspace_path) + std::wstring(dataset_name);
      break;
    case WorkspaceKind::kMobileDatabase:
      folder = workspace_path;
      break;
    default:
      // Without a "." `rfind` gives `npos`, and `substr` then keeps the whole path: "town" becomes
      // "town.rix".
      folder = workspace_path.substr(0, workspace_path.rfind(L'.'));
      break;
  }
  return folder + L".rix";
}

// For a file database "town.lms" and the dataset "roads" this gives "town.rix/roads", to which the
// extensions are appended.
std::wstring RouteIndexBasePathText(std::wstring_view workspace_path, WorkspaceKind kind,
                                    std::wstring_view dataset_name) {
  return WithSeparator(RouteIndexFolderText(workspace_path, kind, dataset_name)) + std::wstring(dataset_name);
}

std::filesystem::path GetRouteIndexFolder(const NetworkDataset& network) {
  const Ref<Workspace> workspace = network.GetWorkspace();
  if (workspace->Kind() == WorkspaceKind::kMemory) return {};
  return ToPath(RouteIndexFolderText(workspace->Path(), workspace->Kind(), network.schema().name));
}

void RemoveRouteIndexDrafts(const std::filesystem::path& base) {
  if (base.empty()) return;
  std::vector<std::filesystem::path> drafts;
  for (const std::string_view extension : kRouteIndexExtensions) drafts.push_back(RouteIndexDraftFile(base, extension));
  std::error_code failed;
  // A folder that cannot be opened sets `failed`, and the loop ends without removing anything.
  for (std::filesystem::directory_iterator entry(base.parent_path(), failed), end; !failed && entry != end;
       entry.increment(failed)) {
    // A draft that is being written has a name of its own, which begins with the draft's unless that is too long.
    const std::string& name = entry->path().native();
    // Entries carry the parent path given to the iterator, so whole paths can be compared by
    // prefix; the second test looks at file names alone.
    if (std::ranges::any_of(drafts, [&](const std::filesystem::path& draft) {
          return name.starts_with(draft.native()) ||
                 IsDraftOf(entry->path().filename().native(), draft.filename().native());
        })) {
      // Kept apart from `failed`, so that one draft that cannot be removed does not end the loop.
      std::error_code ignored;
      std::filesystem::remove(entry->path(), ignored);
    }
  }
}

void RemoveRouteIndex(const std::filesystem::path& base) {
  if (base.empty()) return;
  RemoveRouteIndexDrafts(base);
  std::error_code ignored;
  // The travel-mode file goes first, so a removal cut short after it leaves no index that opens.
  for (const std::string_view extension : kRouteIndexExtensions)
    std::filesystem::remove(RouteIndexFile(base, extension), ignored);
  // Only an empty folder is removed: that of a database holds the indexes of all its networks.
  std::filesystem::remove(base.parent_path(), ignored);
}

std::filesystem::path GetRouteIndexBasePath(const NetworkDataset& network) {
  const Ref<Workspace> workspace = network.GetWorkspace();
  if (workspace->Kind() == WorkspaceKind::kMemory) return {};
  return ToPath(RouteIndexBasePathText(workspace->Path(), workspace->Kind(), network.schema().name));
}

}  // namespace kovu
