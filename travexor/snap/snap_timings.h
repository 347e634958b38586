#pragma once

#include <chrono>
#include <cstdint>

namespace kovu::snap {

/// One timer of a solve. Ticks count 100 ns since 1970; seconds accumulate over every start and stop.
struct SnapTimer {
  int64_t start_ticks = 0;
  int64_t end_ticks = 0;
  double seconds = 0;

  static int64_t Now() {
    return std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  void Start() { start_ticks = Now(); }
  void Stop() {
    end_ticks = Now();
    seconds += static_cast<double>(end_ticks - start_ticks) / 10'000'000.0;
  }
  void Clear() { *this = {}; }

  /// Runs the timer for as long as it lives.
  class Lap {
   public:
    explicit Lap(SnapTimer& timer) : timer_(timer) { timer.Start(); }
    Lap(const Lap&) = delete;
    ~Lap() { timer_.Stop(); }

   private:
    SnapTimer& timer_;
  };
};

/// The timers of one snap-to-roads solve.
struct SnapToRoadsTimings {
  SnapTimer solve;
  SnapTimer point_loading;
  SnapTimer locate;
  SnapTimer hmm;
  SnapTimer search;
  SnapTimer matching;
  SnapTimer lines;
  SnapTimer source_query;

  /// All but the point loading, which belongs to the last load.
  void ClearForSolve() {
    const SnapTimer loading = point_loading;
    *this = {};
    point_loading = loading;
  }
};

}  // namespace kovu::snap
