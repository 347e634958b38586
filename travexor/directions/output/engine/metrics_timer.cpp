/*
 * Measures the time from a timer's construction to its destruction and adds it to the run's
 * messages as one JSON text. The constructor reads the solver's overrides once, and the destructor
 * does the reporting, so the timer covers the scope it is declared in. The messages are held by
 * reference and must outlive it.
 */
#include "travexor/directions/output/engine/metrics_timer.h"

#include "platform/com/calls.h"
#include "platform/framework/property_set.h"
#include "travexor/base/diagnostics_record.h"
#include "travexor/interfaces/solver.h"

namespace kovu::DirectionsX {
namespace {

using Clock = std::chrono::system_clock;

constexpr int32_t kPerformanceMetricsCode = 30348;

/// Only the number 1 asks for them; a boolean true is -1.
bool ReadReturnPerformanceMetrics(IRZContext& context) {
  // A context without a solver, or a solver without overrides, leaves the metrics off.
  const auto solver = As<IRZSolverOverrides>(Get(context, &IRZContext::get_Solver));
  const Ref<PropertySet> overrides = solver ? Get(solver, &IRZSolverOverrides::get_SolverOverrides) : nullptr;
  return overrides && overrides->GetProperty(L"ReturnPerformanceMetrics").TryInt32() == 1;
}

}  // namespace

// The start time is a later member with its own initializer, so the clock starts after the
// overrides have been read.
DirectionsMetricsTimer::DirectionsMetricsTimer(IRZContext& context, Messages& messages)
    : messages_(messages), enabled_(ReadReturnPerformanceMetrics(context)) {}

DirectionsMetricsTimer::~DirectionsMetricsTimer() {
  // This goes first, so that the error info of a failed run outlasts the calls made while
  // reporting.
  const PreserveErrorInfo failure_of_the_run;
  // A destructor must not throw, least of all while another exception unwinds the stack, so the
  // report runs inside Guard.
  if (enabled_) Guard([&] { WriteDirectionsPerformanceMetrics(); });
}

void DirectionsMetricsTimer::WriteDirectionsPerformanceMetrics() const {
  // Taken before the JSON is built, so that the elapsed time leaves out the report itself.
  const Clock::time_point end = Clock::now();
  Json metrics;
  metrics.Set(L"Component", L"RZDirectionsEngine")
      .Set(L"ElapsedTimeInSeconds", std::chrono::duration<double>(end - start_).count())
      .Set(L"EndTime", LocalTimeText(Clock::to_time_t(end)))
      .Set(L"StartTime", LocalTimeText(Clock::to_time_t(start_)));
  messages_.Add(Severity::kInformative, kPerformanceMetricsCode, metrics.ToString());
}

}  // namespace kovu::DirectionsX
