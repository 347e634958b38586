#pragma once

#include "platform/framework/units.h"
#include "travexor/interfaces/enums.h"

namespace kovu {

/// What the vehicle routing solver has beyond the settings of all solvers. Times and distances in the fields of the
/// analysis classes are in the two field units; dates are OLE dates.
struct VRPSettings {
  ODCostMatrixType internal_matrix = ODCostMatrixType::kFull;
  bool generate_internal_route_context = false;
  Units time_field_units = Units::kMinutes;
  Units distance_field_units = Units::kMiles;
  /// A whole date, or a weekday code from 0 (today) to 7.
  double default_date = 0;
  double time_window_penalty = 1.0;
  double excess_transit_penalty = 1.0;
  double route_zone_penalty = 4.0;
  OutputLineType output_lines = OutputLineType::kTrueShapeWithMeasure;
  bool spatially_cluster = true;

  double SecondsPerTimeUnit() const;
  double MetersPerDistanceUnit() const;
};

/// Seconds in one unit of time; 0 for a unit that is no time.
double SecondsPer(Units units);
/// Meters in one unit of length; 0 for a unit that is no length the fields may have.
double MetersPer(Units units);

}  // namespace kovu
