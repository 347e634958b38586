#pragma once

#include <chrono>
#include <string_view>

// Every benchmark prints its figures through these, one line each, beside their bounds.

namespace kovu::bench {

template <class Body>
double Seconds(Body&& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(std::string_view what, double figure, std::string_view unit, double at_most);
void ReportSweeps(std::string_view what, double seconds, double at_most_sweeps);

// A figure shown for comparison or description, which has no bound to meet.
void Report(std::string_view what, double figure, std::string_view unit);
void ReportSweeps(std::string_view what, double seconds);

/// The most memory that this process has held so far.
double PeakMegabytes();

}  // namespace kovu::bench
