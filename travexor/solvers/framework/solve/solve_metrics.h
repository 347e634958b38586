#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace kovu {

/// Adds up the time spent in one stage of a solve.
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

/// What a solve has done and how long it took.
struct SolveMetrics {
  std::time_t start_time = std::time(nullptr);

  // The solver base runs these.
  Stopwatch locate_context;
  Stopwatch total;  ///< Of the solver kind's part.
  Stopwatch validate_locations;

  // The solver kind runs these.
  Stopwatch search;
  Stopwatch write_results;
  Stopwatch write_shapes;
  int64_t adjacency_queries = 0;
  int32_t top_hierarchy_level = -1;
};

}  // namespace kovu
