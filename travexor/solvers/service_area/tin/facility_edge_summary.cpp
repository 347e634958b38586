/*
 * Folds line records into one running summary per facility and can join those summaries into one
 * for all. Adding a record touches only sums, extremes and the start point, so the means are stale
 * until they are computed after the last record. Joining adds up the sums and computes the means
 * anew, which weights each facility by its number of pieces.
 */
#include "travexor/solvers/service_area/tin/facility_edge_summary.h"

#include <algorithm>
#include <cmath>

namespace kovu::sa {

void FacilityEdgeSummary::Add(const ServiceAreaLineRecord& record, double min_piece_length) {
  // Of several records with the same least cost, the first keeps the start point.
  if (record.from_cost < least_start_cost) {
    least_start_cost = record.from_cost;
    start_x = record.from_x;
    start_y = record.from_y;
  }
  min_x = std::min({min_x, record.from_x, record.to_x});
  min_y = std::min({min_y, record.from_y, record.to_y});
  max_x = std::max({max_x, record.from_x, record.to_x});
  max_y = std::max({max_y, record.from_y, record.to_y});
  largest_cost = std::max(largest_cost, record.to_cost);
  ++piece_count;
  sum_cost_span += record.to_cost - record.from_cost;
  const double distance = std::hypot(record.to_x - record.from_x, record.to_y - record.from_y);
  sum_piece_length += distance;
  sum_source_length += record.length;
  // Only records long against the least piece length count. With a least length of 1, a record of
  // length 100 whose ends lie 80 apart gives 0.8; one whose ends coincide gives 0 and is passed
  // over.
  if (record.length > 10 * min_piece_length) {
    const double ratio = distance / record.length;
    if (ratio > 0 && ratio < least_length_ratio) least_length_ratio = ratio;
  }
}

void FacilityEdgeSummary::ComputeMeans() {
  mean_piece_length = piece_count > 0 ? sum_piece_length / piece_count : 0;
  mean_source_length = piece_count > 0 ? sum_source_length / piece_count : 0;
}

FacilitySummaries SummarizeFacilities(std::span<const ServiceAreaLineRecord> records, double min_piece_length) {
  FacilitySummaries summaries;
  for (const ServiceAreaLineRecord& record : records) {
    const auto facility = static_cast<int32_t>(record.facility_id);
    // An existing summary is left as it is by try_emplace, so a facility whose records come in
    // several runs keeps adding to the same sums.
    FacilityEdgeSummary& summary = summaries.try_emplace(facility).first->second;
    summary.facility = facility;
    summary.Add(record, min_piece_length);
  }
  for (auto& [facility, summary] : summaries) summary.ComputeMeans();
  return summaries;
}

// With no summaries at all, the result keeps its default extremes and has zero means.
FacilityEdgeSummary CombineSummaries(const FacilitySummaries& summaries) {
  FacilityEdgeSummary combined;
  bool first = true;
  for (const auto& [facility, summary] : summaries) {
    if (first) {
      // Copying the first summary whole also takes its start cost and start point, which the
      // merging below leaves alone.
      combined = summary;
      first = false;
      continue;
    }
    combined.largest_cost = std::max(combined.largest_cost, summary.largest_cost);
    combined.min_x = std::min(combined.min_x, summary.min_x);
    combined.min_y = std::min(combined.min_y, summary.min_y);
    combined.max_x = std::max(combined.max_x, summary.max_x);
    combined.max_y = std::max(combined.max_y, summary.max_y);
    combined.least_length_ratio = std::min(combined.least_length_ratio, summary.least_length_ratio);
    combined.sum_piece_length += summary.sum_piece_length;
    combined.sum_source_length += summary.sum_source_length;
    combined.sum_cost_span += summary.sum_cost_span;
    combined.piece_count += summary.piece_count;
  }
  combined.facility = -1;
  // Ten pieces summing to 100 and thirty summing to 900 give a mean of 25, not the 20 that
  // averaging the two means would give.
  combined.ComputeMeans();
  return combined;
}

}  // namespace kovu::sa
