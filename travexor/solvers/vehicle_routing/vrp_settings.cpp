/*
 * Turns units of time and length into factors to seconds and meters, and applies these to the two
 * field units of the settings. Setters and solve alike take a factor of 0 as the sign of a unit of
 * the wrong kind.
 */
#include "travexor/solvers/vehicle_routing/vrp_settings.h"

namespace kovu {

double SecondsPer(Units units) {
  switch (units) {
    case Units::kSeconds:
      return 1;
    case Units::kMinutes:
      return 60;
    case Units::kHours:
      return 3600;
    case Units::kDays:
      return 86400;
    default:
      return 0;
  }
}

double MetersPer(Units units) {
  switch (units) {
    case Units::kInches:
      return 0.0254;
    case Units::kFeet:
      return 0.3048;
    case Units::kYards:
      return 0.9144;
    case Units::kMiles:
      return 1609.344;
    case Units::kNauticalMiles:
      return 1852;
    case Units::kMillimeters:
      return 0.001;
    case Units::kCentimeters:
      return 0.01;
    case Units::kMeters:
      return 1;
    case Units::kKilometers:
      return 1000;
    case Units::kDecimeters:
      return 0.1;
    default:
      return 0;
  }
}

// With the default of minutes this gives 60, so a field value of 2.5 stands for 150 seconds.
double VRPSettings::SecondsPerTimeUnit() const { return SecondsPer(time_field_units); }
double VRPSettings::MetersPerDistanceUnit() const { return MetersPer(distance_field_units); }

}  // namespace kovu
