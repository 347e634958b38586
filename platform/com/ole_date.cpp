#include "platform/com/ole_date.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cwctype>

#include "platform/com/utf8.h"

namespace kovu {
namespace {

namespace chrono = std::chrono;
using Instant = chrono::sys_time<chrono::milliseconds>;

constexpr int64_t kMillisecondsPerDay = 86'400'000;
constexpr int64_t kUnixEpochDay = 25569;

Instant ToInstant(OleDate date) { return Instant(chrono::milliseconds(date.ToUnixMilliseconds())); }

class DateScanner {
 public:
  explicit DateScanner(std::wstring_view text) : rest_(text) { SkipBlanks(); }

  std::optional<CivilTime> Scan() {
    CivilTime time;
    if (rest_.empty()) return std::nullopt;
    if (rest_.find_first_of(L"/-") < rest_.find(L':')) {
      if (!ScanDate(time)) return std::nullopt;
      Accept(L"T");
      SkipBlanks();
    }
    if (!rest_.empty() && !ScanTime(time)) return std::nullopt;
    SkipBlanks();
    return rest_.empty() ? std::optional(time) : std::nullopt;
  }

 private:
  bool ScanDate(CivilTime& time) {
    int first = 0;
    const size_t first_digits = Number(first);
    if (first_digits == 0 || !Separator()) return false;
    if (first_digits > 2) {
      time.year = first;
      return Number(time.month) && Separator() && Number(time.day);
    }
    time.month = first;
    if (!Number(time.day) || !Separator()) return false;
    const size_t year_digits = Number(time.year);
    if (year_digits <= 2) time.year += time.year < 50 ? 2000 : 1900;
    return year_digits > 0;
  }

  bool ScanTime(CivilTime& time) {
    if (!Number(time.hour)) return false;
    const bool has_minutes = Accept(L":");
    if (has_minutes && !Number(time.minute)) return false;
    if (Accept(L":") && !Number(time.second)) return false;
    if (Accept(L".")) {
      int fraction = 0;
      const size_t digits = Number(fraction);
      time.millisecond = static_cast<int>(fraction * 1000.0 / std::pow(10.0, digits));
    }
    SkipBlanks();
    const bool afternoon = Accept(L"PM");
    if (!afternoon && !Accept(L"AM")) {
      Accept(L"Z");
      return has_minutes;
    }
    if (time.hour > 12) return afternoon;
    time.hour = time.hour % 12 + (afternoon ? 12 : 0);
    return true;
  }

  // Returns the number of digits read.
  size_t Number(int& value) {
    size_t digits = 0;
    for (value = 0; digits < 9 && !rest_.empty() && std::iswdigit(rest_.front()); ++digits, rest_.remove_prefix(1)) {
      value = value * 10 + (rest_.front() - L'0');
    }
    return digits;
  }

  bool Separator() { return Accept(L"/") || Accept(L"-"); }

  bool Accept(std::wstring_view word) {
    const auto same = [](wchar_t a, wchar_t b) { return static_cast<wchar_t>(std::towupper(a)) == b; };
    if (!std::ranges::equal(rest_.substr(0, word.size()), word, same)) return false;
    rest_.remove_prefix(word.size());
    return true;
  }

  void SkipBlanks() {
    while (Accept(L" ")) continue;
  }

  std::wstring_view rest_;
};

}  // namespace

std::optional<OleDate> OleDate::FromCivil(const CivilTime& time) {
  const auto within = [](int value, int least, int most) { return value >= least && value <= most; };
  if (!within(time.year, 100, 9999) || !within(time.month, 1, 12) || !within(time.day, 1, 31) ||
      !within(time.hour, 0, 23) || !within(time.minute, 0, 59) || !within(time.second, 0, 59) ||
      !within(time.millisecond, 0, 999)) {
    return std::nullopt;
  }
  const chrono::year_month_day date = chrono::year(time.year) / time.month / time.day;
  if (!date.ok()) return std::nullopt;
  const Instant instant = chrono::sys_days(date) + chrono::hours(time.hour) + chrono::minutes(time.minute) +
                          chrono::seconds(time.second) + chrono::milliseconds(time.millisecond);
  return FromUnixMilliseconds(instant.time_since_epoch().count());
}

OleDate OleDate::FromUnixMilliseconds(int64_t milliseconds) {
  const int64_t of_day = (milliseconds % kMillisecondsPerDay + kMillisecondsPerDay) % kMillisecondsPerDay;
  const auto day =
      static_cast<double>(milliseconds / kMillisecondsPerDay - (milliseconds < 0 && of_day > 0) + kUnixEpochDay);
  const double fraction = static_cast<double>(of_day) / kMillisecondsPerDay;
  return {day < 0 ? day - fraction : day + fraction};
}

std::optional<OleDate> OleDate::Parse(std::wstring_view text) {
  const std::optional<CivilTime> time = DateScanner(text).Scan();
  return time ? FromCivil(*time) : std::nullopt;
}

int64_t OleDate::ToUnixMilliseconds() const {
  const double valid = std::isnan(days) ? 0 : std::clamp(days, -657434.99999, 2958465.99999);
  const auto day = static_cast<int64_t>(valid);
  return (day - kUnixEpochDay) * kMillisecondsPerDay + std::llround(std::abs(valid - day) * kMillisecondsPerDay);
}

CivilTime OleDate::ToCivil() const {
  const Instant instant = ToInstant(*this);
  const auto midnight = chrono::floor<chrono::days>(instant);
  const chrono::year_month_day date(midnight);
  const chrono::hh_mm_ss clock(instant - midnight);
  return {static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          static_cast<int>(clock.hours().count()),
          static_cast<int>(clock.minutes().count()),
          static_cast<int>(clock.seconds().count()),
          static_cast<int>(clock.subseconds().count())};
}

int OleDate::DayOfWeek() const {
  return static_cast<int>(chrono::weekday(chrono::floor<chrono::days>(ToInstant(*this))).c_encoding());
}

std::wstring OleDate::ToString() const {
  const CivilTime time = FromUnixMilliseconds(ToUnixMilliseconds() + 500).ToCivil();
  const std::string clock = fmt::format("{}:{:02}:{:02} {}", (time.hour + 11) % 12 + 1, time.minute, time.second,
                                        time.hour < 12 ? "AM" : "PM");
  if (CivilTime{time.year, time.month, time.day} == CivilTime{}) return FromUtf8(clock);
  const std::string date = fmt::format("{}/{}/{}", time.month, time.day, time.year);
  return FromUtf8(time.hour == 0 && time.minute == 0 && time.second == 0 ? date : date + ' ' + clock);
}

}  // namespace kovu
