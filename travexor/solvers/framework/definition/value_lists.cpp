/*
 * Builds both lists anew on each call, the units from literals and the restriction usages by
 * looking up each name in the platform's keyword table, which supplies the factor and the keyword.
 */
#include "travexor/solvers/framework/definition/value_lists.h"

#include "platform/network/network_keywords.h"

namespace kovu {

std::vector<UnitChoice> BuildUnitsValueList() {
  return {
      {Units::kUnknown, L"Other", L"alt"},
      {Units::kInches, L"Inches", L"in"},
      {Units::kFeet, L"Feet", L"ft"},
      {Units::kYards, L"Yards", L"yd"},
      {Units::kMiles, L"Miles", L"mi"},
      {Units::kNauticalMiles, L"Nautical Miles", L"NM"},
      {Units::kMillimeters, L"Millimeters", L"mm"},
      {Units::kCentimeters, L"Centimeters", L"cm"},
      {Units::kMeters, L"Meters", L"m"},
      {Units::kKilometers, L"Kilometers", L"km"},
      {Units::kDecimalDegrees, L"Decimal Degrees", L"dd"},
      {Units::kDecimeters, L"Decimeters", L"dm"},
      {Units::kSeconds, L"Seconds", L"sec"},
      {Units::kMinutes, L"Minutes", L"min"},
      {Units::kHours, L"Hours", L"hr"},
      {Units::kDays, L"Days", L"d"},
      {Units::kMilesPerHour, L"Miles/Hour", L"mph"},
      {Units::kKilometersPerHour, L"Kilometers/Hour", L"kph"},
  };
}

std::vector<RestrictionUsageChoice> BuildRestrictionUsageLists() {
  using enum RestrictionUsageChoice::Kind;
  // A keyword is the name in capitals.
  const auto choice = [](std::wstring_view name, RestrictionUsageChoice::Kind kind, int32_t level) {
    // A name that the table lacks makes value() throw here, so no choice is ever listed with a
    // made-up factor.
    const double factor = FindKeywordValue(kRestrictionUsageKeywords, name).value();
    // The keyword is found back from the factor, not from the name, so each usage needs a factor
    // of its own in the table.
    return RestrictionUsageChoice{factor, KeywordOf(kRestrictionUsageKeywords, factor), name, kind, level};
  };
  // After Prohibited the list runs from the strongest avoidance to the strongest preference, so
  // the level falls from 2 to 0 and then climbs back to 2.
  return {choice(L"Prohibited", kProhibited, 1), choice(L"Avoid_High", kAvoid, 2),
          choice(L"Avoid_Medium", kAvoid, 1),    choice(L"Avoid_Low", kAvoid, 0),
          choice(L"Prefer_Low", kPrefer, 0),     choice(L"Prefer_Medium", kPrefer, 1),
          choice(L"Prefer_High", kPrefer, 2)};
}

}  // namespace kovu
