/*
 * Time values pack a day and a fraction of a day into one double, and these functions compose,
 * split, classify and resolve them. Resolving splits a value and turns its day code into a date
 * relative to a given today. The settings use both steps to rewrite their stored time when the way
 * of following the clock changes, and check their arguments before they assign a member.
 */
#include "travexor/solvers/framework/definition/time_settings.h"

#include <cmath>
#include <ctime>

#include "platform/com/ole_date.h"
#include "platform/network/network_schema.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu {
namespace {

constexpr int kWeekdays = 7;
constexpr double kFirstDate = 25569;  // 1970-01-01
constexpr double kLastDate = 2958464.99999;
constexpr double kTimetableSunday = 32880;  // 1990-01-07

bool HasDayCode(double value) { return value >= 0 && value < kWeekdays + 1; }

int32_t DayCodeOf(double date) { return OleDate{date}.DayOfWeek() + 1; }

void RequireArgument(bool holds) {
  if (!holds) throw HrException(E_INVALIDARG, Message::InvalidArgument);
}

}  // namespace

double ComposeTimeValue(const TimeParts& parts) {
  RequireArgument(parts.day_code >= kCalendarDate && parts.day_code <= kWeekdays);
  RequireArgument(parts.fraction >= 0 && parts.fraction < 1);
  return (parts.day_code == kCalendarDate ? parts.date : parts.day_code) + parts.fraction;
}

TimeParts SplitTimeValue(double value) {
  const double whole = std::floor(value);
  // 2.5 splits into day code 2, a Monday, and noon; 45000.25 keeps the default code for a calendar
  // date, with 45000 as the date and 6:00 as the time.
  if (HasDayCode(value)) return {.day_code = static_cast<int32_t>(whole), .fraction = value - whole};
  return {.date = whole, .fraction = value - whole};
}

TimeRange ClassifyTimeValue(double value) {
  if (value > kLastDate) return TimeRange::kTooLate;
  // Day codes lie far below the first date, so they need a test of their own. NaN fails both tests
  // and counts as too early.
  return HasDayCode(value) || value >= kFirstDate ? TimeRange::kUsable : TimeRange::kTooEarly;
}

bool IsWeekdayTimeValue(double value) { return SplitTimeValue(value).day_code > kToday; }

DateTimeSynchronizeUsage ClassifyTimeOfDay(TimeOfDayUsage usage, double value) {
  if (usage == TimeOfDayUsage::kNotUsed) return DateTimeSynchronizeUsage::kNone;
  if (!HasDayCode(value)) return DateTimeSynchronizeUsage::kCustomDateAndTimeOfDay;
  return IsWeekdayTimeValue(value) ? DateTimeSynchronizeUsage::kDayOfWeek : DateTimeSynchronizeUsage::kToday;
}

double Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return OleDate::FromCivil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}).value().days;
}

bool AttributeTakesWeekdayDates(const NetworkAttribute* attribute) {
  return attribute && attribute->HasUnsupportedEvaluator(UnsupportedEvaluator::Kind::kPublicTransit);
}

double ResolveTimeOfDay(double value, double today, const NetworkAttribute* impedance) {
  const TimeParts parts = SplitTimeValue(value);
  if (parts.day_code == kCalendarDate) return value;
  if (parts.day_code == kToday) return today + parts.fraction;
  // Value 2.5 becomes 32881.5, noon on the Monday after that Sunday.
  if (AttributeTakesWeekdayDates(impedance)) return kTimetableSunday + parts.day_code - 1 + parts.fraction;
  // Adding a week keeps the remainder from going negative: on a Wednesday, code 4, Monday gives (2
  // - 4 + 7) % 7 = 5 days ahead. The same weekday gives 0, so it stays today even if the hour has
  // passed.
  return today + (parts.day_code - DayCodeOf(today) + kWeekdays) % kWeekdays + parts.fraction;
}

void TimeSettings::SetTimeOfDay(double value) {
  const TimeRange range = ClassifyTimeValue(value);
  if (range == TimeRange::kTooEarly) throw HrException(solver_error::kTimeBefore1970, Message::TimeBefore1970);
  if (range == TimeRange::kTooLate) throw HrException(solver_error::kTimeAfter9999, Message::TimeAfter9999);
  time_of_day = value;
}

void TimeSettings::SetUsage(TimeOfDayUsage value) {
  RequireArgument(value >= TimeOfDayUsage::kNotUsed && value <= TimeOfDayUsage::kEndTime);
  usage = value;
}

void TimeSettings::Synchronize(DateTimeSynchronizeUsage value, double today) {
  using enum DateTimeSynchronizeUsage;
  RequireArgument(value >= kNone && value <= kDayOfWeek);
  synchronize = value;
  if (value == kNone) return SetUsage(TimeOfDayUsage::kNotUsed);
  if (!IsUsed()) usage = TimeOfDayUsage::kStartTime;

  const double fraction = SplitTimeValue(time_of_day).fraction;
  const double resolved = ResolveTimeOfDay(time_of_day, today);
  if (value == kCustomDateAndTimeOfDay) time_of_day = resolved;
  if (value == kToday || value == kNow) time_of_day = fraction;
  // Going through the resolved date gives a weekday to today's code and to calendar dates as well:
  // 0.5 on a Wednesday becomes 4.5, and 4.5 stays 4.5.
  if (value == kDayOfWeek) time_of_day = DayCodeOf(std::floor(resolved)) + fraction;
}

}  // namespace kovu
