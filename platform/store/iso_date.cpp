/*
 * Turns ISO 8601 text into OLE dates and OLE dates back into text. Parsing runs a single Scanner
 * from left to right through the day, the time and the zone offset; each step consumes its piece,
 * so their order matters. A failed step doesn't stop the scan but marks the Scanner, which is
 * asked once at the end.
 */
#include "platform/store/iso_date.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace kovu {
namespace {

using std::chrono::days;
using std::chrono::milliseconds;
using std::chrono::minutes;

constexpr std::chrono::sys_days kOleEpoch = std::chrono::year(1899) / 12 / 30;
constexpr double kMillisecondsPerDay = 86'400'000;

/// The fraction of an OLE date is the time of day whatever its sign.
milliseconds SinceEpoch(double date) {
  // For -1.25 the day is -1 and the fraction 0.25, giving 06:00 on 1899-12-29, 18 hours before the
  // epoch.
  const double day = std::trunc(date);
  return days(static_cast<int>(day)) + milliseconds(std::llround(std::abs(date - day) * kMillisecondsPerDay));
}

double ToDays(milliseconds duration) { return static_cast<double>(duration.count()) / kMillisecondsPerDay; }

/// Reads the pieces of a text from the left, and remembers when one was not there.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : rest_(text) {}

  bool AtEnd() const { return rest_.empty(); }
  bool Succeeded() const { return !failed_ && AtEnd(); }
  // A failure sticks, so later pieces may be scanned from nonsense without hiding it.
  void Require(bool condition) { failed_ |= !condition; }

  bool Accept(std::string_view any_of) {
    if (AtEnd() || any_of.find(rest_.front()) == std::string_view::npos) return false;
    rest_.remove_prefix(1);
    return true;
  }

  int Number(int max) {
    int number = 0;
    Require(AtDigit());
    // Takes at most four digits for a year and two otherwise, so "+0230" splits into 02 and 30.
    // Fewer digits also pass.
    for (int digits = max > 99 ? 4 : 2; digits > 0 && AtDigit(); --digits) number = number * 10 + TakeDigit();
    Require(number <= max);
    return number;
  }

  double Fraction() {
    double fraction = 0;
    for (double unit = 0.1; AtDigit(); unit /= 10) fraction += unit * TakeDigit();
    return fraction;
  }

 private:
  bool AtDigit() const { return !AtEnd() && rest_.front() >= '0' && rest_.front() <= '9'; }

  int TakeDigit() {
    const int digit = rest_.front() - '0';
    rest_.remove_prefix(1);
    return digit;
  }

  std::string_view rest_;
  bool failed_ = false;
};

days ScanDay(Scanner& text) {
  const int year = text.Number(9999);
  text.Require(text.Accept("-/"));
  const int month = text.Number(12);
  text.Require(text.Accept("-/"));
  const auto day = std::chrono::year(year) / month / text.Number(31);
  text.Require(day.ok());
  // An impossible day such as February 30 has already failed the scan; the 0 is only a
  // placeholder.
  return day.ok() ? std::chrono::sys_days(day) - kOleEpoch : days(0);
}

milliseconds ScanTime(Scanner& text) {
  milliseconds time = std::chrono::hours(text.Number(23));
  text.Require(text.Accept(":"));
  time += minutes(text.Number(59));
  if (text.Accept(":")) time += std::chrono::seconds(text.Number(59));
  // .9996 would round to 1000 ms and spill into the next second, hence the cap.
  if (text.Accept(".")) time += milliseconds(std::min(999LL, std::llround(text.Fraction() * 1000)));
  return time;
}

int ScanOffset(Scanner& text) {
  if (text.Accept("Z")) return 0;
  const int sign = text.Accept("+") ? 1 : text.Accept("-") ? -1 : 0;
  if (sign == 0) return 0;
  const int hours = text.Number(23);
  text.Accept(":");
  return sign * (hours * 60 + (text.AtEnd() ? 0 : text.Number(59)));
}

}  // namespace

double IsoDate::Instant() const { return ToDays(SinceEpoch(local) - minutes(offset_minutes)); }

std::optional<IsoDate> IsoDate::Parse(std::string_view text) {
  Scanner scanner(text);
  // In "08:30" the colon is at 2, so there is no day; without a colon, npos counts as having one.
  const bool has_day = text.find(':') > 2;
  const days day = has_day ? ScanDay(scanner) : days(0);
  const milliseconds time = !has_day || scanner.Accept("T ") ? ScanTime(scanner) : milliseconds(0);
  const int offset = ScanOffset(scanner);
  if (!scanner.Succeeded()) return std::nullopt;
  // Before the epoch the time is subtracted, since an OLE fraction points away from zero: day -1
  // at 06:00 becomes -1.25.
  return IsoDate{ToDays(day < days(0) ? day - time : day + time), offset};
}

std::string IsoDayText(OleDate date) {
  const CivilTime time = date.ToCivil();
  return fmt::format("{:04}-{:02}-{:02}", time.year, time.month, time.day);
}

std::string IsoTimeText(OleDate date) {
  const CivilTime time = date.ToCivil();
  return fmt::format("{:02}:{:02}:{:02}.{:03}", time.hour, time.minute, time.second, time.millisecond);
}

}  // namespace kovu
