#pragma once

#include <cstdint>

#include "travexor/interfaces/enums.h"

// A time value is the fraction of a day plus either a day code (0 today, 1 Sunday to 7 Saturday) or an OLE date.

namespace kovu {

struct NetworkAttribute;

inline constexpr int32_t kCalendarDate = -1;
inline constexpr int32_t kToday = 0;

struct TimeParts {
  int32_t day_code = kCalendarDate;
  double date = -1;  ///< Counts only with kCalendarDate.
  double fraction = 0;
};

/// Throws E_INVALIDARG for a day code or a fraction out of range.
double ComposeTimeValue(const TimeParts& parts);
TimeParts SplitTimeValue(double value);

enum class TimeRange : int32_t { kTooEarly = -1, kUsable = 0, kTooLate = 1 };

/// Day codes and the dates from 1970 to 9999 are usable.
TimeRange ClassifyTimeValue(double value);

/// Whether it names a day of the week, rather than today or a date.
bool IsWeekdayTimeValue(double value);

/// The way of following the clock that a time value implies.
DateTimeSynchronizeUsage ClassifyTimeOfDay(TimeOfDayUsage usage, double value);

/// The local date, without a time.
double Today();

/// Whether the attribute follows a timetable, which knows weekdays without dates. Null does not.
bool AttributeTakesWeekdayDates(const NetworkAttribute* attribute);

/// The date and time at which a time value is evaluated: a weekday is the next such day from `today` on.
double ResolveTimeOfDay(double value, double today, const NetworkAttribute* impedance = nullptr);

/// When a solver's travel takes place.
struct TimeSettings {
  double time_of_day = 1.0 / 3;
  TimeOfDayUsage usage = TimeOfDayUsage::kNotUsed;
  bool is_utc = false;
  bool input_fields_are_utc = false;
  DateTimeSynchronizeUsage synchronize = DateTimeSynchronizeUsage::kNone;

  bool IsUsed() const { return usage != TimeOfDayUsage::kNotUsed; }

  /// Each throws for a value out of range, and then changes nothing.
  void SetTimeOfDay(double value);
  void SetUsage(TimeOfDayUsage value);
  void Synchronize(DateTimeSynchronizeUsage value, double today);

  /// For settings that were stored without a way of following the clock.
  void DeriveSynchronizeUsage() { synchronize = ClassifyTimeOfDay(usage, time_of_day); }
};

}  // namespace kovu
