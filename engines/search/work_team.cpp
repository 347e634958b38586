/*
 * Shares numbered tasks between the caller and its helpers. A round starts when run() has stored
 * the task, the count and the counters and then raises round_; that release pairs with the acquire
 * in serve(), so helpers see everything written before it. All threads draw indices from next_
 * until they run out. One round has to end before another begins, so two threads must not call
 * run() on the same team at once.
 */
#include "engines/search/work_team.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace kovu::rz {
namespace {

/// How often a helper looks for the next round before it sleeps: some tens of microseconds.
constexpr int checks_before_sleeping = 2000;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

// A helper that cannot start, as under a tight memory limit, leaves the team smaller: those that started would
// otherwise wait for their next round for ever, and the failure with them.
Work_team::Work_team(int size) {
  helpers_.reserve(static_cast<size_t>(std::max(size - 1, 0)));
  for (int thread = 1; thread < size; ++thread) {
    try {
      helpers_.emplace_back([this, thread] { serve(thread); });
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

// The helpers are declared last and so destroyed first: their jthreads join while the mutex and
// the condition variable still exist.
Work_team::~Work_team() {
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

void Work_team::run(size_t count, const std::function<void(size_t, size_t)>& task) {
  if (count == 0) return;
  if (count == 1 || helpers_.empty()) {
    for (size_t index = 0; index < count; ++index) task(index, 0);
    return;
  }
  task_ = &task;
  count_ = count;
  next_.store(0, std::memory_order_relaxed);
  // Counts every helper, even one that wakes too late to find an index, so that none is still
  // reading these fields when the next round overwrites them.
  busy_.store(helpers_.size(), std::memory_order_relaxed);
  {
    // Without the lock the round could change between a helper's check of its wait condition and
    // its falling asleep, and the wake-up would be lost.
    const std::scoped_lock lock(mutex_);
    round_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  work(0);
  for (int checks = 0; busy_.load(std::memory_order_acquire) != 0; ++checks) {
    if (checks < checks_before_sleeping) {
      pause();
    } else {
      std::this_thread::yield();
    }
  }
  task_ = nullptr;
  if (std::exception_ptr failure = std::exchange(failure_, nullptr)) std::rethrow_exception(failure);
}

void Work_team::work(size_t thread) {
  for (size_t index; (index = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) {
    try {
      (*task_)(index, thread);
    } catch (...) {
      // Pushes the counter to the end, so that later draws find no index: after a failure at 3 of
      // 10, the next one gets 10 or more.
      next_.store(count_, std::memory_order_relaxed);
      const std::scoped_lock lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
  }
}

void Work_team::serve(size_t thread) {
  uint64_t seen = 0;
  for (;;) {
    bool woken = false;
    for (int checks = 0; checks < checks_before_sleeping && !woken; ++checks) {
      woken = round_.load(std::memory_order_acquire) != seen || stopping_.load(std::memory_order_relaxed);
      if (!woken) pause();
    }
    if (!woken) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_.load() || round_.load() != seen; });
    }
    if (stopping_.load()) return;
    seen = round_.load(std::memory_order_acquire);
    work(thread);
    busy_.fetch_sub(1, std::memory_order_release);
  }
}

}  // namespace kovu::rz
