#pragma once

#include <cstdint>

namespace kovu::travexor::directions {

/// The size of a network's length unit and time unit.
struct unit_factors {
  double meters_per_unit = 1.0;
  double minutes_per_unit = 1.0;

  double FromMeters(double meters) const { return meters / meters_per_unit; }
  double FromMinutes(double minutes) const { return minutes / minutes_per_unit; }
};

/// Sets the length or the time factor for a network attribute units code. Any other code resets both to 1.
void SetAttributeUnitFactor(unit_factors& factors, int32_t units_code);

}  // namespace kovu::travexor::directions
