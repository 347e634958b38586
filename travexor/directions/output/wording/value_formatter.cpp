/*
 * Turns lengths, durations and clock times into phrases in the run's language. Numbers go through
 * FormatDecimal and Quantity, which adds the unit word in the right plural form; the finished
 * pieces then fill the placeholders of a larger phrase. Each phrase is looked up and expanded in
 * ExpandDirectionsString, the one place where a failed lookup is reported. The formatter's own
 * fields are set once in the constructor, and every method is const.
 */
#include "travexor/directions/output/wording/value_formatter.h"

#include <cmath>

#include "travexor/directions/core/text/key_values.h"
#include "travexor/directions/data/issues.h"
#include "travexor/interfaces/directions_engine.h"

namespace kovu::DirectionsX {
namespace {

using enum presence;

/// Item and stop times are differences of running totals or shares of an edge, so a duration given as a whole minute,
/// or a whole and a half, can come out a few units in the last place short of it. This much more still counts and
/// rounds it as it was given; it is far below anything a minute shows.
constexpr double kMinutesOfRoundingNoise = 1e-9;

// Pairs the public length units with the keys that select a phrase in the resources.
constexpr std::pair<Units, key_distance_units> kLengthUnits[] = {
    {Units::kKilometers, key_distance_units::kilometers}, {Units::kMiles, key_distance_units::miles},
    {Units::kYards, key_distance_units::yards},           {Units::kFeet, key_distance_units::feet},
    {Units::kMeters, key_distance_units::meters},         {Units::kNauticalMiles, key_distance_units::nautical_miles},
};

/// A unit that gives way to a smaller one for short lengths, and drops its decimal for long ones.
struct LargeUnit {
  key_distance_units unit;
  // Lengths below this, in the large unit, are given in smaller_unit.
  double shortest;
  // Lengths from here on are shown as whole numbers.
  double whole_from;
  key_distance_units smaller_unit;
  double smaller_per_unit;
};

// So 0.05 miles becomes 264 feet, 2.14 miles shows as 2.1 and 12.3 miles as 12. Kilometers change
// over at 1 and 20: 0.4 becomes 400 meters.
constexpr LargeUnit kLargeUnits[] = {
    {key_distance_units::miles, 0.1, 10, key_distance_units::feet, 5280},
    {key_distance_units::kilometers, 1, 20, key_distance_units::meters, 1000},
};

// Null means that the unit has no smaller one, as with yards or feet. Otherwise the pointer is
// into the constant table and stays valid.
const LargeUnit* FindLargeUnit(key_distance_units unit) {
  const auto found = std::ranges::find(kLargeUnits, unit, &LargeUnit::unit);
  return found == std::end(kLargeUnits) ? nullptr : found;
}

// Adds half a minute and leaves the seconds for callers to ignore: 10:59:40 becomes 11:00:10 and
// is shown as 11:00. Doing this on the full time carries into the hour, day and year. An invalid
// date is thrown before it is converted.
CivilTime ToNearestMinute(double time) {
  constexpr int64_t kHalfMinute = 30'000;
  if (!OleDate{time}.IsValid()) throw HrException(E_FAIL, L"A time of the route is no valid date.");
  return OleDate::FromUnixMilliseconds(OleDate{time}.ToUnixMilliseconds() + kHalfMinute).ToCivil();
}

}  // namespace

std::wstring FormatDecimal(double value, bool one_decimal) {
  if (!one_decimal) return std::to_wstring(std::llround(value));
  // The fraction is rounded apart from the whole part and may reach ten tenths, which must carry:
  // 2.97 gives whole 2 and tenths 10, printed as 3.0.
  const double whole = std::floor(value);
  const long long tenths = std::llround((value - whole) * 10);
  return Format(L"{}.{}", std::llround(whole) + tenths / 10, tenths % 10);
}

std::wstring FormatClockTime(double time) {
  const CivilTime civil = ToNearestMinute(time);
  // Maps hours 0 to 23 onto a clock of 12: 0 and 12 both give 12, and 13 gives 1.
  return Format(L"{}:{:02} {}", (civil.hour + 11) % 12 + 1, civil.minute, civil.hour < 12 ? L"AM" : L"PM");
}

// The OLE day count starts at the end of 1899, so a bare time of day falls in that year and gets
// no date. FormatClockTime rounds the same original time again, so date and clock agree: 23:59:40
// shows the next day with 12:00 AM.
std::wstring FormatDateTime(double time) {
  constexpr int kFirstDatedYear = 1901;
  const CivilTime civil = ToNearestMinute(time);
  if (civil.year < kFirstDatedYear) return FormatClockTime(time);
  return Format(L"{}/{}/{} {}", civil.month, civil.day, civil.year, FormatClockTime(time));
}

// plural_rules_ is built from language_, which must stay declared before it. The resources and
// messages are held by reference and must outlive the formatter.
DirectionsValueFormatter::DirectionsValueFormatter(const directions_resources& resources,
                                                   const DirectionsRouteContext& context, double minutes_per_unit,
                                                   Messages& messages)
    : resources_(resources),
      messages_(messages),
      language_(context.settings.name_language),
      plural_rules_(FormatLanguageTag(language_)),
      length_unit_(MapValue(kLengthUnits, context.length_units)),
      minutes_per_unit_(minutes_per_unit),
      is_campus_(context.style == kCampusDirectionsStyle) {}

std::wstring DirectionsValueFormatter::FormatLength(double length) const {
  // Without a unit there is no phrase to look up; 0 prints as "0" and 2 as "2.0".
  if (length_unit_ == key_distance_units::none) return FormatDecimal(length, length > 0);
  key_distance_units unit = length_unit_;
  bool one_decimal = true;
  double least = 0.1;
  // Switching units also switches to whole numbers and a least value of 1, since tenths of a foot
  // or meter are not shown.
  if (const LargeUnit* large = FindLargeUnit(unit); large && length < large->shortest) {
    length *= large->smaller_per_unit;
    unit = large->smaller_unit;
    one_decimal = false;
    least = 1;
  } else if (large) {
    one_decimal = length < large->whole_from;
  }
  // A length below the least value gets the short distance phrase with that least value in it:
  // 0.0001 miles is 0.528 feet, so the phrase is given 1 foot. This also covers a length of 0,
  // which is why FormatZeroLength exists.
  const text_type phrase = length < least ? text_type::summaryShortDistancePlural : text_type::summaryDistancePlural;
  return Quantity({.stringId = phrase, .distanceUnits = unit}, std::max(length, least), one_decimal);
}

// Uses the smaller unit where there is one, so a run in miles starts from 0 feet.
std::wstring DirectionsValueFormatter::FormatZeroLength() const {
  if (length_unit_ == key_distance_units::none) return L"0";
  const LargeUnit* large = FindLargeUnit(length_unit_);
  return Quantity(
      {.stringId = text_type::summaryDistancePlural, .distanceUnits = large ? large->smaller_unit : length_unit_}, 0,
      false);
}

std::wstring DirectionsValueFormatter::FormatDuration(double time, Days days) const {
  // The noise is added before both the test for a minute and the rounding, so 1.4999999999999998
  // minutes rounds to 2, as 1.5 does.
  const double given = time * minutes_per_unit_ + kMinutesOfRoundingNoise;
  if (given < 1) return ExpandDirectionsString({text_type::summaryShortTime}, {});
  const long long minutes = std::llround(given);
  // 1500 minutes gives 1 day and 1 hour with kShown, but 25 hours with kAsHours, where whole_days
  // stays 0 and nothing is taken off the hours.
  const long long whole_days = days == Days::kShown ? minutes / 60 / 24 : 0;
  std::vector<std::wstring> parts;
  for (const auto& [unit, count] :
       {std::pair(key_time_units::days, whole_days), std::pair(key_time_units::hours, minutes / 60 - whole_days * 24),
        std::pair(key_time_units::minutes, minutes % 60)}) {
    // Zero parts are skipped. At least one part remains, because minutes is 1 or more at this
    // point.
    if (count <= 0) continue;
    parts.push_back(
        Quantity({.stringId = text_type::summaryTimePlural, .timeUnits = unit}, static_cast<double>(count), false));
  }
  return Join(parts, L" ");
}

std::wstring DirectionsValueFormatter::FormatManeuverSummary(double length, std::optional<double> time) const {
  template_arguments arguments{{placeholder::DistancePlaceholder, FormatLength(length)}};
  // The argument is filled only when there is a time, matching the present or absent mark in the
  // key below, which selects the template.
  if (time) arguments[placeholder::ShortTimePlaceholder] = FormatDuration(*time, Days::kAsHours);
  return ExpandDirectionsString(
      {.stringId = is_campus_ ? text_type::summaryManeuverWalk : text_type::summaryManeuverDrive,
       .distance = present,
       .time = time ? present : absent},
      arguments);
}

std::wstring DirectionsValueFormatter::FormatStopTimeWindow(double start, double end) const {
  return ExpandDirectionsString(
      {.stringId = text_type::summaryStopTimeWindow, .time = present, .timeFinish = present},
      {{placeholder::DateTimeStart, FormatDateTime(start)}, {placeholder::DateTimeFinish, FormatDateTime(end)}});
}

std::wstring DirectionsValueFormatter::FormatStartTime(double time) const {
  return ExpandDirectionsString({.stringId = text_type::summaryStartTime, .time = present},
                                {{placeholder::DateTimeStart, FormatDateTime(time)}});
}

// The key marks timeFinish rather than time, in step with the finish placeholder.
std::wstring DirectionsValueFormatter::FormatFinishTime(double time) const {
  return ExpandDirectionsString({.stringId = text_type::summaryFinishTime, .timeFinish = present},
                                {{placeholder::DateTimeFinish, FormatDateTime(time)}});
}

std::wstring DirectionsValueFormatter::Distance(text_type phrase, double length) const {
  return ExpandDirectionsString({.stringId = phrase, .distance = present},
                                {{placeholder::DistancePlaceholder, FormatLength(length)}});
}

std::wstring DirectionsValueFormatter::StopTime(text_type phrase, double time) const {
  return ExpandDirectionsString({.stringId = phrase, .time = present},
                                {{placeholder::ShortTimePlaceholder, FormatDuration(time, Days::kAsHours)}});
}

// Fills the long time placeholder, where StopTime fills the short one. The caller chooses how days
// are shown; among the totals only the total time counts them.
std::wstring DirectionsValueFormatter::TotalTime(text_type phrase, double time, Days days) const {
  return ExpandDirectionsString({.stringId = phrase, .time = present},
                                {{placeholder::LongTimePlaceholder, FormatDuration(time, days)}});
}

std::wstring DirectionsValueFormatter::Quantity(template_key key, double value, bool one_decimal) const {
  // The plural form depends on the decimal as well as the value: English has "1 mile" but "1.0
  // miles". The key is a copy, so setting its plural leaves the caller's untouched.
  key.plural = plural_rules_.PluralCategory(value, one_decimal);
  return ExpandDirectionsString(key, {{placeholder::Distance, FormatDecimal(value, one_decimal)}});
}

// Lookup and expansion share one try block, so a code_exception from either is reported alike. The
// text names the phrase, and the same code and text go to the messages and into the exception,
// which ends the formatting.
std::wstring DirectionsValueFormatter::ExpandDirectionsString(const template_key& key,
                                                              const template_arguments& arguments) const {
  try {
    return ExpandDirectionsTemplate(resources_.LookupDirectionsString(language_, key), arguments);
  } catch (const code_exception& error) {
    const HRESULT code = DirectionsErrorHResult(error.code());
    const std::wstring text = DirectionsErrorText({error.code(), std::wstring(GetTextTypeName(key.stringId))});
    messages_.AddError(code, text);
    throw HrException(code, text);
  }
}

}  // namespace kovu::DirectionsX
