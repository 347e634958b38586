#pragma once

#include <vector>

#include "travexor/location_allocation/problem.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/location_allocation/location_allocation_settings.h"

namespace kovu::la {

/// Valid rows that the cost matrix could not place, such as those on a street that cannot be travelled: they are out
/// of the problem, but still rows of their class that passed their checks.
struct UnplacedRows {
  std::vector<LocationRecord> facility_records;
  std::vector<location_allocation::Facility> facilities;
  std::vector<LocationRecord> demand_records;
  std::vector<location_allocation::DemandPoint> demand_points;
};

/// The rows of Facilities and DemandPoints that passed their checks, as a problem without costs: facility i of the
/// problem is facilities.records[i], demand point d is demand.records[d].
struct Inputs {
  ClassLocations facilities;
  ClassLocations demand;
  location_allocation::Problem problem;
  UnplacedRows unplaced;
  /// The groups that the demand points read name, those of refused and unplaced rows among them, which the problem
  /// leaves out; the solve's log counts these.
  int32_t named_group_count = 0;

  /// Of the valid demand points, whether placed or not.
  bool HasDemandWithoutCutoff() const;
  double LargestDemandCutoff() const;
  /// Moves the facilities and demand points whose flag is clear out of the problem, into `unplaced`.
  void LeaveOut(const std::vector<bool>& placed_facilities, const std::vector<bool>& placed_demand);
};

/// Tells of a row that the solve cannot use: as a warning where invalid locations are ignored, else as an error, and
/// then answers true, for the solve to fail once every such row is told of.
bool ReportUnusableRow(SolveSession& session, const std::wstring& text);

/// Fails when a row is refused and invalid locations are not ignored, or when the problem cannot be solved as asked.
Inputs ReadInputs(SolveSession& session, const LocationAllocationSettings& settings);

}  // namespace kovu::la
