#include "hosts/cli/interrupt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <utility>

#include "tests/support/basics/child_process.h"

namespace kovu::cli {
namespace {

using std::chrono::steady_clock;

/// A child that takes signals as the program does, and either answers the request to stop or never looks at it.
/// SIGINT may be ignored from its start, as in a command that a script runs in the background; otherwise both signals
/// start as in the foreground, whatever the test was started with.
test::ChildProcess StartWork(bool answers, bool ignores_interrupts = false) {
  return test::ChildProcess([=] {
    signal(SIGINT, ignores_interrupts ? SIG_IGN : SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    const Ref<TrackCancel> track_cancel = Make<TrackCancel>();
    const StopOnSignal stop(*track_cancel);
    while (!answers || track_cancel->Continue()) pause();
    _exit(EndAfterSignals(1));
  });
}

/// The signal that ended the child, and how long it took after the first signal sent. A child that outlives the signals
/// by far fails the test.
std::pair<int, double> EndOf(test::ChildProcess child, std::initializer_list<int> signals) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // Until the child has set its handlers.
  const auto start = steady_clock::now();
  for (const int signal : signals) {
    kill(child.pid(), signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const int status = child.Wait(std::chrono::seconds(20));
  EXPECT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
  return {WIFSIGNALED(status) ? WTERMSIG(status) : 0,
          std::chrono::duration<double>(steady_clock::now() - start).count()};
}

TEST(StopOnSignal, EndsWorkThatDoesNotAnswerAndEndsByTheSignal) {
  const auto [answered, answered_seconds] = EndOf(StartWork(true), {SIGINT});
  EXPECT_EQ(answered, SIGINT);
  const auto [twice, twice_seconds] = EndOf(StartWork(false), {SIGINT, SIGINT});
  EXPECT_EQ(twice, SIGINT);
  EXPECT_LT(twice_seconds, 1);
  const auto [term_then_int, seconds] = EndOf(StartWork(false), {SIGTERM, SIGINT});
  EXPECT_EQ(term_then_int, SIGINT) << "the second signal";
  // Like `timeout`, which sends one SIGTERM and waits.
  const auto [terminated, terminated_seconds] = EndOf(StartWork(false), {SIGTERM});
  EXPECT_EQ(terminated, SIGTERM);
  EXPECT_LT(terminated_seconds, 5);
  // The Ctrl-C meant for the script's foreground neither stops the work nor counts as the first signal.
  const auto [in_background, background_seconds] = EndOf(StartWork(true, true), {SIGINT, SIGINT, SIGTERM});
  EXPECT_EQ(in_background, SIGTERM);
}

TEST(StopOnSignal, ASignalAfterTheWorkWaitsForItsResults) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  test::ChildProcess child([&] {
    close(output[0]);
    dup2(output[1], STDOUT_FILENO);
    signal(SIGINT, SIG_DFL);
    {
      const Ref<TrackCancel> track_cancel = Make<TrackCancel>();
      const StopOnSignal stop(*track_cancel);
    }
    pause();  // The signal comes while the command is printing its results, which a pipe buffers.
    std::fputs("output_layer=Trip\n", stdout);
    _exit(EndAfterSignals(0));
  });
  close(output[1]);
  const auto [interrupted, seconds] = EndOf(std::move(child), {SIGINT});
  EXPECT_EQ(interrupted, SIGINT);
  char read_back[64] = {};
  EXPECT_EQ(read(output[0], read_back, sizeof read_back - 1), 18);
  EXPECT_STREQ(read_back, "output_layer=Trip\n");
  close(output[0]);
}

}  // namespace
}  // namespace kovu::cli
