#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace kovu {

class Workspace;

/// What the database remembers of a network's last build.
struct BuildRecord {
  uint32_t hash = 0;  ///< 0 when there is no build.
  int64_t time = 0;
  std::map<std::wstring, uint64_t> change_stamps;  ///< Of the tables that the build read.
  /// The largest value that the hierarchy attribute takes on an edge, as the build works it out: the rank of the
  /// lowest roads, at which a hierarchical search has its top. -1 without a hierarchy, or for a build that did not
  /// record it.
  int32_t hierarchy_top_rank = -1;

  /// A record for a build that begins now, with a hash other than `previous_hash`.
  static BuildRecord Begin(uint32_t previous_hash);

  /// A text that cannot be read counts as no build.
  static BuildRecord FromText(std::wstring_view text);
  std::wstring ToText() const;
};

/// The files of one network's builds. They are named for the build's hash, so a build never writes over the last one.
class BuildFiles {
 public:
  BuildFiles(Workspace& workspace, int32_t network_id);

  std::filesystem::path GraphPath(uint32_t hash) const;
  /// Under a shorter ending where the folder takes no name as long as the usual one.
  std::filesystem::path ErrorPath(uint32_t hash) const;
  std::filesystem::path HierarchyPath(uint32_t hash) const;
  /// The cells of the extent that the edges pass through, for a network that takes live feeds.
  std::filesystem::path CoveragePath(uint32_t hash) const;

  /// Where they lie.
  std::filesystem::path Folder() const { return prefix_.parent_path(); }

  void Remove(uint32_t hash) const;
  /// Clears away what interrupted builds, and builds inside edit sessions, have left. Needs the write lock.
  void RemoveAllBut(uint32_t hash) const;
  /// Clears away the half-written files of builds that were killed while writing. Needs the write lock.
  void RemoveDrafts() const;

 private:
  /// The file of the build `hash` whose name ends with `end`.
  std::filesystem::path PathOf(uint32_t hash, std::string_view end) const;

  std::filesystem::path prefix_;
};

}  // namespace kovu
