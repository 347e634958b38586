#pragma once

#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

namespace kovu {

/// Hands out new folders under the temporary folder for the files of one traffic update, and removes them with
/// everything in them when it goes. Loaders on several threads may ask at once.
class TemporaryFolderProvider {
 public:
  TemporaryFolderProvider() = default;
  /// Under another parent than the system's temporary folder.
  explicit TemporaryFolderProvider(std::filesystem::path parent) : parent_(std::move(parent)) {}
  TemporaryFolderProvider(const TemporaryFolderProvider&) = delete;
  TemporaryFolderProvider& operator=(const TemporaryFolderProvider&) = delete;
  ~TemporaryFolderProvider();

  /// A folder that did not exist before: the UTC time as "%Y%m%d%H%M%S" and a counter.
  std::filesystem::path CreateFolder();

 private:
  std::mutex mutex_;
  std::filesystem::path parent_;
  std::vector<std::filesystem::path> folders_;
};

/// Creates an empty file of a name that no other file in the folder has: the prefix, a number, the extension.
std::filesystem::path CreateUniqueFile(const std::filesystem::path& folder, std::wstring_view prefix,
                                       std::wstring_view extension);

/// Removes a file when it goes, unless it was kept.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  const std::filesystem::path& path() const { return path_; }
  void Keep() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

}  // namespace kovu
