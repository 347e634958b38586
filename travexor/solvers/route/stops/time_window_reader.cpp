/*
 * Turns the two time window fields of a stop row into one UTC window, or into a warning and a
 * status on the row. Each bound is first read alone, then shifted to UTC where the fields hold
 * local time, and only then are the two judged as a pair, so the order check compares UTC values.
 * A fault travels inside its bound, as a pointer to the message, until the pair is judged.
 */
#include "travexor/solvers/route/stops/time_window_reader.h"

#include "travexor/solvers/route/errors.h"
#include "travexor/solvers/route/messages.h"

namespace kovu::route {
namespace {

struct BoundFaults {
  const ResourceString& too_early;
  const ResourceString& too_late;
  const ResourceString& local_without_date;
};

constexpr BoundFaults kStartFaults{Message::WindowStartBefore1970, Message::WindowStartAfter9999,
                                   Message::LocalWindowStartWithUtcStart};
constexpr BoundFaults kEndFaults{Message::WindowEndBefore1970, Message::WindowEndAfter9999,
                                 Message::LocalWindowEndWithUtcStart};

struct Bound {
  WindowForm form = WindowForm::kNone;
  double value = 0;
  const ResourceString* fault = nullptr;
};

Bound ReadBound(const Variant& field, const BoundFaults& faults, const TimeSettings& time, double start_date) {
  if (!field.HasValue()) return {};
  const double value = field.ToDouble();
  if (value >= 0 && value < 1) {
    if (time.is_utc && !time.input_fields_are_utc) return {.fault = &faults.local_without_date};
    return {WindowForm::kTimeOfDay, value + start_date};
  }
  const TimeRange range = ClassifyTimeValue(value);
  if (range == TimeRange::kTooLate) return {.fault = &faults.too_late};
  if (range == TimeRange::kTooEarly || IsWeekdayTimeValue(value)) return {.fault = &faults.too_early};
  return {WindowForm::kDated, value};
}

const ResourceString* FaultOf(const Bound& start, const Bound& end) {
  if (start.fault) return start.fault;
  if (end.fault) return end.fault;
  if (start.form == WindowForm::kNone || end.form == WindowForm::kNone) return nullptr;
  if (start.form != end.form) {
    return start.form == WindowForm::kTimeOfDay ? &Message::WindowStartWithoutDate : &Message::WindowEndWithoutDate;
  }
  // Equal bounds pass. Two times of day fall on the same date, so a window from 0.9 to 0.1 is
  // refused, not carried past midnight.
  return end.value < start.value ? &Message::WindowStartAfterEnd : nullptr;
}

}  // namespace

TimeWindowReader::TimeWindowReader(const RouteJob& job)
    : job_(job),
      start_field_(job.stops().FieldIndex(kWindowStartField)),
      end_field_(job.stops().FieldIndex(kWindowEndField)) {}

std::optional<StopTimeWindow> TimeWindowReader::ReadStopTimeWindow(Row& row, const LocationRecord& stop,
                                                                   double start_date) const {
  const auto read = [&](int field, const BoundFaults& faults) {
    Bound bound = ReadBound(row.Value(field), faults, job_.time(), start_date);
    // A faulty bound keeps the form kNone, so it is never converted.
    if (bound.form != WindowForm::kNone && !job_.time().input_fields_are_utc) {
      bound.value = job_.LocalToUtc(stop, TimeOfDay{bound.value}).days;
    }
    return bound;
  };
  const Bound start = read(start_field_, kStartFaults);
  const Bound end = read(end_field_, kEndFaults);

  if (const ResourceString* fault = FaultOf(start, end)) {
    WriteLocationStatus(row, LocationStatus::kInvalidFieldValues);
    job_.session().Warn(route_error::kInvalidTimeWindow, (*fault)(LocationName(row), job_.stops_name()));
    return {};
  }
  // A missing start stays 0. kNone is the lowest form, so the larger of the two is the form of
  // whichever bound was given.
  return StopTimeWindow{{start.value, end.form == WindowForm::kNone ? TimeWindow::kOpenEnd : end.value},
                        std::max(start.form, end.form)};
}

}  // namespace kovu::route
