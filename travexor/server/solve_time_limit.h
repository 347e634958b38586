#pragma once

#include <chrono>
#include <cstdint>

#include "platform/framework/track_cancel.h"

namespace kovu {

/// Cancels a solve once its time is up, or when asked to as any TrackCancel.
class SolveTimeLimit final : public TrackCancel {
 public:
  using Clock = std::chrono::steady_clock;

  /// Counts from now.
  explicit SolveTimeLimit(int32_t milliseconds) : deadline_(Clock::now() + std::chrono::milliseconds(milliseconds)) {}

  bool Continue() override { return TrackCancel::Continue() && !Expired(); }
  /// Whether the time is up.
  bool Expired() const { return Clock::now() >= deadline_; }

 private:
  Clock::time_point deadline_;
};

}  // namespace kovu
