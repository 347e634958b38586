#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/ole_date.h"

namespace kovu {

/// When in the year the clocks change, such as the last Sunday of March at 02:00. All zero when they never do.
struct ClockChange {
  int32_t month = 0;        ///< 1 to 12.
  int32_t week = 0;         ///< 1 to 4, or 5 for the last.
  int32_t day_of_week = 0;  ///< 0 is Sunday.
  int32_t minute_of_day = 0;

  bool operator==(const ClockChange&) const = default;
};

/// The rule that a zone follows from its last change of law onwards.
struct TimeZoneRule {
  int32_t last_irregular_year = 0;  ///< The rule holds for every later year.
  int32_t standard_offset_minutes = 0;
  int32_t daylight_saving_minutes = 0;
  ClockChange to_standard;
  ClockChange to_daylight;
};

/// A time zone with its history of daylight saving. Cheap to copy and safe to share between
/// threads.
class TimeZone {
 public:
  /// UTC.
  TimeZone();

  /// By IANA name ("Europe/Vaduz") or Windows name ("W. Europe Standard Time").
  static std::optional<TimeZone> Find(std::wstring_view name);
  /// As Find, but throws E_INVALIDARG for an unknown name.
  static TimeZone Named(std::wstring_view name);

  const std::wstring& IanaName() const;
  /// Empty for the few zones that have none.
  std::wstring WindowsName() const;

  /// Local time minus UTC at that moment.
  double OffsetMinutes(OleDate utc) const;
  bool IsDaylightSaving(OleDate utc) const;

  OleDate ToLocal(OleDate utc) const;
  /// The first moment after `utc` at which the offset changes, or with `backward` the last one at or before it; none
  /// where the offset never changes again.
  std::optional<OleDate> NextChange(OleDate utc, bool backward = false) const;
  /// A local time that occurs twice is taken the first time; one that is skipped has the offset before the change.
  OleDate ToUtc(OleDate local) const;

  TimeZoneRule CurrentRule() const;

  bool operator==(const TimeZone& other) const { return IanaName() == other.IanaName(); }

 private:
  struct Data;
  explicit TimeZone(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

  std::shared_ptr<const Data> data_;
};

OleDate UtcNow();
/// The time now on the clock of the process's zone, as the system gives it, whether by a zone's name or by a rule
/// such as "<+14>-14".
OleDate LocalNow();

}  // namespace kovu
