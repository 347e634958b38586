#pragma once

#include <chrono>
#include <cstdint>
#include <utility>

#include "platform/framework/track_cancel.h"

namespace kovu {

/// Cancels a solve once its time is up, when `outer` (the request's own tracker, when there is one) cancels, or when
/// asked to as any TrackCancel.
class SolveTimeLimit final : public TrackCancel {
 public:
  using Clock = std::chrono::steady_clock;

  /// Counts from now.
  explicit SolveTimeLimit(int32_t milliseconds, Ref<TrackCancel> outer = nullptr)
      : deadline_(Clock::now() + std::chrono::milliseconds(milliseconds)), outer_(std::move(outer)) {}

  bool Continue() override { return TrackCancel::Continue() && !Expired(); }
  /// Whether the time is up, this limit's or the request's.
  bool Expired() const { return Clock::now() >= deadline_ || (outer_ && !outer_->Continue()); }

 private:
  Clock::time_point deadline_;
  Ref<TrackCancel> outer_;
};

}  // namespace kovu
