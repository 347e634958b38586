#include "hosts/cli/interrupt.h"

#include <gtest/gtest.h>
#include <metis.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "platform/network/hierarchy/metis_lock.h"
#include "tests/support/basics/child_process.h"

#ifdef __SANITIZE_THREAD__
// A child that fork makes of a process with threads starts a thread of its own to take the signals, which the thread
// sanitizer refuses unless told otherwise. glibc allows it, and the tests here check that the child does so.
extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }
#endif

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
    // The work's thread holds the signals back: it sees only that it was asked to stop.
    while (!answers || track_cancel->Continue()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

// The first signal asks the work to stop; a second one ends it at once, and says so, where the first one's cancel would
// have been reported by the work.
TEST(StopOnSignal, SaysSoWhenASecondSignalEndsTheWorkAtOnce) {
  for (const int second : {SIGINT, SIGTERM}) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    test::ChildProcess child([&] {
      dup2(pipe_ends[1], STDERR_FILENO);
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      const Ref<TrackCancel> track_cancel = Make<TrackCancel>();
      const StopOnSignal stop(*track_cancel);
      for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    close(pipe_ends[1]);
    const auto [ended_by, seconds] = EndOf(std::move(child), {SIGINT, second});
    EXPECT_EQ(ended_by, second);
    char said[256] = {};
    EXPECT_GT(read(pipe_ends[0], said, sizeof said - 1), 0);
    EXPECT_STREQ(said, "ERROR: A second signal ended the command at once, without waiting for its work to stop.\n");
    close(pipe_ends[0]);
  }
}

// `timeout` sends its signal to the command, then to the command's group: the command, in that group, takes it twice
// within a moment, and stops as at one signal.
// The same holds once the work is over, while the command ends: the signals then reach the program's thread.
TEST(StopOnSignal, TheSameSignalSentTwiceInARowByOneProcessIsOneRequest) {
  for (const bool after_the_work : {false, true}) {
    SCOPED_TRACE(after_the_work ? "after the work" : "during the work");
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    test::ChildProcess child([&] {
      dup2(pipe_ends[1], STDERR_FILENO);
      signal(SIGINT, SIG_DFL);
      const Ref<TrackCancel> track_cancel = Make<TrackCancel>();
      {
        const StopOnSignal stop(*track_cancel);
        while (!after_the_work && track_cancel->Continue()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // The work takes its time to stop, as a solve that rolls its writing back does, or the command to end.
      std::this_thread::sleep_for(std::chrono::milliseconds(after_the_work ? 400 : 200));
      (void)!write(STDERR_FILENO, "stopped", 7);
      _exit(EndAfterSignals(1));
    });
    close(pipe_ends[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child.pid(), SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(child.pid(), SIGINT);
    const int status = child.Wait(std::chrono::seconds(20));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    char said[256] = {};
    EXPECT_GT(read(pipe_ends[0], said, sizeof said - 1), 0);
    EXPECT_STREQ(said, "stopped");
    close(pipe_ends[0]);
  }
}

/// Orders the junctions of a grid of streets by METIS, as a network's hierarchy is built.
void OrderAGrid() {
  constexpr idx_t kSide = 120;
  std::vector<idx_t> first{0};
  std::vector<idx_t> adjacent;
  for (idx_t row = 0; row < kSide; ++row) {
    for (idx_t column = 0; column < kSide; ++column) {
      if (row > 0) adjacent.push_back((row - 1) * kSide + column);
      if (column > 0) adjacent.push_back(row * kSide + column - 1);
      if (column + 1 < kSide) adjacent.push_back(row * kSide + column + 1);
      if (row + 1 < kSide) adjacent.push_back((row + 1) * kSide + column);
      first.push_back(static_cast<idx_t>(adjacent.size()));
    }
  }
  idx_t count = kSide * kSide;
  std::vector<idx_t> order(count);
  std::vector<idx_t> position(count);
  ASSERT_EQ(METIS_NodeND(&count, first.data(), adjacent.data(), nullptr, nullptr, order.data(), position.data()),
            METIS_OK);
}

// METIS takes SIGTERM for its own errors while it is called, and jumps back into the call from whichever thread the
// signal reaches.
TEST(StopOnSignal, ASignalWhileMetisOrdersStopsTheWork) {
  test::ChildProcess child([] {
    signal(SIGTERM, SIG_DFL);
    const Ref<TrackCancel> track_cancel = Make<TrackCancel>();
    const StopOnSignal stop(*track_cancel);
    std::thread ordering([&] {
      while (track_cancel->Continue()) OrderAGrid();
    });
    ordering.join();
    _exit(EndAfterSignals(1));
  });
  const auto [ended_by, seconds] = EndOf(std::move(child), {SIGTERM});
  EXPECT_EQ(ended_by, SIGTERM);
  EXPECT_LT(seconds, 2) << "before the grace of a SIGTERM runs out";
}

TEST(EndOnSignal, ASignalWhileMetisOrdersEndsTheWorkAtOnce) {
  test::ChildProcess child([] {
    signal(SIGTERM, SIG_DFL);
    const EndOnSignal end_on_signal;
    for (;;) OrderAGrid();
  });
  const auto [ended_by, seconds] = EndOf(std::move(child), {SIGTERM});
  EXPECT_EQ(ended_by, SIGTERM);
  EXPECT_LT(seconds, 1);
}

// Ctrl-C does not wait for the end of a METIS call, however long: METIS takes only SIGTERM and SIGABRT. One call
// orders the streets of a whole region for many seconds.
TEST(EndOnSignal, AnInterruptEndsTheWorkInTheMiddleOfALongMetisCall) {
  test::ChildProcess child([] {
    signal(SIGINT, SIG_DFL);
    const EndOnSignal end_on_signal;
    std::thread ordering([] {
      const MetisCall call;
      std::this_thread::sleep_for(std::chrono::seconds(15));
    });
    ordering.join();
    _exit(0);
  });
  const auto [ended_by, seconds] = EndOf(std::move(child), {SIGINT});
  EXPECT_EQ(ended_by, SIGINT);
  EXPECT_LT(seconds, 2);
}

// Work that a signal ends where it is still says that it was cancelled, through the pipe here, before the end.
TEST(EndOnSignal, SaysItsLastWordsBeforeTheSignalEndsTheWork) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  test::ChildProcess child([&] {
    signal(SIGINT, SIG_DFL);
    const EndOnSignal end_on_signal([&] { (void)!write(pipe_ends[1], "cancelled", 9); });
    for (;;) OrderAGrid();
  });
  close(pipe_ends[1]);
  const auto [ended_by, seconds] = EndOf(std::move(child), {SIGINT});
  EXPECT_EQ(ended_by, SIGINT);
  char said[16] = {};
  EXPECT_EQ(read(pipe_ends[0], said, sizeof said), 9);
  EXPECT_STREQ(said, "cancelled");
  close(pipe_ends[0]);
}

// METIS puts its handler in place of SIG_IGN during each call.
TEST(StopOnSignal, ASignalIgnoredFromTheStartStaysIgnoredWhileMetisOrders) {
  test::ChildProcess child([] {
    signal(SIGTERM, SIG_IGN);
    const Ref<TrackCancel> track_cancel = Make<TrackCancel>();
    const StopOnSignal stop(*track_cancel);
    std::thread ordering([&] {
      const auto end = steady_clock::now() + std::chrono::milliseconds(600);
      while (track_cancel->Continue() && steady_clock::now() < end) OrderAGrid();
    });
    ordering.join();
    _exit(track_cancel->Continue() ? 0 : 1);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int sent = 0; sent < 5; ++sent) {
    kill(child.pid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const int status = child.Wait(std::chrono::seconds(20));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the work was asked to stop";
}

// The thread that takes the signals is not in a child that fork makes after it was started, and the child takes the
// signals as it has set them, not as its parent had.
TEST(StopOnSignal, StopsTheWorkOfAChildOfAProcessThatStoppedWorkBefore) {
  test::ChildProcess child([] {
    signal(SIGINT, SIG_IGN);
    {
      const Ref<TrackCancel> track_cancel = Make<TrackCancel>();
      const StopOnSignal stop(*track_cancel);
    }
    const int status = test::StatusOfChild([] {
      signal(SIGINT, SIG_DFL);
      const Ref<TrackCancel> track_cancel = Make<TrackCancel>();
      const StopOnSignal stop(*track_cancel);
      kill(getpid(), SIGINT);
      const auto end = steady_clock::now() + std::chrono::seconds(2);
      while (track_cancel->Continue() && steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      _exit(track_cancel->Continue() ? 1 : 0);
    });
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
  });
  const int status = child.Wait(std::chrono::seconds(20));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the work was not asked to stop";
}

/// Orders a path of a few junctions by METIS, a call of a few microseconds, in turn with every other caller.
void OrderAPath() {
  idx_t count = 8;
  std::vector<idx_t> first{0};
  std::vector<idx_t> adjacent;
  for (idx_t junction = 0; junction < count; ++junction) {
    if (junction > 0) adjacent.push_back(junction - 1);
    if (junction + 1 < count) adjacent.push_back(junction + 1);
    first.push_back(static_cast<idx_t>(adjacent.size()));
  }
  std::vector<idx_t> order(count);
  std::vector<idx_t> position(count);
  const std::scoped_lock lock(MetisLock());
  METIS_NodeND(&count, first.data(), adjacent.data(), nullptr, nullptr, order.data(), position.data());
}

// Each METIS call puts its handler of SIGTERM in place again, so that one can come between the default action and the
// signal that the program ends itself by.
TEST(EndOnSignal, EndsByTheSignalWhileMetisIsCalledAgainAndAgain) {
  int ended_otherwise = 0;
  for (int run = 0; run < 20; ++run) {
    test::ChildProcess child([] {
      signal(SIGTERM, SIG_DFL);
      const EndOnSignal end_on_signal;
      std::thread ordering([] {
        for (;;) OrderAPath();
      });
      ordering.join();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kill(child.pid(), SIGTERM);
    const int status = child.Wait(std::chrono::seconds(20));
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) ++ended_otherwise;
  }
  EXPECT_EQ(ended_otherwise, 0) << "of 20 runs";
}

// The same holds for a SIGTERM whose work never stops, which the process ends by once its grace is over.
TEST(StopOnSignal, EndsByTheSignalAfterTheGraceWhileMetisIsCalledAgainAndAgain) {
  std::vector<test::ChildProcess> children;
  for (int run = 0; run < 20; ++run) {
    children.emplace_back([] {
      signal(SIGTERM, SIG_DFL);
      const Ref<TrackCancel> track_cancel = Make<TrackCancel>();
      const StopOnSignal stop(*track_cancel);
      std::thread ordering([] {
        for (;;) OrderAPath();
      });
      ordering.join();
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (const test::ChildProcess& child : children) kill(child.pid(), SIGTERM);
  int ended_otherwise = 0;
  for (test::ChildProcess& child : children) {
    const int status = child.Wait(std::chrono::seconds(20));
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) ++ended_otherwise;
  }
  EXPECT_EQ(ended_otherwise, 0) << "of 20 runs";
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
