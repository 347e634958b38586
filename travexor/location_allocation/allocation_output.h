#pragma once

#include <cstdint>
#include <vector>

#include "travexor/location_allocation/heuristics.h"
#include "travexor/location_allocation/model.h"

namespace kovu::location_allocation {

/// One written allocation: what becomes a line between a facility and a demand point.
struct AllocationLine {
  int32_t facility;
  int32_t demand;
  double weight;
  double impedance;
  double weighted_impedance;
};

struct FacilityOutput {
  /// Candidates that serve demand become chosen; required facilities and competitors stay what they are.
  FacilityType type = FacilityType::kCandidate;
  int32_t demand_count = 0;
  double weighted_impedance = 0.0;
  double impedance = 0.0;
  double weight = 0.0;
};

struct DemandOutput {
  bool allocated = false;
  /// The weight allocated, or for the market-share types the share captured by the chosen facilities.
  double allocated_weight = 0.0;
  /// The facility it went to; -1 for none, and always for the market-share types.
  int32_t facility = -1;
};

/// What the writers of a solve store: the lines in facility and demand order, the fields of every facility and
/// demand point, and the sums that the solve reports.
struct AllocationOutput {
  std::vector<AllocationLine> lines;
  std::vector<FacilityOutput> facilities;
  std::vector<DemandOutput> demand_points;
  double allocated_weight = 0.0;
  double allocated_weighted_impedance = 0.0;
  /// Valid demand that no facility took (not for attendance and the market-share types).
  double unallocated_weight = 0.0;
  int32_t chosen_count = 0;
};

/// Turns a solution into its output rows. Allocations beyond a demand point's cutoff, and those that stand for an
/// unserved demand point, are not written.
AllocationOutput BuildAllocationOutput(const Model& model, const Solution& solution);

}  // namespace kovu::location_allocation
