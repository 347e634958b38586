/*
 * Converts through one base for each kind of unit: meters, seconds or meters per hour. The tables
 * are indexed by unit code, so the kind is checked before each lookup.
 */
#include "platform/framework/units.h"

#include <numbers>
#include <string>

#include "platform/com/error.h"

namespace kovu {
namespace {

// The equator's length over 360, about 111,319.49 meters.
constexpr double kMetersPerDegree = 6378137 * std::numbers::pi / 180;
constexpr double kMetersPerMile = 1609.344;

// By unit code, from Units::kInches and from Units::kSeconds.
constexpr double kMeters[] = {0.0254, 0.0254 / 72,      0.3048, 0.9144, kMetersPerMile, 1852,   0.001,          0.01, 1,
                              1000,   kMetersPerDegree, 0.1,    0.0254, 0.3048,         0.9144, kMetersPerMile, 1852};
constexpr double kSeconds[] = {1, 60, 3600, 86400};

// Centimeters, 8, less inches, 1, give index 7, where kMeters holds 0.01.
int StepsFrom(Units first, Units units) { return static_cast<int>(units) - static_cast<int>(first); }

void CheckKind(bool of_kind, Units units, const wchar_t* kind) {
  if (of_kind) return;
  throw HrException(E_INVALIDARG,
                    L"Unit " + std::to_wstring(static_cast<int>(units)) + L" is not a unit of " + kind + L".");
}

double MetersPerHour(Units units) {
  CheckKind(IsSpeedUnit(units), units, L"speed");
  return units == Units::kMilesPerHour ? kMetersPerMile : 1000;
}

}  // namespace

double MetersPerUnit(Units units) {
  CheckKind(IsLengthUnit(units), units, L"length");
  return kMeters[StepsFrom(Units::kInches, units)];
}

double SecondsPerUnit(Units units) {
  CheckKind(IsTimeUnit(units), units, L"time");
  return kSeconds[StepsFrom(Units::kSeconds, units)];
}

double ConvertUnits(double value, Units from, Units to) {
  if (from == to || from == Units::kUnknown || to == Units::kUnknown) return value;
  // The source unit picks the function, which then throws for a target of another kind. Two hours
  // in minutes are 2 * 3600 / 60 = 120.
  const auto size = IsTimeUnit(from) ? SecondsPerUnit : IsSpeedUnit(from) ? MetersPerHour : MetersPerUnit;
  return value * size(from) / size(to);
}

}  // namespace kovu
