#pragma once

#include "platform/framework/units.h"
#include "platform/network/network_schema.h"

namespace kovu {

/// The units in which a network attribute can measure distance. Degrees are among them; points are not.
constexpr bool IsDistanceUnit(Units units) {
  return units >= Units::kInches && units <= Units::kDecimeters && units != Units::kPoints;
}

inline bool IsDistanceUnitsAttribute(const NetworkAttribute* attribute) {
  return attribute && IsDistanceUnit(attribute->units);
}

/// The units themselves where meters can be converted to them, and otherwise unknown.
constexpr Units ToServiceAreaDistanceUnits(Units units) {
  return IsDistanceUnit(units) && units != Units::kDecimalDegrees ? units : Units::kUnknown;
}

}  // namespace kovu
