#pragma once

#include <cstdint>

namespace kovu {

/// Units of length, time and speed. The numbers are stored in files; map units and the units of network attributes
/// share them.
enum class Units : int32_t {
  kUnknown = 0,
  kInches = 1,
  kPoints = 2,
  kFeet = 3,
  kYards = 4,
  kMiles = 5,
  kNauticalMiles = 6,
  kMillimeters = 7,
  kCentimeters = 8,
  kMeters = 9,
  kKilometers = 10,
  kDecimalDegrees = 11,
  kDecimeters = 12,
  kIntInches = 13,
  kIntFeet = 14,
  kIntYards = 15,
  kIntMiles = 16,
  kIntNauticalMiles = 17,
  kSeconds = 20,
  kMinutes = 21,
  kHours = 22,
  kDays = 23,
  kMilesPerHour = 30,
  kKilometersPerHour = 31,
};

/// Decimal degrees count as a length: one degree of the equator.
constexpr bool IsLengthUnit(Units units) { return units >= Units::kInches && units <= Units::kIntNauticalMiles; }
constexpr bool IsTimeUnit(Units units) { return units >= Units::kSeconds && units <= Units::kDays; }
constexpr bool IsSpeedUnit(Units units) { return units == Units::kMilesPerHour || units == Units::kKilometersPerHour; }

/// Each throws E_INVALIDARG for a unit of another kind.
double MetersPerUnit(Units units);
double SecondsPerUnit(Units units);

/// Converts between two units of one kind. Equal units, or an unknown one on either side, leave the value as it is;
/// units of different kinds throw E_INVALIDARG.
double ConvertUnits(double value, Units from, Units to);

}  // namespace kovu
