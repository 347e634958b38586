/*
 * Turns the solver's choice into output rows in three steps whose order matters. Each allocation
 * is first brought to a common form, sorted and made into a line, which adds to the facility's
 * sums and marks its demand point as allocated. By that mark the demand points are then given
 * their facility or counted as unallocated, and last the facility types are set from the demand
 * counts. Market-share solutions may split a demand point over several facilities, so their
 * weights are added up and no single facility is named.
 */
#include "travexor/location_allocation/allocation_output.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kovu::location_allocation {
namespace {

/// The weight that a facility at `impedance` attracts of a demand point, by the demand point's own transformation and
/// parameter (those its cost was built with; a parameter of its own keeps its sign).
double AttendanceWeight(const DemandPoint& demand, double impedance) {
  const double w = demand.weight;
  if (impedance > demand.cutoff) return 0.0;
  const double b = demand.parameter;
  switch (demand.transformation) {
    case Transformation::kLinear:
      // Falls to zero at the cutoff: weight 10, cutoff 20 and impedance 5 give 10 * (1 - 0.25) =
      // 7.5.
      return w * (1.0 - impedance / demand.cutoff);
    case Transformation::kPower:
      // Up to an impedance of 1 the whole weight counts, since dividing by a power of a smaller
      // number would, for a positive parameter, give more than the weight. Weight 12, parameter 2
      // and impedance 2 give 3.
      return impedance > 1.0 ? w / std::pow(impedance, b) : w;
    case Transformation::kExponential:
      return w / std::exp(impedance * b);
  }
  return 0.0;
}

bool IsMarketShare(ProblemType type) {
  return type == ProblemType::kMaximizeMarketShare || type == ProblemType::kTargetMarketShare;
}

/// Whether a cost stands for a demand point left unserved.
bool StandsForUnserved(const Model& model, ProblemType type, const DemandPoint& demand, double value) {
  if (type == ProblemType::kMaximizeAttendance) return value == 0.0;
  const double penalty = demand.weight * model.penalty_factor;
  // The penalty is the weight times the factor, so with weight 4 and factor 100 a cost of 400 or
  // more stands for unserved, as does one that falls short by no more than the tolerance.
  return value >= penalty || std::abs(value - penalty) <= kCutoffTolerance;
}

struct Entry {
  int32_t facility;
  int32_t demand;
  double value;
};

std::vector<Entry> Entries(const Problem& problem, const Solution& solution) {
  std::vector<Entry> entries;
  if (IsMarketShare(problem.type)) {
    for (const MarketShareAllocation& share : solution.market_share.allocations) {
      entries.push_back({share.facility, share.demand, share.captured});
    }
  } else if (problem.type == ProblemType::kMaximizeCapacitatedCoverage) {
    for (int32_t d = 0; d < static_cast<int32_t>(solution.capacitated.allocations.size()); ++d) {
      const CoverageAllocation& allocation = solution.capacitated.allocations[d];
      // A negative facility marks a demand point left without one, and it gets no entry.
      if (allocation.facility >= 0) entries.push_back({allocation.facility, d, allocation.weighted_impedance});
    }
  } else {
    for (int32_t d = 0; d < static_cast<int32_t>(solution.allocation.first.size()); ++d) {
      const NearestPair& pair = solution.allocation.first[d];
      if (pair.facility >= 0) entries.push_back({pair.facility, d, pair.cost});
    }
  }
  // Coverage and plain allocations are read by demand point, but the lines are promised by
  // facility first, and AddLine appends them in the order of the entries.
  std::ranges::sort(entries, [](const Entry& a, const Entry& b) {
    return a.facility != b.facility ? a.facility < b.facility : a.demand < b.demand;
  });
  return entries;
}

/// The line of one allocation of a demand point to a facility, and what it gives the demand point; nothing for one
/// outside the cutoff or that stands for the demand point being unserved.
std::optional<AllocationLine> LineOf(const Model& model, const Entry& entry, DemandOutput& demand_output) {
  const Problem& problem = model.problem;
  const ProblemType type = problem.type;
  const DemandPoint& demand = problem.demand_points[entry.demand];
  const double impedance = problem.Impedance(entry.facility, entry.demand);
  if (impedance < 0 || impedance > demand.cutoff) return std::nullopt;
  AllocationLine line{entry.facility, entry.demand, 0.0, impedance, 0.0};
  if (IsMarketShare(type)) {
    line.weight = entry.value;
    line.weighted_impedance = entry.value * impedance;
    // A competitor's share is written as a line but does not count as weight allocated. The other
    // shares are added up because several facilities can hold one demand point: 3 and 2 make 5.
    if (problem.facilities[entry.facility].type != FacilityType::kCompetitor) {
      demand_output.allocated_weight += entry.value;
    }
    demand_output.allocated = true;
    return line;
  }
  if (demand.group >= 0 && StandsForUnserved(model, type, demand, entry.value)) return std::nullopt;
  const double ceiling = model.impedance_ceiling;
  // Below the ceiling the cost itself is not written, and the weighted impedance is worked out
  // from the plain impedance; a cost that reaches the ceiling, within the tolerance, is written as
  // it stands.
  if (std::abs(entry.value - ceiling) >= kCutoffTolerance && entry.value < ceiling) {
    line.weight = type == ProblemType::kMaximizeAttendance ? AttendanceWeight(demand, impedance) : demand.weight;
    line.weighted_impedance = line.weight * impedance;
  } else {
    line.weight = demand.weight;
    line.weighted_impedance = entry.value;
  }
  if (!WithinCutoff(impedance, demand.cutoff)) return std::nullopt;
  demand_output.allocated = true;
  // Set, not added to: outside the market-share types a demand point has at most one entry.
  demand_output.allocated_weight = line.weight;
  return line;
}

void AddLine(const AllocationLine& line, AllocationOutput& output) {
  output.allocated_weight += line.weight;
  output.allocated_weighted_impedance += line.weighted_impedance;
  FacilityOutput& facility = output.facilities[line.facility];
  ++facility.demand_count;
  facility.weighted_impedance += line.weighted_impedance;
  facility.impedance += line.impedance;
  facility.weight += line.weight;
  output.lines.push_back(line);
}

/// The facility that each demand point went to; the weight of those that went to none.
void AssignDemandPoints(const Model& model, const Solution& solution, AllocationOutput& output) {
  const Problem& problem = model.problem;
  const ProblemType type = problem.type;
  for (int32_t d = 0; d < problem.DemandCount(); ++d) {
    DemandOutput& demand_output = output.demand_points[d];
    const DemandPoint& demand = problem.demand_points[d];
    if (!demand_output.allocated) {
      output.unallocated_weight += demand.weight;
      continue;
    }
    // No one facility owns the demand point here, so its index stays -1.
    if (IsMarketShare(type)) continue;
    const bool capacitated = type == ProblemType::kMaximizeCapacitatedCoverage;
    const int32_t facility =
        capacitated ? solution.capacitated.allocations[d].facility : solution.allocation.first[d].facility;
    const double value =
        capacitated ? solution.capacitated.allocations[d].weighted_impedance : solution.allocation.first[d].cost;
    if (!capacitated && StandsForUnserved(model, type, demand, value)) continue;
    const double impedance = problem.Impedance(facility, d);
    if (impedance < 0) continue;
    if (WithinCutoff(impedance, demand.cutoff)) {
      demand_output.facility = facility;
    } else {
      output.unallocated_weight += demand.weight;
    }
  }
}

/// Required and competing facilities keep their type; a candidate that serves a demand point is chosen.
void SetFacilityTypes(const Problem& problem, AllocationOutput& output) {
  for (size_t f = 0; f < problem.facilities.size(); ++f) {
    FacilityOutput& facility = output.facilities[f];
    const FacilityType input = problem.facilities[f].type;
    if (input == FacilityType::kRequired || input == FacilityType::kCompetitor) {
      facility.type = input;
      continue;
    }
    facility.type = facility.demand_count > 0 ? FacilityType::kChosen : FacilityType::kCandidate;
    if (facility.demand_count > 0) ++output.chosen_count;
  }
}

}  // namespace

AllocationOutput BuildAllocationOutput(const Model& model, const Solution& solution) {
  const Problem& problem = model.problem;
  AllocationOutput output;
  output.facilities.resize(problem.facilities.size());
  output.demand_points.resize(problem.demand_points.size());
  // The facility list in solution.allocation decides for every problem type whether there are
  // entries; when it is empty, all demand weight is counted as unallocated and no candidate is
  // chosen.
  const std::vector<Entry> entries =
      solution.allocation.facilities.empty() ? std::vector<Entry>{} : Entries(problem, solution);
  for (const Entry& entry : entries) {
    if (const std::optional<AllocationLine> line = LineOf(model, entry, output.demand_points[entry.demand])) {
      AddLine(*line, output);
    }
  }
  AssignDemandPoints(model, solution, output);
  SetFacilityTypes(problem, output);
  return output;
}

}  // namespace kovu::location_allocation
