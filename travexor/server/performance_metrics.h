#pragma once

#include <mutex>
#include <vector>

// The figures of the request that the process is answering, which the server logs and may return. There is one record
// per process; each worker process answers one request at a time.
namespace kovu {

class PerformanceMetrics {
 public:
  /// The total impedance of each route of the latest solve.
  std::vector<double> Impedances() const;
  void SetImpedances(std::vector<double> impedances);

 private:
  mutable std::mutex mutex_;
  std::vector<double> impedances_;
};

PerformanceMetrics& GetPerformanceMetrics();

}  // namespace kovu
