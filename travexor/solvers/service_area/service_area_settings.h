#pragma once

#include <string>
#include <vector>

#include "platform/framework/units.h"
#include "travexor/interfaces/enums.h"

namespace kovu {

/// What the service-area solver has beyond the settings of all solvers.
struct ServiceAreaSettings {
  TravelDirection direction = TravelDirection::kFromFacility;
  /// As given: their order and repeats are kept, and the solve reads them as break values.
  std::vector<double> default_breaks;
  OutputLineType output_lines = OutputLineType::kNone;
  bool overlap_lines = true;
  bool split_lines_at_breaks = false;
  OutputPolygonType output_polygons = OutputPolygonType::kSimplified;
  /// Rings between breaks, or disks from the facility.
  bool split_polygons_at_breaks = true;
  bool merge_similar_ranges = false;
  /// Names of network sources.
  std::vector<std::wstring> excluded_sources;
  bool overlap_polygons = true;
  bool include_source_information = true;
  bool trim_outer_polygon = true;
  bool create_traversal_result = true;
  double trim_distance = 100.0;
  Units trim_units = Units::kMeters;

  bool FromFacility() const { return direction == TravelDirection::kFromFacility; }
  bool WantsLines() const { return output_lines != OutputLineType::kNone; }
  bool WantsPolygons() const { return output_polygons != OutputPolygonType::kNone; }
};

}  // namespace kovu
