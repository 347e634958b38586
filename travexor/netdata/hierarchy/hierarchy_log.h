#pragma once

#include <filesystem>
#include <mutex>
#include <string_view>

namespace kovu::hierarchy {

enum class LogSeverity { kProgress, kError };

/// The one trace of a run besides its result: lines appended to "<pid>_HierarchyGenerationLog.txt". Each line is
/// written, flushed and closed at once, so none is lost to a later crash, and writing never fails the caller. Any
/// number of threads may write.
class HierarchyLog {
 public:
  /// In `folder`, or without one in the process's private log folder.
  explicit HierarchyLog(const std::filesystem::path& folder = {});

  const std::filesystem::path& path() const { return path_; }

  /// "Monday 12/28/26 23:01:02: text", with " ERROR" before the colon for an error.
  void Write(std::wstring_view text, LogSeverity severity = LogSeverity::kProgress) const;

 private:
  std::filesystem::path path_;
  mutable std::mutex mutex_;
};

}  // namespace kovu::hierarchy
