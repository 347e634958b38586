#include "hosts/server/log_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/basics/child_process.h"

namespace kovu::server {
namespace {

/// A log whose reader takes nothing until the test drains it: a pipe or a socket, full but for `room` bytes.
struct FullLog {
  int reader = -1;
  int writer = -1;
  /// What the test wrote into it, which comes first when it is read.
  std::string filler;
};

enum class LogKind { pipe, socket };

FullLog MakeFullLog(LogKind kind, size_t room = 0) {
  int ends[2] = {-1, -1};
  FullLog log;
  if (kind == LogKind::pipe) {
    EXPECT_EQ(pipe(ends), 0);
    // As small as a pipe can be: one page.
    EXPECT_EQ(fcntl(ends[1], F_SETPIPE_SZ, 4096), 4096);
    log.filler.assign(4096 - room, 'x');
    EXPECT_EQ(write(ends[1], log.filler.data(), log.filler.size()), std::ssize(log.filler));
  } else {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const int least = 1;
    setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &least, sizeof least);
    for (const std::string part(256, 'x'); send(ends[1], part.data(), part.size(), MSG_DONTWAIT) > 0;) {
      log.filler += part;
    }
  }
  log.reader = ends[0];
  log.writer = ends[1];
  return log;
}

/// Everything that `descriptor` holds now, or until it ends when `to_end`.
std::string Take(int descriptor, bool to_end) {
  std::string text;
  char buffer[4096];
  for (pollfd waiting{.fd = descriptor, .events = POLLIN, .revents = 0}; poll(&waiting, 1, to_end ? -1 : 0) > 0;) {
    const ssize_t part = read(descriptor, buffer, sizeof buffer);
    if (part <= 0) break;
    text.append(buffer, part);
  }
  return text;
}

/// What a child process whose standard error is `log` writes to it: `before` while the log takes nothing, and then
/// `after`, once the test has read all that it held. The filler is left out.
std::string LogOfChild(FullLog log, const std::function<void()>& before, const std::function<void()>& after) {
  int wrote[2];
  int drained[2];
  EXPECT_EQ(pipe(wrote), 0);
  EXPECT_EQ(pipe(drained), 0);
  test::ChildProcess child([&] {
    dup2(log.writer, STDERR_FILENO);
    before();
    char signal = 0;
    (void)!write(wrote[1], &signal, 1);
    (void)!read(drained[0], &signal, 1);
    after();
  });
  close(log.writer);
  close(wrote[1]);
  close(drained[0]);
  char signal = 0;
  EXPECT_EQ(read(wrote[0], &signal, 1), 1);
  std::string text = Take(log.reader, false);
  EXPECT_EQ(write(drained[1], &signal, 1), 1);
  EXPECT_EQ(child.Wait(), 0);
  text += Take(log.reader, true);
  for (const int descriptor : {log.reader, wrote[0], drained[1]}) close(descriptor);
  EXPECT_TRUE(text.starts_with(log.filler));
  return text.substr(std::min(text.size(), log.filler.size()));
}

TEST(ServerLog, TellsOfTheLinesThatAFullLogLeftOutOnceItTakesOneAgainThoughTheWorkerThatWroteThemHasEnded) {
  for (const LogKind kind : {LogKind::pipe, LogKind::socket}) {
    const std::string log = LogOfChild(
        MakeFullLog(kind),
        [] {
          // As the supervisor does before it starts its workers, which share the log.
          OpenLog();
          test::ChildProcess worker([] {
            WriteLog("[2] one\n", "[2] ");
            WriteLog("[2] two\n", "[2] ");
          });
          if (worker.Wait() != 0) _exit(1);
          WriteLog("travexor-server: worker 2 ended\n", "travexor-server: ");
        },
        [] { WriteLog("travexor-server: worker 3 ended\n", "travexor-server: "); });
    EXPECT_EQ(log,
              "travexor-server: 3 lines of the log were left out while its reader took none.\n"
              "travexor-server: worker 3 ended\n")
        << static_cast<int>(kind);
  }
}

TEST(ServerLog, GivesEveryLineToAReaderThatTakesThemAMomentLate) {
  for (const LogKind kind : {LogKind::pipe, LogKind::socket}) {
    FullLog log = MakeFullLog(kind);
    test::ChildProcess child([&] {
      dup2(log.writer, STDERR_FILENO);
      WriteLog("[4] late\n", "[4] ");
    });
    close(log.writer);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string text = Take(log.reader, true);
    close(log.reader);
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_TRUE(text.starts_with(log.filler));
    EXPECT_EQ(text.substr(std::min(text.size(), log.filler.size())), "[4] late\n") << static_cast<int>(kind);
  }
}

TEST(ServerLog, BeginsItsNoticeOnALineOfItsOwnAfterALineThatTheLogTookOnlyTheStartOf) {
  // A line longer than a pipe takes whole: the log takes as much of it as has room, which is 50 bytes.
  const std::string long_line = std::string(4096 + 49, 'y') + "\n";
  const std::string log = LogOfChild(
      MakeFullLog(LogKind::pipe, 100),
      [&] {
        WriteLog(long_line, "[3] ");
        // The log is full now, and takes neither the notice nor the line.
        WriteLog("[3] short\n", "[3] ");
      },
      [] { WriteLog("[3] after\n", "[3] "); });
  EXPECT_EQ(log,
            std::string(50, 'y') + "\n[3] 2 lines of the log were left out while its reader took none.\n[3] after\n");
}

}  // namespace
}  // namespace kovu::server
