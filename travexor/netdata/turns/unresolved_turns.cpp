#include "travexor/netdata/turns/unresolved_turns.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/com/calls.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "travexor/netdata/turns/messages.h"

namespace kovu {
namespace {

/// Creates a file that did not exist, readable by the user alone, and never through a link that someone has put in
/// its place. Returns -1 with errno EEXIST when the name is taken.
int CreateNewFile(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

UnresolvedTurnLog::UnresolvedTurnLog(std::wstring_view tool, Messages* messages, Severity severity,
                                     std::optional<ResourceString> file_text)
    : tool_(tool), messages_(messages), severity_(severity), file_text_(file_text) {}

void UnresolvedTurnLog::Open() {
  for (int attempt = 1;; ++attempt) {
    // Without the file the turns are still passed over, and the first is still told of, as where the folder for
    // temporary files cannot be used.
    std::filesystem::path path;
    if (Failed(Guard([&] { path = LogFilePath(L"", Format(L"{}_{}_{}.fid", tool_, ::getpid(), attempt)); }))) return;
    const int descriptor = CreateNewFile(path);
    if (descriptor < 0 && errno == EEXIST) continue;
    if (descriptor < 0) return;
    file_ = ::fdopen(descriptor, "w");
    if (!file_) {
      ::close(descriptor);
      return;
    }
    path_ = path;
    return;
  }
}

void UnresolvedTurnLog::Report(int64_t turn_id, std::wstring_view reason) {
  if (count_++ == 0) {
    Open();
    if (messages_) {
      const std::wstring first = std::wstring(reason) + Message::TurnOid(turn_id);
      messages_->Add(severity_, 0, first);
      if (file_) {
        messages_->Add(
            severity_, 0,
            file_text_ ? (*file_text_)(PathText(path_)) : first + L" " + Message::TurnsNotUpdatedFile(PathText(path_)));
      }
    }
  }
  if (file_ && std::fprintf(file_, "%lld %s\n", static_cast<long long>(turn_id), ToUtf8(reason).c_str()) < 0 &&
      write_error_ == 0) {
    write_error_ = errno;
  }
}

void UnresolvedTurnLog::Close() {
  if (!file_) return;
  if (std::fclose(std::exchange(file_, nullptr)) != 0 && write_error_ == 0) write_error_ = errno;
  // The messages named the file as the full list; one that a full disk cut short is told of.
  if (write_error_ != 0 && messages_) {
    messages_->AddWarning(Format(L"The list of turns \"{}\" could not be written whole: {}.", PathText(path_),
                                 FromUtf8(std::generic_category().message(write_error_))));
  }
}

}  // namespace kovu
