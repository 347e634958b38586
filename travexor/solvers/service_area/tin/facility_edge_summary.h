#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <span>

#include "engines/polygons/service_area_line_record.h"

namespace kovu::sa {

/// Where one facility's reached pieces lie and what they cost: these size the facility's TIN, its frame, its
/// refinement and the tolerances of its outlines.
struct FacilityEdgeSummary {
  static constexpr double kLargest = std::numeric_limits<double>::max();

  int32_t facility = -1;  ///< -1 for all facilities together.
  double least_start_cost = kLargest;
  double start_x = -1;  ///< The from-point of the cheapest piece: the facility's place.
  double start_y = -1;
  double min_x = kLargest, min_y = kLargest, max_x = -kLargest, max_y = -kLargest;
  double largest_cost = 0;
  double mean_piece_length = 0;   ///< Of the straight distances between the ends of pieces, in map units.
  double mean_source_length = 0;  ///< Of the records' lengths.
  int32_t piece_count = 0;
  double sum_piece_length = 0;
  double sum_source_length = 0;
  double sum_cost_span = 0;
  /// The least positive ratio of straight distance to record length, over records longer than 10 x the least piece
  /// length.
  double least_length_ratio = kLargest;

  void Add(const ServiceAreaLineRecord& record, double min_piece_length);
  void ComputeMeans();
};

/// By facility ID, in ascending order.
using FacilitySummaries = std::map<int32_t, FacilityEdgeSummary>;

/// One summary per facility of the records, whose facilities may come in several runs.
FacilitySummaries SummarizeFacilities(std::span<const ServiceAreaLineRecord> records, double min_piece_length);

/// One summary of all, facility -1; its start is that of the first facility.
FacilityEdgeSummary CombineSummaries(const FacilitySummaries& summaries);

}  // namespace kovu::sa
