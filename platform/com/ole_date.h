#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovu {

/// The day of dates in smaller units.
inline constexpr double kMinutesPerDay = 1440;
inline constexpr double kSecondsPerDay = 86'400;

struct CivilTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  friend constexpr auto operator<=>(const CivilTime&, const CivilTime&) = default;
};

/// A date and time without a zone: days since 1899-12-30, with the time of day as the fraction. Before that day the
/// fraction still counts forwards, so -1.25 is 06:00 on 1899-12-29.
struct OleDate {
  double days = 0;

  /// Nothing for a date or time that does not exist, or a year outside 100 to 9999.
  static std::optional<OleDate> FromCivil(const CivilTime& time);
  static OleDate FromUnixMilliseconds(int64_t milliseconds);
  /// Reads "3/14/2026 2:05:09 PM" or "2026-03-14T14:05:09.250"; the date, the time or the seconds may be left out.
  static std::optional<OleDate> Parse(std::wstring_view text);

  /// Whether it lies in the years 100 to 9999. The conversions below take any other value as the nearest that does.
  bool IsValid() const { return days > -657435 && days < 2958466; }
  /// Rounded to the millisecond.
  int64_t ToUnixMilliseconds() const;
  CivilTime ToCivil() const;
  /// 0 for Sunday to 6 for Saturday.
  int DayOfWeek() const;
  /// "3/14/2026 2:05:09 PM", to the second. Midnight and the date 1899-12-30 are left out.
  std::wstring ToString() const;

  friend constexpr auto operator<=>(const OleDate&, const OleDate&) = default;
};

}  // namespace kovu
