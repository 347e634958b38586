#pragma once

// A time on a weekday without a calendar date is stored as a date from Monday 1990-01-01 to Sunday 1990-01-07.

namespace kovu {

bool IsGenericWeekdayDate(double date);

/// The generic date of a weekday number (0 today, 1 Sunday to 7 Saturday) whose fraction is the time of day. Any other
/// value is given back as it is.
double WeekdayToGenericDate(double weekday);

/// The first date from today on that falls on a generic date's weekday, at the same time of day. Any other date is
/// given back as it is.
double ResolveGenericWeekdayDate(double date);

}  // namespace kovu
