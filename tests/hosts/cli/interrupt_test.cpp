#include "hosts/cli/interrupt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace kovu::cli {
namespace {

using std::chrono::steady_clock;

/// A child that takes signals as the program does, and either answers the request to stop or never looks at it.
pid_t StartWork(bool answers) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const Ref<TrackCancel> track_cancel = Make<TrackCancel>();
  const StopOnSignal stop(*track_cancel);
  while (!answers || track_cancel->Continue()) pause();
  _exit(ExitStatusAfterSignals(1));
}

/// The exit status, and how long the child took after the first signal.
std::pair<int, double> EndOf(pid_t pid, std::initializer_list<int> signals) {
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // Until the child has set its handlers.
  const auto start = steady_clock::now();
  for (const int signal : signals) {
    kill(pid, signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  return {WEXITSTATUS(status), std::chrono::duration<double>(steady_clock::now() - start).count()};
}

TEST(StopOnSignal, EndsWorkThatDoesNotAnswerAndGivesTheStatusOfTheSignal) {
  const auto [answered, answered_seconds] = EndOf(StartWork(true), {SIGINT});
  EXPECT_EQ(answered, 130);
  const auto [twice, twice_seconds] = EndOf(StartWork(false), {SIGINT, SIGINT});
  EXPECT_EQ(twice, 130);
  EXPECT_LT(twice_seconds, 1);
  const auto [term_then_int, seconds] = EndOf(StartWork(false), {SIGTERM, SIGINT});
  EXPECT_EQ(term_then_int, 130) << "the second signal's status";
  // Like `timeout`, which sends one SIGTERM and waits.
  const auto [terminated, terminated_seconds] = EndOf(StartWork(false), {SIGTERM});
  EXPECT_EQ(terminated, 143);
  EXPECT_LT(terminated_seconds, 5);
}

}  // namespace
}  // namespace kovu::cli
