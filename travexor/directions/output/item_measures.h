#pragma once

// The times and lengths of items and of whole routes, in the units of the output.

#include "travexor/directions/core/model/direction_item.h"
#include "travexor/directions/data/route_context.h"

namespace kovu::DirectionsX {

/// A run that names a length unit has its times in minutes; any other keeps the route's own units.
class OutputUnits {
 public:
  OutputUnits(const DirectionsRouteContext& context, const directions_route& route);

  double ToOutputLength(double length) const { return output_.FromMeters(length * native_.meters_per_unit); }
  double ToOutputTime(double time) const { return output_.FromMinutes(time * native_.minutes_per_unit); }
  double MinutesPerUnit() const { return output_.minutes_per_unit; }

 private:
  unit_factors native_;
  unit_factors output_;
};

struct ItemMeasures {
  double time = 0;
  double drive_time = 0;
  double length = 0;
  double cumulative_length = 0;  ///< Up to the item.
};

/// A maneuver counts up to the end of its last edge; a stop counts what is spent at it.
ItemMeasures ComputeItemMeasures(const DirectionItem& item, const OutputUnits& units);
/// The drive time is all that is not spent at a stop.
ItemMeasures ComputeRouteMeasures(directions_route& route, const OutputUnits& units);

/// The last span that is a stretch of the way itself; null when there is none.
const DirectionSpan* LastTraveledSpan(const DirectionItem& item);

double ElementUTCOffsetDays(const element_base& element);
inline double LocalArrivalTime(const DirectionItem& item) {
  return item.arrival_time + ElementUTCOffsetDays(item.position.element());
}

}  // namespace kovu::DirectionsX
