#include "platform/framework/time_zone.h"

#include <unicode/basictz.h>
#include <unicode/dtrule.h>
#include <unicode/gregocal.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/com/error.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

constexpr int32_t kMillisecondsPerMinute = 60'000;
constexpr int32_t kLastWeek = 5;

/// Far enough ahead that every zone follows its final rule.
constexpr UDate kYear2200 = 7'258'118'400'000.0;

/// The whole millisecond that a date lies in. Rounded to the nearest one instead, a moment less than half a millisecond
/// before a change of offset, as travel times add up to, would take the offset that follows the change.
UDate IcuTime(OleDate date) {
  const int64_t nearest = date.ToUnixMilliseconds();
  const bool rounded_up = date.days >= 1 && OleDate::FromUnixMilliseconds(nearest).days > date.days;
  return static_cast<UDate>(rounded_up ? nearest - 1 : nearest);
}

/// Keeps the date's fraction of a millisecond, except near day 0, below which OLE dates do not run evenly. A whole
/// millisecond stays whole: added as a fraction of a day, it may end a hair below one, which the way back reads as the
/// millisecond before, and so an hour away at the end of an hour that the clocks skip or repeat.
OleDate AddMilliseconds(OleDate date, int32_t milliseconds) {
  const int64_t nearest = date.ToUnixMilliseconds();
  const bool whole = OleDate::FromUnixMilliseconds(nearest) == date;
  if (date.days >= 1 && !whole) return {date.days + milliseconds / 86'400'000.0};
  return OleDate::FromUnixMilliseconds(nearest + milliseconds);
}

std::wstring TextOf(const icu::UnicodeString& text) {
  std::string bytes;
  return FromUtf8(text.toUTF8String(bytes));
}

std::chrono::sys_days DayOf(UDate time) {
  using namespace std::chrono;
  return floor<days>(sys_time<milliseconds>(milliseconds(static_cast<int64_t>(time))));
}

int32_t YearOf(UDate time) { return static_cast<int32_t>(std::chrono::year_month_day(DayOf(time)).year()); }

int32_t TotalOffset(const icu::TimeZoneRule& rule) { return rule.getRawOffset() + rule.getDSTSavings(); }

int32_t WeekOf(const icu::DateTimeRule& rule) {
  if (rule.getDateRuleType() == icu::DateTimeRule::DOW) {
    return rule.getRuleWeekInMonth() < 0 ? kLastWeek : rule.getRuleWeekInMonth();
  }
  const int32_t first_day =
      rule.getRuleDayOfMonth() - (rule.getDateRuleType() == icu::DateTimeRule::DOW_LEQ_DOM ? 6 : 0);
  return std::min((first_day + 5) / 7 + 1, kLastWeek);
}

/// The time of the change is that of the clocks just before it.
ClockChange ChangeOf(const icu::TimeZoneTransition& transition, const icu::AnnualTimeZoneRule& annual) {
  const UDate local = transition.getTime() + TotalOffset(*transition.getFrom());
  const auto minutes = static_cast<int64_t>(local) / kMillisecondsPerMinute;
  return {.month = annual.getRule()->getRuleMonth() + 1,
          .week = WeekOf(*annual.getRule()),
          .day_of_week = static_cast<int32_t>(std::chrono::weekday(DayOf(local)).c_encoding()),
          .minute_of_day = static_cast<int32_t>(minutes % (24 * 60))};
}

}  // namespace

struct TimeZone::Data {
  explicit Data(icu::TimeZone* adopted) : zone(static_cast<icu::BasicTimeZone*>(adopted)) {
    icu::UnicodeString id;
    name = TextOf(zone->getID(id));
    // The zone works out its rules of transition on first use, which is not safe on several threads at once.
    icu::TimeZoneTransition first;
    zone->getNextTransition(0, false, first);
  }

  /// Standard and daylight offset in milliseconds.
  std::pair<int32_t, int32_t> OffsetsAt(OleDate utc) const {
    std::pair<int32_t, int32_t> offsets;
    UErrorCode status = U_ZERO_ERROR;
    zone->getOffset(IcuTime(utc), false, offsets.first, offsets.second, status);
    return offsets;
  }

  std::unique_ptr<const icu::BasicTimeZone> zone;
  std::wstring name;
};

TimeZone::TimeZone() {
  static const auto kUtc = std::make_shared<const Data>(icu::TimeZone::createTimeZone("Etc/UTC"));
  data_ = kUtc;
}

std::optional<TimeZone> TimeZone::Find(std::wstring_view name) {
  const auto given = icu::UnicodeString::fromUTF8(ToUtf8(name));
  icu::UnicodeString from_windows;
  UErrorCode status = U_ZERO_ERROR;
  icu::TimeZone::getIDForWindowsID(given, nullptr, from_windows, status);
  auto data =
      std::make_shared<const Data>(icu::TimeZone::createTimeZone(from_windows.isEmpty() ? given : from_windows));
  if (data->name == L"" UCAL_UNKNOWN_ZONE_ID) return std::nullopt;
  return TimeZone(std::move(data));
}

TimeZone TimeZone::Named(std::wstring_view name) {
  if (std::optional<TimeZone> zone = Find(name)) return *zone;
  throw HrException(E_INVALIDARG, L"There is no time zone \"" + std::wstring(name) + L"\".");
}

const std::wstring& TimeZone::IanaName() const { return data_->name; }

std::wstring TimeZone::WindowsName() const {
  icu::UnicodeString id;
  icu::UnicodeString name;
  UErrorCode status = U_ZERO_ERROR;
  return TextOf(icu::TimeZone::getWindowsID(data_->zone->getID(id), name, status));
}

double TimeZone::OffsetMinutes(OleDate utc) const {
  const auto [standard, daylight] = data_->OffsetsAt(utc);
  return static_cast<double>(standard + daylight) / kMillisecondsPerMinute;
}

bool TimeZone::IsDaylightSaving(OleDate utc) const { return data_->OffsetsAt(utc).second != 0; }

OleDate TimeZone::ToLocal(OleDate utc) const {
  const auto [standard, daylight] = data_->OffsetsAt(utc);
  return AddMilliseconds(utc, standard + daylight);
}

std::optional<OleDate> TimeZone::NextChange(OleDate utc, bool backward) const {
  icu::TimeZoneTransition change;
  UDate time = IcuTime(utc);
  bool inclusive = backward;
  while (backward ? data_->zone->getPreviousTransition(time, inclusive, change)
                  : data_->zone->getNextTransition(time, inclusive, change)) {
    // A change of law may move the standard offset and the daylight saving by the same amount.
    if (TotalOffset(*change.getFrom()) != TotalOffset(*change.getTo())) {
      return OleDate::FromUnixMilliseconds(static_cast<int64_t>(change.getTime()));
    }
    time = change.getTime();
    inclusive = false;
  }
  return std::nullopt;
}

OleDate TimeZone::ToUtc(OleDate local) const {
  int32_t standard = 0;
  int32_t daylight = 0;
  UErrorCode status = U_ZERO_ERROR;
  data_->zone->getOffsetFromLocal(IcuTime(local), UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, standard, daylight,
                                  status);
  return AddMilliseconds(local, -(standard + daylight));
}

TimeZoneRule TimeZone::CurrentRule() const {
  TimeZoneRule rule;
  rule.standard_offset_minutes = data_->zone->getRawOffset() / kMillisecondsPerMinute;
  icu::TimeZoneTransition change;
  // Back through the two yearly changes of the final rule, or to the last change of a zone that has none.
  for (UDate time = kYear2200; data_->zone->getPreviousTransition(time, false, change); time = change.getTime()) {
    const auto* annual = dynamic_cast<const icu::AnnualTimeZoneRule*>(change.getTo());
    rule.last_irregular_year = annual ? annual->getStartYear() - 1 : YearOf(change.getTime());
    if (!annual) break;
    if (annual->getDSTSavings() != 0) rule.daylight_saving_minutes = annual->getDSTSavings() / kMillisecondsPerMinute;
    (annual->getDSTSavings() != 0 ? rule.to_daylight : rule.to_standard) = ChangeOf(change, *annual);
    if (rule.to_daylight.month != 0 && rule.to_standard.month != 0) break;
  }
  return rule;
}

OleDate UtcNow() {
  const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  return OleDate::FromUnixMilliseconds(now.time_since_epoch().count());
}

OleDate LocalNow() {
  const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  return OleDate::FromUnixMilliseconds(now.time_since_epoch().count() + local.tm_gmtoff * int64_t{1000});
}

}  // namespace kovu
