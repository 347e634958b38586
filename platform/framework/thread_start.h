#pragma once

#include <cstddef>
#include <future>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace kovu {

/// Starts up to `count` more threads, the i-th of them running body(i), and returns how many started. A thread that
/// cannot start, as under a tight memory limit, ends the starting there: the caller goes on with those that did, or
/// does their work itself where none did.
template <class Thread, class Body>
size_t StartThreads(std::vector<Thread>& threads, size_t count, const Body& body) {
  threads.reserve(threads.size() + count);
  size_t started = 0;
  for (; started < count; ++started) {
    try {
      threads.emplace_back(body, started);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  return started;
}

/// Runs `work` on `count` threads and returns once they have ended; `work` takes its tasks from a count that they
/// share until none is left, and catches what they throw. Where no thread can start, the calling thread does it all.
template <class Work>
void RunOnThreads(size_t count, const Work& work) {
  std::vector<std::jthread> threads;
  if (StartThreads(threads, count, [&work](size_t) { work(); }) == 0) work();
}

/// Runs `task` on a thread of its own or, where no thread can start, on the thread that first waits for its result.
template <class Task>
std::future<std::invoke_result_t<Task&>> StartTask(Task task) {
  // Each start is handed a copy of this, so that a failed one leaves the task whole for the other.
  const auto run = [shared = std::make_shared<Task>(std::move(task))] { return (*shared)(); };
  try {
    return std::async(std::launch::async, run);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, run);
  }
}

}  // namespace kovu
