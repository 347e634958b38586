#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/framework/gp_messages.h"
#include "travexor/base/resource_string.h"

namespace kovu {

/// The file that lists the turns that a tool left as they were, a line each: the turn's object ID and the reason. It is
/// made at the first report, new and private to the user, and stays after the run for the user to read. The first
/// report also tells the messages where the file is; where it cannot be made, the turns are only told of, and where it
/// cannot be written whole, a warning says so when it is closed.
class UnresolvedTurnLog {
 public:
  /// `tool` begins the file's name, such as "UpdateByGeometry". `messages` may be null. The first report is told with
  /// `severity`, and then again with the file's name after it; a `file_text` of the tool's own names the file alone.
  UnresolvedTurnLog(std::wstring_view tool, Messages* messages, Severity severity = Severity::kInformative,
                    std::optional<ResourceString> file_text = std::nullopt);
  UnresolvedTurnLog(const UnresolvedTurnLog&) = delete;
  UnresolvedTurnLog& operator=(const UnresolvedTurnLog&) = delete;
  ~UnresolvedTurnLog() { Close(); }

  void Report(int64_t turn_id, std::wstring_view reason);
  void Close();

  /// Empty until the first report.
  const std::filesystem::path& path() const { return path_; }
  int32_t count() const { return count_; }

 private:
  void Open();

  std::wstring tool_;
  Messages* messages_;
  Severity severity_;
  std::optional<ResourceString> file_text_;
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  /// The errno of the first write to the file that failed, 0 while none has.
  int write_error_ = 0;
  int32_t count_ = 0;
};

}  // namespace kovu
