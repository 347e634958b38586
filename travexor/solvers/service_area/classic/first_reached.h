#pragma once

#include <span>
#include <vector>

#include "engines/polygons/service_area_line_record.h"

namespace kovu::sa {

/// A reached range of one feature: its positions along the feature in the direction of travel, and the impedance at
/// its cheaper end (`low`, at `from_position`) and at its dearer one; the cost grows evenly between.
struct CostRange {
  double from_position = 0;
  double to_position = 0;
  double low = 0;
  double high = 0;
};

/// For ranges of one feature, which separate searches may have reached in part alike, the stretches that each reaches
/// at the least cost, in its own direction of travel. A range that is nowhere the cheapest keeps none; where two cost
/// the same, the earlier keeps the stretch.
std::vector<std::vector<CostRange>> LeastCostStretches(std::span<const CostRange> ranges);

/// The records of separate searches, each stretch of a feature kept only by the record that reaches it at the least
/// cost among those that reach it within their facility's cutoff, which `cutoffs` holds by facility ID: a search's
/// last records run on past it. A record that keeps several stretches becomes several; ends inside a record are
/// placed along its straight line. Records of a point keep their place.
std::vector<ServiceAreaLineRecord> FirstReached(std::span<const ServiceAreaLineRecord> records,
                                                std::span<const double> cutoffs);

}  // namespace kovu::sa
