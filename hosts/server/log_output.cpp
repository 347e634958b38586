#include "hosts/server/log_output.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>

namespace kovu::server {
namespace {

/// Where the log goes, -1 until it is readied, and whether that is a socket, to which each write says itself that it
/// does not wait.
std::atomic<int> log_descriptor{-1};
std::atomic<bool> log_is_socket{false};

/// How many lines the log could not take since it last took one, in the process that counted them: a worker starts
/// without the supervisor's count.
std::atomic<uint64_t> left_out{0};
std::atomic<pid_t> counting_process{0};
/// Whether the log took only the start of the last lines, which the next then end.
std::atomic<bool> cut{false};

/// How much of `text` went at once. Safe in a signal handler.
size_t WriteAtOnce(std::string_view text) {
  const int descriptor = log_descriptor;
  const int saved_errno = errno;
  ssize_t written = 0;
  do {
    written = log_is_socket ? send(descriptor < 0 ? STDERR_FILENO : descriptor, text.data(), text.size(),
                                   MSG_DONTWAIT | MSG_NOSIGNAL)
                            : write(descriptor < 0 ? STDERR_FILENO : descriptor, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  errno = saved_errno;
  return written < 0 ? 0 : static_cast<size_t>(written);
}

/// Writes `text`, and counts its `lines` as left out when the log takes less than all. Safe in a signal handler.
bool Write(std::string_view text, uint64_t lines) {
  const size_t written = WriteAtOnce(text);
  if (written == text.size()) return true;
  left_out += lines;
  if (written > 0) cut = true;
  return false;
}

uint64_t LinesIn(std::string_view text) { return std::max<uint64_t>(1, std::ranges::count(text, '\n')); }

}  // namespace

void OpenLog() {
  static std::once_flag opened;
  std::call_once(opened, [] {
    struct stat about {};
    if (fstat(STDERR_FILENO, &about) != 0) return;
    if (S_ISSOCK(about.st_mode)) {
      log_is_socket = true;
    } else if (S_ISFIFO(about.st_mode)) {
      // Opened anew, so as to write to it without waiting: made so, standard error would not wait for the other
      // processes that share it either, such as the rest of a shell's pipeline. A file or a terminal is written as
      // it is.
      const int own = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (own >= 0) log_descriptor = own;
    }
  });
}

void WriteLog(std::string_view lines, std::string_view prefix) {
  OpenLog();
  if (const pid_t self = getpid(); counting_process.exchange(self) != self) {
    left_out = 0;
    cut = false;
  }
  if (const uint64_t missed = left_out.exchange(0); missed > 0) {
    const std::string notice = (cut.exchange(false) ? "\n" : "") + std::string(prefix) + std::to_string(missed) +
                               (missed == 1 ? " line of the log was" : " lines of the log were") +
                               " left out while its reader took none.\n";
    if (!Write(notice, missed)) {
      left_out += LinesIn(lines);
      return;
    }
  }
  Write(lines, LinesIn(lines));
}

void WriteLogInSignalHandler(std::string_view line) { Write(line, 1); }

}  // namespace kovu::server
