#pragma once

#include <optional>

#include "travexor/solvers/route/route_job.h"

namespace kovu::route {

inline constexpr std::wstring_view kWindowStartField = L"TimeWindowStart";
inline constexpr std::wstring_view kWindowEndField = L"TimeWindowEnd";

/// How the bounds of a time window were given.
enum class WindowForm { kNone, kTimeOfDay, kDated };

struct StopTimeWindow {
  TimeWindow window;
  WindowForm form = WindowForm::kNone;
};

/// Reads the time windows of stops as UTC dates.
class TimeWindowReader {
 public:
  explicit TimeWindowReader(const RouteJob& job);

  /// A time of day falls on `start_date`. For a window that cannot be used the answer is nothing, and the stop gets
  /// its status and a warning.
  std::optional<StopTimeWindow> ReadStopTimeWindow(Row& row, const LocationRecord& stop, double start_date) const;

 private:
  const RouteJob& job_;
  int start_field_;
  int end_field_;
};

}  // namespace kovu::route
