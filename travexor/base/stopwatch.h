#pragma once

#include <chrono>

namespace kovu {

/// Adds up the time spent in one stage of some work.
class Stopwatch {
  using Clock = std::chrono::steady_clock;

 public:
  /// Runs a stopwatch for as long as it lives: `const Stopwatch::Lap lap(metrics.search);`
  class Lap {
   public:
    explicit Lap(Stopwatch& watch) : watch_(watch) { watch.Start(); }
    Lap(const Lap&) = delete;
    ~Lap() { watch_.Stop(); }

   private:
    Stopwatch& watch_;
  };

  static Stopwatch Started() {
    Stopwatch watch;
    watch.Start();
    return watch;
  }

  void Start() {
    if (!running_) start_ = Clock::now();
    running_ = true;
  }
  void Stop() {
    seconds_ = Seconds();
    running_ = false;
  }
  /// For time that was measured elsewhere.
  void Add(double seconds) { seconds_ += seconds; }
  /// So far, also while it runs.
  double Seconds() const {
    return seconds_ + (running_ ? std::chrono::duration<double>(Clock::now() - start_).count() : 0);
  }

 private:
  Clock::time_point start_;
  double seconds_ = 0;
  bool running_ = false;
};

}  // namespace kovu
