/*
 * Prints benchmark figures in aligned columns, either in their own unit or as multiples of the
 * sweep time. A missed bound is only marked in the text and does not stop the program.
 */
#include "bench/support/report.h"

#include <fmt/format.h>
#include <sys/resource.h>

#include "bench/support/sweep.h"

namespace kovu::bench {

void Report(std::string_view what, double figure, std::string_view unit, double at_most) {
  fmt::print("{:<66} {:>9.4g} {:<7} at most {:<6g} {}\n", what, figure, unit, at_most,
             figure <= at_most ? "ok" : "MISSED");
  // Flushed so that the line is out even if a later measurement aborts.
  std::fflush(stdout);
}

void ReportSweeps(std::string_view what, double seconds, double at_most_sweeps) {
  Report(what, seconds / SweepSeconds(), "sweeps", at_most_sweeps);
}

void Report(std::string_view what, double figure, std::string_view unit) {
  fmt::print("{:<66} {:>9.4g} {}\n", what, figure, unit);
  std::fflush(stdout);
}

void ReportSweeps(std::string_view what, double seconds) { Report(what, seconds / SweepSeconds(), "sweeps"); }

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives this peak in kilobytes.
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

}  // namespace kovu::bench
