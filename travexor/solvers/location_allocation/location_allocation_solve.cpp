/*
 * Carries one location-allocation solve from the input rows to the stored answer. SolveContext
 * drives it: inputs are read, the cost matrix fills in which facilities each demand point is
 * paired with, a model is built from that problem, and the heuristic solves it. The solution
 * becomes an allocation, which the writers store as lines, demand points and facilities before any
 * message about it is given. The writers and reports share one Written, a bundle of references to
 * the locals of SolveContext. Facilities and demand points are handled by their index in the
 * problem and turned into object IDs only where rows are read or written.
 */
#include "travexor/solvers/location_allocation/location_allocation_solve.h"

#include <fmt/xchar.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <ctime>
#include <map>

#include "platform/framework/keywords.h"
#include "platform/framework/settings.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/base/stopwatch.h"
#include "travexor/location_allocation/allocation_output.h"
#include "travexor/location_allocation/heuristics.h"
#include "travexor/location_allocation/messages.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/words.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/solve_report.h"
#include "travexor/solvers/location_allocation/internal_cost_matrix.h"
#include "travexor/solvers/location_allocation/location_allocation_inputs.h"
#include "travexor/solvers/location_allocation/messages.h"

namespace kovu::la {
namespace {

using location_allocation::AllocationLine;
using location_allocation::AllocationOutput;
using location_allocation::FacilityType;

/// Above this many allocations LALines gets no rows; at exactly this many, rows without shapes.
int64_t MaximumLineCount() { return GetRegInt(settings_key::kLASolver, L"MaximumLineCount", 400000000); }

// These two types are reported by the share they attain; the others by sums of weight and
// impedance.
bool IsMarketShare(LocationAllocationProblemType type) {
  return type == LocationAllocationProblemType::kMaximizeMarketShare ||
         type == LocationAllocationProblemType::kTargetMarketShare;
}

// For fields the writers cannot do without. Each writer looks its fields up before it stores its
// first row, so a class that lacks one fails before that writer has changed anything.
int RequireField(const Table& table, std::wstring_view name) {
  const int field = table.FindField(name);
  if (field < 0) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  return field;
}

// Fixed notation with six decimals, whatever the user's locale: 12.5 gives "12.500000".
std::wstring Number(double value) { return fmt::format(L"{:f}", value); }

/// What the writers read of the solve.
struct Written {
  // References only, so everything named here must outlive the Written. SolveContext declares it
  // after all of them, in the same scope.
  SolveSession& session;
  const LocationAllocationSettings& settings;
  const Inputs& inputs;
  const InternalCostMatrix& costs;
  const AllocationOutput& output;

  // Takes an index into the problem, not an object ID, and does not check it: a negative index has
  // to be sorted out by the caller, as WriteDemandPoints does.
  int32_t FacilityId(int32_t facility) const { return inputs.facilities.records[facility].object_id; }
  int32_t DemandId(int32_t demand) const { return inputs.demand.records[demand].object_id; }
  // Also the ending of field names: the writers append it to "Total_" and "TotalWeighted_" to find
  // the fields of the current impedance.
  std::wstring Impedance() const { return std::wstring(session.impedance().name); }
};

/// The positions of the fields of the lines' class.
struct LineFields {
  int facility;
  int demand;
  int weighted;
  int total;
  int weight;
  int name;
  /// The totals of the other attributes, -1 for one that the class lacks.
  std::vector<int> others;
};

// Name and the totals of the other attributes are optional: a missing one stays negative here and
// is skipped for each line. The rest must exist.
LineFields LineFieldsOf(Table& table, const Written& written) {
  LineFields fields{.facility = RequireField(table, L"FacilityID"),
                    .demand = RequireField(table, L"DemandID"),
                    .weighted = RequireField(table, L"TotalWeighted_" + written.Impedance()),
                    .total = RequireField(table, L"Total_" + written.Impedance()),
                    .weight = RequireField(table, L"Weight"),
                    .name = table.FindField(L"Name")};
  // A missing field is still pushed, as a negative position, because SetLineValues works out the
  // cost's index from the place in this list. Dropping one would shift all that follow.
  for (const std::wstring& name : written.costs.OtherAttributes())
    fields.others.push_back(table.FindField(L"Total_" + name));
  return fields;
}

/// The lines by the object IDs of their facilities, then of their demand points.
std::vector<AllocationLine> SortedLines(const Written& written) {
  // A copy, since the output is const and its own order is left as it is.
  std::vector<AllocationLine> lines = written.output.lines;
  // Lines given as (facility, demand) IDs (5, 2), (3, 9), (3, 4) come out as (3, 4), (3, 9), (5,
  // 2). The IDs are compared, not the indexes.
  std::ranges::sort(lines, [&](const AllocationLine& a, const AllocationLine& b) {
    const int32_t fa = written.FacilityId(a.facility);
    const int32_t fb = written.FacilityId(b.facility);
    return fa != fb ? fa < fb : written.DemandId(a.demand) < written.DemandId(b.demand);
  });
  return lines;
}

// Fills the insert buffer for one allocation. The two rows are read only for their names; the IDs
// come from the indexes of the allocation.
void SetLineValues(Row& row, const AllocationLine& allocation, const LineFields& fields, const Written& written,
                   const Row& facility, const Row& demand) {
  row.Set(fields.facility, written.FacilityId(allocation.facility));
  row.Set(fields.demand, written.DemandId(allocation.demand));
  row.Set(fields.weight, allocation.weight);
  row.Set(fields.total, allocation.impedance);
  row.Set(fields.weighted, allocation.weighted_impedance);
  if (fields.name >= 0) {
    const std::wstring facility_name = LocationName(facility);
    const std::wstring demand_name = LocationName(demand);
    // The name reads in the direction of travel, origin first: "Depot - Shop" from the facility,
    // "Shop - Depot" towards it.
    row.Set(fields.name, written.settings.FacilitiesAreOrigins() ? facility_name + L" - " + demand_name
                                                                 : demand_name + L" - " + facility_name);
  }
  for (size_t k = 0; k < fields.others.size(); ++k) {
    if (fields.others[k] < 0) continue;
    // Cost indexes of the other attributes start at 1: others[0] asks for cost 1, others[2] for
    // cost 3. Index 0 is not asked for here.
    const std::optional<double> cost =
        written.costs.Cost(allocation.facility, allocation.demand, static_cast<uint32_t>(k + 1));
    // A missing or negative cost is stored as null, while a cost of 0 is a real value and kept.
    // Null is set outright so that the field does not depend on what the buffer held before.
    row.Set(fields.others[k], cost && *cost >= 0 ? Variant(*cost) : Variant::Null());
  }
}

/// A straight line from the facility to the demand point, or back when the demand points are the origins; none when
/// the lines are not drawn or an end has no shape.
void SetLineShape(Row& row, Geometry& line, const Row& facility, const Row& demand, bool draws,
                  const Written& written) {
  // Either shape may be null or empty, so both are checked before a position is asked for.
  const Ref<Geometry> from = facility.Shape();
  const Ref<Geometry> to = demand.Shape();
  if (draws && from && to && !from->IsEmpty() && !to->IsEmpty()) {
    // The order of the vertices gives the line its direction. The same geometry is refilled for
    // each allocation, so its vertices are good only until the next call.
    written.settings.FacilitiesAreOrigins() ? line.SetVertices(std::array{from->Position(), to->Position()})
                                            : line.SetVertices(std::array{to->Position(), from->Position()});
    row.SetShape(&line);
  } else {
    row.SetShape(nullptr);
  }
}

// Inserts one row for each allocation, in the order of SortedLines. The fields are looked up
// before the count is checked, so a class without a required field fails the solve even when there
// are too many lines to write.
void WriteLines(const Written& written) {
  const Ref<Table> table = written.session.GetInputClass(kLALinesClass);
  const LineFields fields = LineFieldsOf(*table, written);
  const std::vector<AllocationLine> lines = SortedLines(written);
  const auto count = std::ssize(lines);
  const int64_t most = MaximumLineCount();
  // Not a failure: WriteAllocation goes on to store the demand points and facilities, which hold
  // the result without its lines.
  if (count > most) return;
  // Has to stay a named local: declared before the cursors, it is destroyed after them and so
  // covers all the inserts and the flush.
  const auto insert_mode = OpenOutputInsertMode(written.session.context(), kLALinesClass, count);
  RandomAccessCursor facility_rows(*written.inputs.facilities.table);
  RandomAccessCursor demand_rows(*written.inputs.demand.table);
  InsertCursor inserted(*table);
  const Ref<Geometry> line = Make<Geometry>(GeometryType::kPolyline, table->GetSpatialReference());
  line->SetHasZ(written.session.HasZ());
  // With MaximumLineCount set to 1000, 999 allocations are drawn, 1000 give rows with null shapes,
  // and 1001 give no rows. The strict comparison here and the one above have to stay a pair.
  const bool draws = written.settings.output_lines == OutputLineType::kStraight && count < most;
  for (const AllocationLine& allocation : lines) {
    const Ref<Row> facility = facility_rows.Get(written.FacilityId(allocation.facility));
    const Ref<Row> demand = demand_rows.Get(written.DemandId(allocation.demand));
    Row& row = inserted.buffer();
    SetLineValues(row, allocation, fields, written, *facility, *demand);
    SetLineShape(row, *line, *facility, *demand, draws, written);
    inserted.Insert();
  }
  // Flushed here rather than left to the cursor's end, so that a failure is thrown while
  // WriteAllocation can still undo what was written.
  inserted.Flush();
}

// Stores the allocated weight and the facility of each demand point. Records and output share the
// index d, so both must keep the order of the problem.
void WriteDemandPoints(const Written& written) {
  Table& table = *written.inputs.demand.table;
  const int facility_field = RequireField(table, L"FacilityID");
  const int weight_field = RequireField(table, L"AllocatedWeight");
  for (size_t d = 0; d < written.inputs.demand.records.size(); ++d) {
    const location_allocation::DemandOutput& demand = written.output.demand_points[d];
    // The row is not even fetched, so it keeps the values it had before this step.
    if (!demand.allocated) continue;
    const Ref<Row> row = table.GetRow(written.DemandId(static_cast<int32_t>(d)));
    row->Set(weight_field, demand.allocated_weight);
    // An allocated demand point may have no single facility to name, shown by a negative index. It
    // must not reach FacilityId, which would read in front of the records.
    row->Set(facility_field, demand.facility >= 0 ? Variant(written.FacilityId(demand.facility)) : Variant::Null());
    row->Store();
  }
}

// Goes through every row of the class, not only those in the problem. A refused or unplaced row
// has no index, so it gets the figures of a default-made output instead of keeping those of an
// earlier solve.
void WriteFacilities(const Written& written) {
  Table& table = *written.inputs.facilities.table;
  const int weighted_field = RequireField(table, L"TotalWeighted_" + written.Impedance());
  const int total_field = RequireField(table, L"Total_" + written.Impedance());
  const int weight_field = RequireField(table, L"DemandWeight");
  const int count_field = RequireField(table, L"DemandCount");
  const int type_field = RequireField(table, L"FacilityType");
  // From object ID to the index in the problem; a row that is not found here took no part in the
  // solve.
  std::map<int32_t, size_t> index_of;
  for (size_t f = 0; f < written.inputs.facilities.records.size(); ++f) {
    index_of[written.inputs.facilities.records[f].object_id] = f;
  }
  std::vector<int64_t> ids;
  // All IDs are gathered first, so that no row is stored while the search over the same table is
  // still running.
  for (const Row& row : table.Search()) ids.push_back(row.Id());
  for (const int64_t id : ids) {
    const Ref<Row> row = table.GetRow(id);
    const auto found = index_of.find(static_cast<int32_t>(id));
    const location_allocation::FacilityOutput facility =
        found == index_of.end() ? location_allocation::FacilityOutput{} : written.output.facilities[found->second];
    // Read from the row and not from the output, so that a row outside the problem keeps its type
    // as well.
    const auto input = static_cast<FacilityType>(row->Int(type_field));
    const bool keeps = input == FacilityType::kRequired || input == FacilityType::kCompetitor;
    // A candidate that serves 3 demand points becomes chosen, and a row chosen by an earlier solve
    // that now serves none goes back to candidate. A required facility or competitor keeps its
    // type even with no demand.
    row->Set(type_field, static_cast<int32_t>(keeps                       ? input
                                              : facility.demand_count > 0 ? FacilityType::kChosen
                                                                          : FacilityType::kCandidate));
    row->Set(count_field, facility.demand_count);
    row->Set(weight_field, facility.weight);
    row->Set(total_field, facility.impedance);
    row->Set(weighted_field, facility.weighted_impedance);
    row->Store();
  }
}

/// The lines, then the allocation into the demand points and facilities. Nothing polls for a cancel here: once the
/// facilities are located the answer is written whole. A failed write leaves none of it, and the facilities their types
/// as they were.
void WriteAllocation(const Written& written) {
  // FacilityType is both input and result, so its values are taken before WriteFacilities
  // overwrites them. It is declared outside the try block to be in reach of the handler.
  GivenValues types(written.inputs.facilities.table, {L"FacilityType"});
  try {
    WriteLines(written);
    WriteDemandPoints(written);
    WriteFacilities(written);
  } catch (...) {
    // Clearing the result does away with what was written so far; the types, being input too, are
    // put back from the values taken above. The bare throw then passes on the first exception
    // unchanged.
    ClearContextResult(written.session.context());
    types.PutBack();
    throw;
  }
}

// Tells the totals of the answer in the terms of the problem type: the share for market share
// problems, sums of weight and impedance for the rest.
void ReportSums(const Written& written, const location_allocation::Solution& solution) {
  Messages& messages = written.session.messages();
  const std::wstring demand = written.inputs.demand.Name();
  const LocationAllocationProblemType type = written.settings.problem_type;
  if (IsMarketShare(type)) {
    const double share = solution.market_share.share;
    // With a target of 10 and a share of 8.5, two warnings name both figures; a share of 10 or
    // more gives one plain message. Maximizing market share has no target and so does not warn.
    if (type == LocationAllocationProblemType::kTargetMarketShare && share < written.settings.target_market_share) {
      messages.AddWarning(Message::MarketShareNotReached(Number(written.settings.target_market_share)));
      messages.AddWarning(Message::MarketShareAttained(Number(share)));
    } else {
      messages.AddMessage(Message::MarketShareAttained(Number(share)));
    }
  } else {
    messages.AddMessage(Message::SumOfAllocatedWeight(demand, Number(written.output.allocated_weight)));
    messages.AddMessage(Message::SumOfAllocatedImpedance(demand, Number(written.output.allocated_weighted_impedance)));
    if (type != LocationAllocationProblemType::kMaximizeAttendance) {
      // Valid demand points that the cost matrix could not place are unallocated too.
      double unallocated = written.output.unallocated_weight;
      // If 12 is unallocated within the problem and two unplaced demand points weigh 3 and 1, the
      // sum told is 16.
      for (const location_allocation::DemandPoint& unplaced : written.inputs.unplaced.demand_points)
        unallocated += unplaced.weight;
      messages.AddMessage(Message::SumOfUnallocatedWeight(demand, Number(unallocated)));
    }
  }
  // For these two types the number of facilities is part of the answer, not something the user
  // asked for.
  if (type == LocationAllocationProblemType::kMaximizeCoverageMinimizeFacilities ||
      type == LocationAllocationProblemType::kTargetMarketShare) {
    messages.AddMessage(Message::ChosenFacilityCount(std::to_wstring(written.output.chosen_count)));
  }
}

/// Which locations some others cannot reach, judged by how many origins reach each destination. With a cutoff on
/// every demand point only a problem where nothing is within reach is reported. Valid rows that the cost matrix could
/// not place count as origins, and as destinations that none reaches.
void ReportUnreachedLocations(SolveSession& session, const Inputs& inputs, const location_allocation::Model& model,
                              bool facilities_are_origins) {
  const bool ignore = session.definition().ignore_invalid_locations;
  // Only adds the message and does not throw, so that all the locations are told of before the
  // solve fails at the end.
  auto report = [&](const std::wstring& text) {
    ignore ? session.messages().AddWarning(text) : session.messages().AddError(E_INVALIDARG, text);
  };
  const ClassLocations& origins = facilities_are_origins ? inputs.facilities : inputs.demand;
  const ClassLocations& destinations = facilities_are_origins ? inputs.demand : inputs.facilities;
  // When every demand point has a cutoff, pairs out of reach are to be expected, so single
  // locations are not named.
  if (!inputs.HasDemandWithoutCutoff()) {
    if (model.any_within_cutoff) return;
    report(Message::NoneWithinCutoff(destinations.Name(), origins.Name()));
    if (!ignore) throw HrException(E_INVALIDARG, Message::InvalidArgument);
    return;
  }
  const std::vector<LocationRecord>& unplaced_origins =
      facilities_are_origins ? inputs.unplaced.facility_records : inputs.unplaced.demand_records;
  const std::vector<LocationRecord>& unplaced_destinations =
      facilities_are_origins ? inputs.unplaced.demand_records : inputs.unplaced.facility_records;
  // By object ID, as the rows of the class come.
  std::map<int32_t, int64_t> reach;
  // Each destination starts at 0, since one that no origin reaches occurs in no pair and would
  // otherwise be missing from the map and go unreported.
  for (const LocationRecord& record : destinations.records) reach[record.object_id] = 0;
  for (const LocationRecord& record : unplaced_destinations) reach[record.object_id] = 0;
  for (size_t d = 0; d < inputs.problem.reached.size(); ++d) {
    for (const location_allocation::ReachedFacility& pair : inputs.problem.reached[d]) {
      // The pairs are kept by demand point whichever way the travel goes. The destination is
      // therefore the outer index d when facilities are the origins, and the facility of the pair
      // when they are not.
      const size_t destination = facilities_are_origins ? d : static_cast<size_t>(pair.facility);
      ++reach[destinations.records[destination].object_id];
    }
  }
  int64_t most = -1;
  for (const auto& [id, count] : reach) most = std::max(most, count);
  // With 4 origins and destinations reached by 3, 3 and 1 of them, the most is 3. That is below 4,
  // so the general message comes first, and then only the third destination is named.
  const auto origin_count = std::ssize(origins.records) + std::ssize(unplaced_origins);
  if (most < origin_count) report(Message::SomeNotReached(origins.Name(), destinations.Name()));
  RandomAccessCursor rows(*destinations.table);
  for (const auto& [id, count] : reach) {
    // Measured against the best reached destination, not the number of origins. One origin that
    // reaches nothing lowers every count alike and so does not make every destination be named.
    if (count == most) continue;
    report(Message::LocationNotReachedByAll(LocationName(*rows.Get(id)), destinations.Name(), origins.Name()));
  }
  if (!ignore && most < origin_count) throw HrException(E_INVALIDARG, Message::InvalidArgument);
}

/// Warnings about the solution as a whole.
void ReportSolutionMessages(const Written& written) {
  // Compares the facilities in use with the number asked for, and tells when covering with the
  // fewest facilities left demand out.
  const LocationAllocationProblemType type = written.settings.problem_type;
  const std::wstring facilities = written.inputs.facilities.Name();
  int32_t located = 0;
  for (size_t f = 0; f < written.output.facilities.size(); ++f) {
    const location_allocation::FacilityOutput& facility = written.output.facilities[f];
    // Adds 1 or 0 for each facility. Required facilities and competitors count even when no demand
    // is allocated to them.
    located += facility.demand_count > 0 || facility.type == FacilityType::kRequired ||
               facility.type == FacilityType::kCompetitor;
  }
  // Those that the cost matrix could not place are in no solution, but a required facility or a competitor is there.
  for (const location_allocation::Facility& facility : written.inputs.unplaced.facilities) {
    located += facility.type == FacilityType::kRequired || facility.type == FacilityType::kCompetitor;
  }
  const int32_t asked = written.settings.facilities_to_locate;
  // For these types a number of located facilities below the setting is no sign of redundant ones,
  // so no warning is given.
  const bool searches_count = type == LocationAllocationProblemType::kMaximizeCoverageMinimizeFacilities ||
                              type == LocationAllocationProblemType::kTargetMarketShare ||
                              type == LocationAllocationProblemType::kMaximizeCapacitatedCoverage;
  // Asked for 5 with 3 in use, the warning is given; with none in use it is not.
  if (located != 0 && located < asked && !searches_count) {
    written.session.messages().AddWarning(Message::RedundantFacilities(std::to_wstring(located), facilities,
                                                                       std::to_wstring(asked), facilities, facilities));
  }
  // Unplaced demand points are absent from the output, so they are checked apart: one of them is
  // enough for the warning even when all the others are allocated.
  if (type == LocationAllocationProblemType::kMaximizeCoverageMinimizeFacilities &&
      (!written.inputs.unplaced.demand_points.empty() ||
       std::ranges::any_of(written.output.demand_points,
                           [](const location_allocation::DemandOutput& demand) { return !demand.allocated; }))) {
    written.session.messages().AddWarning(Message::DemandExcluded(written.inputs.demand.Name(), facilities), S_FALSE);
  }
}

// Gathers the figures for the log from the problem as solved, so its facility and demand counts
// leave unplaced rows out. The group count and the largest cutoff come from the inputs and take in
// more rows than that.
LogSolution DescribeForLog(SolveSession& session, const LocationAllocationSettings& settings, const Inputs& inputs,
                           const location_allocation::Model& model, const location_allocation::Solution& solution,
                           double build_seconds) {
  const location_allocation::Problem& problem = inputs.problem;
  // DBL_MAX stands for no default cutoff, so that the log's number field always has a value.
  LogSolution log{.facility_count = problem.FacilityCount(),
                  .demand_count = problem.DemandCount(),
                  .group_count = inputs.named_group_count,
                  .penalty_factor = model.penalty_factor,
                  .default_cutoff = settings.default_cutoff.HasValue() ? settings.default_cutoff.ToDouble() : DBL_MAX,
                  .build_seconds = build_seconds,
                  .transformation = settings.transformation,
                  .transformation_parameter = settings.transformation_parameter,
                  .problem_type = settings.problem_type,
                  .objective = solution.allocation.objective,
                  .iterations = solution.iterations,
                  .statistics = solution.statistics};
  for (const location_allocation::Facility& facility : problem.facilities) {
    log.required_count += facility.type == FacilityType::kRequired;
    log.competitor_count += facility.type == FacilityType::kCompetitor;
  }
  log.largest_demand_cutoff = inputs.LargestDemandCutoff();
  const std::wstring_view units = KeywordOf(UnitNames, session.impedance().units);
  // Each wide character is narrowed on its own, which holds for plain ASCII keywords. An empty
  // keyword leaves the string empty, and the log then omits its line of cutoffs.
  log.cutoff_units.assign(units.begin(), units.end());
  return log;
}

/// The performance metrics of the solve, when the settings ask for them, with the times of its two stages.
void ReportPerformance(SolveSession& session, double matrix_seconds, double heuristic_seconds) {
  // Off unless the setting is there and true; the record is then not even begun.
  if (!SolverTuning(session.definition())
           .GetSolverSettingBool(settings_key::kTravexor, L"ReturnPerformanceMetrics", false)) {
    return;
  }
  const RZSolver& solver = session.solver();
  const SolveMetrics& metrics = session.metrics();
  DiagnosticsRecord record = WriteSolveDiagnostics(L"RZLocationAllocationSolver", solver.caller_text());
  record.AddRecord(L"SolverOverrides", session.tuning().overrides_used());
  record.AddRecord(L"RegistrySettings", session.tuning().settings_used());
  record.AddTime(L"StartTime", metrics.start_time);
  record.AddTime(L"EndTime", std::time(nullptr));
  record.AddDouble(L"ElapsedTimeInSeconds", metrics.total.Seconds());
  record.AddDouble(L"ODCostMatrixTimeInSeconds", matrix_seconds);
  record.AddDouble(L"HeuristicTimeInSeconds", heuristic_seconds);
  record.AddDouble(L"LocateContextTimeInSeconds", metrics.locate_context.Seconds());
  // -1 says that the solve used no hierarchy; otherwise it is the level that SolveContext stored
  // in the metrics at its start.
  record.AddInt(L"EffectiveTopHierarchyLevel", solver.definition().hierarchy.use ? metrics.top_hierarchy_level : -1);
  WriteStatsFile(session);
  ReportMetrics(session, record);
}

}  // namespace

// Reads how hard the heuristic should search. A setting in the registry goes before the default,
// which depends on the problem type and size, but it is still held to a least value for most
// types.
location_allocation::SolveSettings ReadHeuristicSettings(const location_allocation::Problem& problem) {
  constexpr std::wstring_view kIterationNames[] = {
      L"MinimizeWeightedImpedanceIterations", L"MaximizeCoverageIterations",    L"MinimizeFacilitiesIterations",
      L"MaximizeAttendanceIterations",        L"MaximizeMarketShareIterations", L"TargetMarketShareIterations",
      L"CapacitatedCoveringIterations"};
  // The number of the type picks the name, so the names above must stay in the order of the enum.
  // A negative type turns into a huge size_t and is caught by the same check as one past the end.
  const auto type = static_cast<size_t>(problem.type);
  if (type >= std::size(kIterationNames)) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  const int32_t fallback =
      location_allocation::DefaultIterationCount(problem.type, problem.FacilityCount(), problem.DemandCount());
  int32_t iterations = GetRegInt(settings_key::kLASolver, kIterationNames[type], fallback);
  // A setting of 5 becomes 8 for the first four types, and a setting of 0 becomes 1 for types 4
  // and 5. Type 6 takes the number as it was read.
  if (type <= 3) iterations = std::max(iterations, 8);
  if (type == 4 || type == 5) iterations = std::max(iterations, 1);
  location_allocation::SolveSettings settings{.iterations = iterations};
  settings.grasp.elite_pool_size = GetRegInt(settings_key::kLASolver, L"ElitePoolSize", 8);
  // Looked up without a fallback, unlike the pool size, so no default is chosen here.
  settings.grasp.grasp_cutoff = FindRegInt(settings_key::kLASolver, L"GRASPCutoff");
  return settings;
}

// The order of the steps matters: the model needs the pairs that FillReached puts into the
// problem, and the reports need the finished output. An exception from any step ends the solve and
// goes to the caller.
void SolveContext(SolveSession& session, const LocationAllocationSettings& settings, LocationAllocationLog& log) {
  // The internal matrix climbs in a session of its own; the metrics of this one report the level all the same.
  session.metrics().top_hierarchy_level = session.tuning().GetTopHierarchyLevel(session.network());
  PrepareContextForSolve(session.context());
  Inputs inputs = ReadInputs(session, settings);
  Stopwatch matrix_time = Stopwatch::Started();
  // The log takes its seconds from std::clock and the performance metrics take theirs from the
  // stopwatch, so the two figures for the matrix may differ.
  const std::clock_t matrix_clock = std::clock();
  const InternalCostMatrix costs(session, settings, inputs);
  // The problem comes from ReadInputs without costs; this call adds the pairs of demand points and
  // facilities, and must come before the model is built.
  costs.FillReached(inputs.problem);
  matrix_time.Stop();
  // Opened only now because its first lines give the time and size of the finished matrix. If a
  // later step throws, those lines are already in the file.
  log.Open(static_cast<double>(std::clock() - matrix_clock) / CLOCKS_PER_SEC, settings.FacilitiesAreOrigins(),
           costs.OriginCount(), costs.DestinationCount());

  if (session.cancel()) {
    if (const Ref<StepProgressor> progressor = session.cancel()->Progressor())
      progressor->SetMessage(Message::EditingCostMatrix);
  }
  const std::clock_t build_clock = std::clock();
  location_allocation::Model model(inputs.problem);
  const double build_seconds = static_cast<double>(std::clock() - build_clock) / CLOCKS_PER_SEC;
  ReportUnreachedLocations(session, inputs, model, settings.FacilitiesAreOrigins());
  // Only after what the unreached locations have to say.
  if (model.impedance_overflow) {
    session.messages().AddError(E_INVALIDARG, Message::WeightedImpedanceTooLarge);
    throw HrException(E_INVALIDARG, Message::InvalidArgument);
  }
  Stopwatch heuristic_time = Stopwatch::Started();
  const location_allocation::Solution solution = location_allocation::SolveProblem(
      model, session.cancel(), ReadHeuristicSettings(inputs.problem), {inputs.facilities.Name(), inputs.demand.Name()});
  heuristic_time.Stop();
  // Written before the answer is stored, so the log has its full block even when WriteAllocation
  // fails.
  log.WriteSolution(DescribeForLog(session, settings, inputs, model, solution, build_seconds));

  const AllocationOutput output = location_allocation::BuildAllocationOutput(model, solution);
  const Written written{session, settings, inputs, costs, output};
  // Comes before the reports, so that sums and warnings are given only for an answer that was
  // stored.
  WriteAllocation(written);
  ReportSums(written, solution);
  ReportSolutionMessages(written);
  ReportPerformance(session, matrix_time.Seconds(), heuristic_time.Seconds());
  session.messages().Append(costs.RouteIndexMessages());
}

}  // namespace kovu::la
