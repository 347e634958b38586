#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kovu::rz {

/// Threads that take numbered tasks together, made once for a whole job of many short rounds. Between rounds the
/// helpers wait a little while awake, so that a round of a few microseconds does not pay for waking them.
class Work_team {
 public:
  /// The calling thread is one of `size`.
  explicit Work_team(int size);
  Work_team(const Work_team&) = delete;
  Work_team& operator=(const Work_team&) = delete;
  ~Work_team();

  size_t size() const { return helpers_.size() + 1; }

  /// Runs task(index, thread) for every index below `count`, thread 0 being the caller, and returns when all have
  /// run. A single task runs on the caller alone. Should a task throw, no further task starts, and once those under
  /// way have ended, the first exception is thrown from here.
  void run(size_t count, const std::function<void(size_t, size_t)>& task);

 private:
  void work(size_t thread);
  void serve(size_t thread);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<uint64_t> round_ = 0;
  std::atomic<bool> stopping_ = false;
  std::atomic<size_t> next_ = 0;
  std::atomic<size_t> busy_ = 0;
  const std::function<void(size_t, size_t)>* task_ = nullptr;
  size_t count_ = 0;
  /// The first exception of a task in this round, set under `mutex_`.
  std::exception_ptr failure_;
  std::vector<std::jthread> helpers_;
};

}  // namespace kovu::rz
