/*
 * Maps weekday numbers onto one fixed generic week, and dates in that week onto the seven days
 * that start with the local today, keeping the time of day.
 */
#include "travexor/base/weekday_dates.h"

#include <cmath>
#include <ctime>

#include "platform/com/ole_date.h"

namespace kovu {
namespace {

constexpr double kGenericMonday = 32874;
constexpr int kDaysPerWeek = 7;

OleDate LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return OleDate::FromCivil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}).value();
}

double TimeOfDay(double date) { return date - std::floor(date); }

}  // namespace

bool IsGenericWeekdayDate(double date) { return date >= kGenericMonday && date < kGenericMonday + kDaysPerWeek; }

double WeekdayToGenericDate(double weekday) {
  // Written as a negation so that NaN is returned unchanged too.
  if (!(weekday >= 0 && weekday < kDaysPerWeek + 1)) return weekday;
  const int days_after_sunday = weekday < 1 ? LocalToday().DayOfWeek() : static_cast<int>(weekday) - 1;
  // Shifts the week to start on Monday: 2.5 gives 32874.5, and Sunday, 1, gives 32880.
  return kGenericMonday + (days_after_sunday + kDaysPerWeek - 1) % kDaysPerWeek + TimeOfDay(weekday);
}

double ResolveGenericWeekdayDate(double date) {
  if (!IsGenericWeekdayDate(date)) return date;
  const OleDate today = LocalToday();
  // Adding 7 keeps the remainder from going negative: from Friday to Monday it is (1 - 5 + 7) % 7
  // = 3. Today's own weekday gives 0, whatever the time.
  const int days_ahead = (OleDate{std::floor(date)}.DayOfWeek() - today.DayOfWeek() + kDaysPerWeek) % kDaysPerWeek;
  return today.days + days_ahead + TimeOfDay(date);
}

}  // namespace kovu
