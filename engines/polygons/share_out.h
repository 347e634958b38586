#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/framework/thread_start.h"

namespace kovu {

/// Runs `task(i, own)` for each i below `count`, on the calling thread and up to `helpers` more, each thread taking
/// the next i that is left, with an `own` that `make` gives it for all its tasks. Once a task answers false or throws
/// no more are started; the first throw is thrown here when every thread has ended. False when a task answered false.
template <class Make, class Task>
bool ShareOut(size_t count, size_t helpers, const Make& make, const Task& task) {
  std::atomic<size_t> next = 0;
  std::atomic<bool> stop = false;
  std::mutex failed;
  std::exception_ptr failure;
  const auto work = [&] {
    try {
      auto own = make();
      for (size_t i = next++; i < count && !stop; i = next++) {
        if (!task(i, own)) stop = true;
      }
    } catch (...) {
      const std::lock_guard lock(failed);
      if (!failure) failure = std::current_exception();
      stop = true;
    }
  };
  {
    std::vector<std::jthread> threads;
    StartThreads(threads, std::min(helpers, count > 1 ? count - 1 : 0), [&](size_t) { work(); });
    work();
  }
  if (failure) std::rethrow_exception(failure);
  return !stop;
}

}  // namespace kovu
