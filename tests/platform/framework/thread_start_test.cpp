#include "platform/framework/thread_start.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "tests/support/basics/no_new_threads.h"

namespace kovu::test {
namespace {

TEST(ThreadStart, WorkWhoseThreadsCannotStartIsDoneOnTheCallingThread) {
  const NoNewThreads no_threads;
  std::vector<std::jthread> threads;
  EXPECT_EQ(StartThreads(threads, 3, [](size_t) {}), 0u);
  EXPECT_TRUE(threads.empty());

  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<size_t> next = 0;
  std::vector<std::thread::id> done_on(5);
  RunOnThreads(3, [&] {
    for (size_t task = next++; task < done_on.size(); task = next++) done_on[task] = std::this_thread::get_id();
  });
  EXPECT_EQ(done_on, std::vector<std::thread::id>(5, caller));

  // The task keeps what it was given, although the first start took it over.
  std::future<std::string> task = StartTask([text = std::string(100, 'x')] { return text; });
  EXPECT_EQ(task.get(), std::string(100, 'x'));

  // A task that waits for a waiter runs once, however often it is waited for, and hands on what it throws.
  int runs = 0;
  const std::shared_future<void> counted = StartTask([&runs] { ++runs; }).share();
  counted.wait();
  counted.get();
  EXPECT_EQ(runs, 1);
  EXPECT_THROW(StartTask([]() -> int { throw std::runtime_error("failed"); }).get(), std::runtime_error);
}

TEST(ThreadStart, StartsThreadsWhereTheyCan) {
  std::vector<std::jthread> threads;
  std::atomic<size_t> sum = 0;
  EXPECT_EQ(StartThreads(threads, 4, [&](size_t i) { sum += i + 1; }), 4u);
  threads.clear();
  EXPECT_EQ(sum, 10u);
  EXPECT_NE(StartTask([] { return std::this_thread::get_id(); }).get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace kovu::test
