#pragma once

#include <chrono>

namespace kovu {

/// Adds up the time between each Start and its Stop.
class StageTimer {
 public:
  /// Runs a timer for as long as it lives.
  class Scope {
   public:
    explicit Scope(StageTimer& timer) : timer_(timer) { timer.Start(); }
    Scope(const Scope&) = delete;
    ~Scope() { timer_.Stop(); }

   private:
    StageTimer& timer_;
  };

  void Start() { start_ = Clock::now(); }
  void Stop() { accumulated_ += Clock::now() - start_; }
  double GetElapsedSeconds() const { return std::chrono::duration<double>(accumulated_).count(); }

 private:
  using Clock = std::chrono::steady_clock;

  Clock::time_point start_;
  Clock::duration accumulated_{};
};

}  // namespace kovu
