#pragma once

#include <cstdint>

#include "platform/com/variant.h"
#include "platform/framework/units.h"
#include "travexor/interfaces/enums.h"
#include "travexor/solvers/framework/solve/barrier_loader.h"

namespace kovu {

/// What the last-mile delivery solver has beyond the settings of all solvers.
struct LastMileSettings {
  Units time_units = Units::kMinutes;
  Units distance_units = Units::kMiles;
  /// The defaults of routes that lack them: a whole date, a time of day and a length in time units; null for none.
  Variant earliest_start_date = Variant::Null();
  Variant earliest_start_time = Variant::Null();
  Variant max_route_total_time = Variant::Null();
  /// Between consecutive sequence numbers of the output.
  int32_t sequence_gap = 1;
  OutputLineType output_lines = OutputLineType::kStraight;
  /// Builds the internal route context even where nothing asks for route shapes.
  bool internal_route_requested = false;
  /// How much the distance and the zones count in the objective.
  double violation_weight = 1.0;
  double zone_weight = 4.0;

  double SecondsPerTimeUnit() const { return SecondsPerUnit(time_units); }
  double DaysPerTimeUnit() const { return SecondsPerTimeUnit() / 86400.0; }
  /// 365.25 days.
  double OneYear() const { return 31557600.0 / SecondsPerTimeUnit(); }
  double MetersPerDistanceUnit() const { return MetersPerUnit(distance_units); }
  /// What one unit of the barriers' fixed time and distance fields is, "Additional_Time" and the like.
  SharedBarriers::FieldUnits BarrierFieldUnits() const {
    return {.minutes = SecondsPerTimeUnit() / 60, .meters = MetersPerDistanceUnit()};
  }
};

/// The time units of the analysis: seconds, minutes, hours or days.
constexpr bool IsAnalysisTimeUnit(Units units) { return IsTimeUnit(units); }
/// The distance units of the analysis: the lengths but points and decimal degrees.
constexpr bool IsAnalysisDistanceUnit(Units units) {
  return units == Units::kInches || (units >= Units::kFeet && units <= Units::kKilometers) ||
         units == Units::kDecimeters;
}

}  // namespace kovu
