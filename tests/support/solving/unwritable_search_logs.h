#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "travexor/search/multi_astar_settings.h"

namespace kovu::test {

/// While this lives, the classic search is asked for its logs in a folder that is a file, so that they cannot be
/// opened.
class UnwritableSearchLogs {
 public:
  UnwritableSearchLogs()
      : file_(MakeFile(folder_.path() / "a file")),
        where_(kMultiAStarKey, L"LogFolder", PathText(file_) + L"/"),
        write_(kMultiAStarKey, L"WriteLogs", 1) {}

  /// The warning that a solve gives once of them.
  std::wstring Warning() const {
    return L"The search logs that WriteLogs asks for are not written, since the file \"" +
           PathText(file_ / "MultiAStarDetails.txt") + L"\" cannot be opened: Not a directory.";
  }

 private:
  static std::filesystem::path MakeFile(const std::filesystem::path& file) {
    std::ofstream(file) << "not a folder";
    return file;
  }

  TemporaryFolder folder_;
  std::filesystem::path file_;
  ScopedSetting where_;
  ScopedSetting write_;
};

}  // namespace kovu::test
