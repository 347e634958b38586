#pragma once

#include <chrono>

#include "platform/framework/gp_messages.h"
#include "travexor/interfaces/context.h"

namespace kovu::DirectionsX {

/// Tells how long it lived, in a message, if the solver's overrides ask for performance metrics.
class DirectionsMetricsTimer {
 public:
  DirectionsMetricsTimer(IRZContext& context, Messages& messages);
  DirectionsMetricsTimer(const DirectionsMetricsTimer&) = delete;
  ~DirectionsMetricsTimer();

 private:
  void WriteDirectionsPerformanceMetrics() const;

  Messages& messages_;
  bool enabled_;
  std::chrono::system_clock::time_point start_ = std::chrono::system_clock::now();
};

}  // namespace kovu::DirectionsX
