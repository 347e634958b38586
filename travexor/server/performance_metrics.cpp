#include "travexor/server/performance_metrics.h"

namespace kovu {

std::vector<double> PerformanceMetrics::Impedances() const {
  std::lock_guard lock(mutex_);
  return impedances_;
}

void PerformanceMetrics::SetImpedances(std::vector<double> impedances) {
  std::lock_guard lock(mutex_);
  impedances_ = std::move(impedances);
}

PerformanceMetrics& GetPerformanceMetrics() {
  static PerformanceMetrics metrics;
  return metrics;
}

}  // namespace kovu
