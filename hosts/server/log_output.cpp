#include "hosts/server/log_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

namespace kovu::server {
namespace {

/// Where the log goes, -1 until it is readied, and whether that is a socket, to which each write says itself that it
/// does not wait.
std::atomic<int> log_descriptor{-1};
std::atomic<bool> log_is_socket{false};

/// What the log could not take since it last took a line: how many lines, and whether it took the start of one, after
/// which the next line that it takes must begin a line of its own; and whether it took nothing for as long as a line
/// waits, after which no line waits for it until it takes one again.
struct LeftOut {
  std::atomic<uint64_t> lines{0};
  std::atomic<bool> cut{false};
  std::atomic<bool> stalled{false};
};
// Changed from a signal handler, and by the processes that share it.
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

/// Until the log is readied, what this process left out; then what the supervisor and its workers left out, in memory
/// that they share, so that whichever of them next gets a line into the log tells of the lines that any left out, a
/// worker that has ended among them.
LeftOut own_left_out;
std::atomic<LeftOut*> left_out{&own_left_out};

/// How long a line waits for a log that is full: a reader that keeps up, but is a moment behind, as one that writes
/// what it reads to a busy disk, gets every line, and one that takes nothing holds the server up only once.
constexpr auto kLongestWait = std::chrono::seconds(1);

/// How much of `text` the log took, waiting for it while it was full, unless it is stalled. Safe in a signal handler.
size_t WriteWithin(std::string_view text, LeftOut& missed) {
  using Clock = std::chrono::steady_clock;
  const int descriptor = log_descriptor < 0 ? STDERR_FILENO : log_descriptor.load();
  const int saved_errno = errno;
  const auto deadline = Clock::now() + kLongestWait;
  size_t written = 0;
  while (written < text.size()) {
    const std::string_view rest = text.substr(written);
    const ssize_t part = log_is_socket ? send(descriptor, rest.data(), rest.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                                       : write(descriptor, rest.data(), rest.size());
    if (part > 0) {
      written += static_cast<size_t>(part);
      continue;
    }
    if (part < 0 && errno == EINTR) continue;
    const bool full = part < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (!full || missed.stalled) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      missed.stalled = true;
      break;
    }
    pollfd room{.fd = descriptor, .events = POLLOUT, .revents = 0};
    poll(&room, 1, static_cast<int>(left.count()));
  }
  if (written == text.size()) missed.stalled = false;
  errno = saved_errno;
  return written;
}

/// Writes `text`, and counts its `lines` as left out when the log takes less than all of it. Safe in a signal handler.
bool Write(std::string_view text, uint64_t lines, LeftOut& missed) {
  const size_t written = WriteWithin(text, missed);
  if (written == text.size()) return true;
  // Marked before it is counted, so that a process that takes the count also sees the cut.
  if (written > 0) missed.cut = true;
  missed.lines += lines;
  return false;
}

uint64_t LinesIn(std::string_view text) { return std::max<uint64_t>(1, std::ranges::count(text, '\n')); }

/// The line that says how many lines were left out, begun by `prefix`, on a line of its own after a line that the log
/// took only the start of. Made without allocating, for a signal handler.
class LeftOutNotice {
 public:
  LeftOutNotice(uint64_t lines, std::string_view prefix, bool after_cut) {
    if (after_cut) Append("\n");
    Append(prefix.substr(0, kLongestPrefix));
    std::array<char, 20> digits;
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), lines).ptr;
    Append(std::string_view(digits.data(), end));
    Append(lines == 1 ? " line of the log was" : " lines of the log were");
    Append(" left out while its reader took none.\n");
  }

  std::string_view Text() const { return {bytes_.data(), size_}; }

 private:
  static constexpr size_t kLongestPrefix = 64;

  void Append(std::string_view part) {
    std::memcpy(bytes_.data() + size_, part.data(), part.size());
    size_ += part.size();
  }

  // The prefix, and at most 96 bytes besides: a line break, 20 digits and the words.
  std::array<char, kLongestPrefix + 96> bytes_;
  size_t size_ = 0;
};

/// WriteLog once the log is readied, or where it cannot be. Safe in a signal handler.
void WriteLines(std::string_view lines, std::string_view prefix) {
  LeftOut& missed = *left_out.load();
  if (const uint64_t count = missed.lines.exchange(0); count > 0) {
    const bool after_cut = missed.cut.exchange(false);
    const LeftOutNotice notice(count, prefix, after_cut);
    const size_t written = WriteWithin(notice.Text(), missed);
    if (written < notice.Text().size()) {
      // The line that was cut still wants its end, or the notice now does.
      if (after_cut || written > 0) missed.cut = true;
      missed.lines += count + LinesIn(lines);
      return;
    }
  }
  Write(lines, LinesIn(lines), missed);
}

}  // namespace

void OpenLog() {
  static std::once_flag opened;
  std::call_once(opened, [] {
    void* shared = mmap(nullptr, sizeof(LeftOut), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared != MAP_FAILED) {
      auto* missed = new (shared) LeftOut;
      missed->cut = own_left_out.cut.load();
      missed->lines = own_left_out.lines.exchange(0);
      left_out = missed;
    }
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
  WriteLines(lines, prefix);
}

void WriteLogInSignalHandler(std::string_view line, std::string_view prefix) { WriteLines(line, prefix); }

}  // namespace kovu::server
