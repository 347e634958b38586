#include "engines/polygons/share_out.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kovu {
namespace {

// Every task runs once, on one thread or several, and each thread keeps what `make` gave it for all its tasks.
TEST(ShareOut, RunsEveryTaskOnceOnAnyNumberOfThreads) {
  constexpr size_t kTasks = 200;
  for (const size_t helpers : {0, 1, 5}) {
    std::vector<std::atomic<int>> runs(kTasks);
    std::atomic<size_t> made = 0, kept = 0;
    struct Tally {
      std::atomic<size_t>* kept;
      size_t count = 0;
      ~Tally() { *kept += count; }
    };
    const auto make = [&] {
      ++made;
      return Tally{&kept};
    };
    EXPECT_TRUE(ShareOut(kTasks, helpers, make, [&](size_t i, Tally& tally) {
      ++runs[i];
      ++tally.count;
      return true;
    }));
    for (size_t i = 0; i < kTasks; ++i) EXPECT_EQ(runs[i], 1) << "task " << i << ", helpers " << helpers;
    EXPECT_EQ(kept, kTasks) << helpers;
    EXPECT_LE(made, helpers + 1) << helpers;
  }
}

// A task on another thread that answers false, or throws, while the calling thread is inside a task of its own: that
// thread starts no other, every thread has ended by the return, and the caller hears false or the throw. The calling
// thread's tasks wait for the other thread's, so that nothing here depends on how soon the threads start.
TEST(ShareOut, AHelpersStopOrFailureEndsTheSharingAndReachesTheCaller) {
  constexpr size_t kTasks = 1000, kHelpers = 3;
  for (const bool throws : {false, true}) {
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable stopped;
    bool helper_ran = false;
    std::atomic<size_t> helpers_ran = 0, running = 0;
    const auto task = [&](size_t, bool) {
      ++running;
      if (std::this_thread::get_id() == caller) {
        std::unique_lock lock(mutex);
        // Bounded only so that a machine where no thread can start fails here rather than hangs.
        EXPECT_TRUE(stopped.wait_for(lock, std::chrono::minutes(5), [&] { return helper_ran; }))
            << "no other thread took a task";
        --running;
        return true;
      }
      ++helpers_ran;
      {
        const std::lock_guard lock(mutex);
        helper_ran = true;
      }
      stopped.notify_all();
      --running;
      if (throws) throw std::runtime_error("stopped");
      return false;
    };
    const auto share = [&] {
      return ShareOut(
          kTasks, kHelpers, [] { return false; }, task);
    };
    if (throws) {
      EXPECT_THROW(share(), std::runtime_error);
    } else {
      EXPECT_FALSE(share());
    }
    EXPECT_TRUE(helper_ran) << throws;
    EXPECT_EQ(running, 0u) << throws;
    // Each other thread stopped at its first task.
    EXPECT_LE(helpers_ran, kHelpers) << throws;
  }
}

}  // namespace
}  // namespace kovu
