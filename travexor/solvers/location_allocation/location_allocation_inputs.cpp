/*
 * Turns the rows of the facilities and demand points into the problem to be solved, and refuses
 * rows whose values cannot be used. ReadInputs validates the locations, reads both classes, then
 * lets CheckInputs tell of the refusals and stop the solve where needed. Throughout, entry k of a
 * class's records and entry k of the problem's list are the same input, so whatever removes one
 * has to remove the other. LeaveOut later takes out the inputs that the cost matrix could not
 * place and keeps them aside in `unplaced`.
 */
#include "travexor/solvers/location_allocation/location_allocation_inputs.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <optional>

#include "platform/store/random_access_cursor.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/solve/travel_attributes.h"
#include "travexor/solvers/location_allocation/messages.h"

namespace kovu::la {
namespace {

using location_allocation::DemandPoint;
using location_allocation::Facility;
using location_allocation::FacilityType;
using location_allocation::ProblemType;
using location_allocation::Transformation;

// Competitors are accepted only in these problems, and groups are not used in them.
bool IsMarketShare(LocationAllocationProblemType type) {
  return type == LocationAllocationProblemType::kMaximizeMarketShare ||
         type == LocationAllocationProblemType::kTargetMarketShare;
}

/// The problems that each demand point needs a cutoff for, its own or the default.
bool RequiresCutoff(LocationAllocationProblemType type) {
  using enum LocationAllocationProblemType;
  return type == kMaximizeCoverage || type == kMaximizeCoverageMinimizeFacilities || type == kMaximizeAttendance ||
         type == kMaximizeMarketShare || type == kTargetMarketShare;
}

/// The texts of the refused rows of a class.
struct Refusals {
  // Texts are gathered while reading and told later by CheckInputs, because the demand points'
  // come first although the facilities are read first.
  std::vector<std::wstring> texts;
  void Add(std::wstring text) { texts.push_back(std::move(text)); }
};

/// A row that locating could not place is refused before its values are looked at, whatever its location fields say.
bool RefuseUnlocated(const Row& row, int status_field, const std::wstring& name, const std::wstring& class_name,
                     Refusals& refusals) {
  // A class without the status field has no row refused here.
  if (status_field < 0 || row.Value(status_field).TryInt32() != static_cast<int32_t>(LocationStatus::kNotLocated)) {
    return false;
  }
  refusals.Add(Message::LocationUnlocated(name, class_name));
  return true;
}

std::optional<double> PositiveWeight(const Row& row, int field) {
  // A missing field or a null weight counts as not positive, just like 0 or less, and the callers
  // refuse the row for it.
  if (field < 0 || row.IsNull(field)) return std::nullopt;
  const double weight = row.Double(field);
  return weight > 0 ? std::optional(weight) : std::nullopt;
}

// Appends to `facilities` and answers the records kept, in step with each other. A refused row
// goes into neither, and only its first fault is told.
std::vector<LocationRecord> ReadFacilities(const LocationAllocationSettings& settings, ClassLocations& locations,
                                           std::vector<Facility>& facilities, Refusals& refusals) {
  Table& table = *locations.table;
  RandomAccessCursor rows(table);
  const int status_field = table.FindField(kStatusField);
  const int weight_field = table.FindField(L"Weight");
  const int type_field = table.FindField(L"FacilityType");
  const int capacity_field = table.FindField(L"Capacity");
  const bool capacitated = settings.problem_type == LocationAllocationProblemType::kMaximizeCapacitatedCoverage;
  const std::wstring class_name = locations.Name();
  std::vector<LocationRecord> kept;
  for (const LocationRecord& record : locations.records) {
    const Ref<Row> row = rows.Get(record.object_id);
    const std::wstring name = LocationName(*row);
    if (RefuseUnlocated(*row, status_field, name, class_name, refusals)) continue;
    const std::optional<double> weight = PositiveWeight(*row, weight_field);
    if (!weight) {
      refusals.Add(Message::WeightNotPositive(class_name, name));
      continue;
    }
    // A missing field reads as type 0. The number is cast unchecked here and sorted out below,
    // where the entry is added.
    const auto type = static_cast<FacilityType>(type_field < 0 ? 0 : row->Int(type_field));
    if (type == FacilityType::kCompetitor && !IsMarketShare(settings.problem_type)) {
      refusals.Add(Message::CompetitorExcluded(class_name, name));
      continue;
    }
    // A null or missing capacity takes the default from the settings; only a value in the row
    // itself is checked.
    double capacity = settings.default_capacity;
    if (capacity_field >= 0 && !row->IsNull(capacity_field)) {
      capacity = row->Double(capacity_field);
      // Written as a negation so that a value that is not a number fails too. A capacity of -5
      // refuses the row in a capacitated problem and becomes 0 in the others, which do not refuse
      // over it.
      if (!(capacity > 0)) {
        if (capacitated) {
          refusals.Add(Message::CapacityOfRowNotPositive(class_name, name));
          continue;
        }
        capacity = 0;
      }
    }
    // Any number other than the required or competitor type makes the facility a candidate, so an
    // odd type does not refuse the row.
    const bool known = type == FacilityType::kRequired || type == FacilityType::kCompetitor;
    facilities.push_back({.type = known ? type : FacilityType::kCandidate, .weight = *weight, .capacity = capacity});
    kept.push_back(record);
  }
  return kept;
}

bool IsBlank(const std::wstring& text) {
  // An empty text passes as well, so an empty group name is the same as none.
  return std::ranges::all_of(text, [](wchar_t c) { return std::iswspace(c) != 0; });
}

/// The positions of the demand points' own fields; -1 for one that the class lacks.
struct DemandFields {
  // Looked up once for the class, then used for each of its rows.
  int status;
  int weight;
  int transformation;
  int parameter;
  int group;
  int cutoff;
};

/// A demand point of its row, from `demand` with the settings' values; nothing, after a refusal, for a row with a
/// value out of range. Groups are numbered in the order they first appear, also on rows that are then refused.
std::optional<DemandPoint> ReadDemandRow(const Row& row, const DemandFields& fields, DemandPoint demand,
                                         std::map<std::wstring, int32_t>& groups, Refusals& refusals,
                                         const std::wstring& class_name) {
  // `demand` is a copy of the settings' values, so what one row overrides does not reach the next.
  // The checks leave at the first fault, so a row is refused with one text at most.
  const std::wstring name = LocationName(row);
  if (RefuseUnlocated(row, fields.status, name, class_name, refusals)) return std::nullopt;
  if (fields.transformation >= 0 && !row.IsNull(fields.transformation)) {
    const int32_t transformation = row.Int(fields.transformation);
    // The range is checked before the cast, so that only 0, 1 and 2 become a transformation. A
    // null keeps the one from the settings.
    if (transformation < 0 || transformation > 2) {
      refusals.Add(Message::InvalidTransformation(class_name, name));
      return std::nullopt;
    }
    demand.transformation = static_cast<Transformation>(transformation);
  }
  if (fields.parameter >= 0 && !row.IsNull(fields.parameter)) {
    demand.parameter = row.Double(fields.parameter);
    // Only a parameter in the row is looked at here; one taken from the settings is not.
    if (demand.parameter == 0) {
      refusals.Add(Message::InvalidParameter(class_name, name));
      return std::nullopt;
    }
  }
  if (fields.group >= 0 && !row.IsNull(fields.group)) {
    const std::wstring group = row.Text(fields.group);
    // The size is taken before the insertion, so a new name gets the next free number and a known
    // one keeps its own: North, South, North give 0, 1, 0. Names are compared exactly, including
    // case and spaces.
    if (!IsBlank(group)) demand.group = groups.try_emplace(group, static_cast<int32_t>(groups.size())).first->second;
  }
  if (!row.IsNull(fields.cutoff)) demand.cutoff = row.Double(fields.cutoff);
  // The check covers the default as well as the row's own cutoff. A cutoff of 0 is allowed.
  if (demand.cutoff < 0) {
    refusals.Add(Message::CutoffNegative(class_name, name));
    return std::nullopt;
  }
  // The weight is checked after the group was numbered, which is one way for a group to be left
  // without members.
  const std::optional<double> weight = PositiveWeight(row, fields.weight);
  if (!weight) {
    refusals.Add(Message::WeightNotPositive(class_name, name));
    return std::nullopt;
  }
  demand.weight = *weight;
  return demand;
}

/// Groups of refused rows keep their numbers; renumber so that every number has a member.
void RenumberGroups(std::vector<DemandPoint>& demand_points) {
  // With groups 0, 1 and 2 and all rows of group 1 gone, 2 becomes 1. Numbers follow first
  // appearance in the list, and a negative group, which means none, stays as it is.
  std::map<int32_t, int32_t> renumbered;
  for (DemandPoint& demand : demand_points) {
    if (demand.group >= 0) {
      demand.group = renumbered.try_emplace(demand.group, static_cast<int32_t>(renumbered.size())).first->second;
    }
  }
}

// Appends to `demand_points` and answers the records kept, in step with each other. The cutoff
// field is passed in because ReadInputs finds it by the attribute rather than by a fixed name.
std::vector<LocationRecord> ReadDemand(const LocationAllocationSettings& settings, int cutoff_field,
                                       ClassLocations& locations, std::vector<DemandPoint>& demand_points,
                                       int32_t& named_groups, Refusals& refusals) {
  Table& table = *locations.table;
  RandomAccessCursor rows(table);
  // Each row starts from these values. Without a default cutoff it starts from kNoCutoff, which
  // HasDemandWithoutCutoff looks for later.
  const DemandPoint defaults{.cutoff = settings.default_cutoff.HasValue() ? settings.default_cutoff.ToDouble()
                                                                          : location_allocation::kNoCutoff,
                             .transformation = static_cast<Transformation>(settings.transformation),
                             .parameter = settings.Parameter()};
  const DemandFields fields{.status = table.FindField(kStatusField),
                            .weight = table.FindField(L"Weight"),
                            .transformation = table.FindField(L"ImpedanceTransformation"),
                            .parameter = table.FindField(L"ImpedanceParameter"),
                            .group = table.FindField(L"GroupName"),
                            .cutoff = cutoff_field};
  const std::wstring class_name = locations.Name();
  std::map<std::wstring, int32_t> groups;
  std::vector<LocationRecord> kept;
  for (const LocationRecord& record : locations.records) {
    const Ref<Row> row = rows.Get(record.object_id);
    if (const std::optional<DemandPoint> demand = ReadDemandRow(*row, fields, defaults, groups, refusals, class_name)) {
      demand_points.push_back(*demand);
      kept.push_back(record);
    }
  }
  // Counted before renumbering, so names that occur only on refused rows are included.
  named_groups = static_cast<int32_t>(groups.size());
  RenumberGroups(demand_points);
  return kept;
}

/// Moves the entries whose flag is clear from `records` and `values` to the ends of `left_records` and `left_values`.
template <class T>
void MoveUnplaced(const std::vector<bool>& placed, std::vector<LocationRecord>& records, std::vector<T>& values,
                  std::vector<LocationRecord>& left_records, std::vector<T>& left_values) {
  // `placed` needs a flag for each record. `kept` never passes k, so nothing is overwritten before
  // it is read, and both parts keep their order: flags true, false, true move the third entry to
  // position 1 and the second to the left ones.
  size_t kept = 0;
  for (size_t k = 0; k < records.size(); ++k) {
    if (placed[k]) {
      records[kept] = records[k];
      values[kept] = values[k];
      ++kept;
    } else {
      left_records.push_back(records[k]);
      left_values.push_back(values[k]);
    }
  }
  records.resize(kept);
  values.resize(kept);
}

/// The checks of what is asked against what is there, told with the refused rows, the demand points' first; all are
/// told before a fault halts the solve.
void CheckInputs(SolveSession& session, const LocationAllocationSettings& settings, const Inputs& inputs,
                 const Refusals& refused_facilities, const Refusals& refused_demand) {
  // Runs before LeaveOut, so it sees the inputs that were read, not yet those that the matrix can
  // place.
  const location_allocation::Problem& problem = inputs.problem;
  const std::wstring facilities = inputs.facilities.Name();
  const std::wstring demand = inputs.demand.Name();
  const auto count = [&](FacilityType type) { return std::ranges::count(problem.facilities, type, &Facility::type); };
  // Required facilities count among the candidates: 6 facilities with 2 competitors and 1 required
  // give 4 to choose from.
  const int64_t candidates = std::ssize(problem.facilities) - count(FacilityType::kCompetitor);
  const int64_t required = count(FacilityType::kRequired);
  bool failed = false;
  // Only notes the fault; the throw waits at the end so that the user sees all of them at once.
  const auto error = [&](const std::wstring& text) {
    session.messages().AddError(E_INVALIDARG, text);
    failed = true;
  };
  if (problem.demand_points.empty()) error(Message::NoEntries(demand));
  if (settings.facilities_to_locate > candidates) error(Message::TooManyToLocate(facilities));
  const bool searches_count =
      settings.problem_type == LocationAllocationProblemType::kMaximizeCoverageMinimizeFacilities ||
      settings.problem_type == LocationAllocationProblemType::kTargetMarketShare;
  // These two problem types are exempt, so a number to locate below the number of required
  // facilities is no fault in them.
  if (settings.facilities_to_locate < required && !searches_count) error(Message::TooManyRequired(facilities));
  for (const Refusals* refusals : {&refused_demand, &refused_facilities}) {
    // `|=` calls ReportUnusableRow for each text even after one has failed.
    for (const std::wstring& text : refusals->texts) failed |= ReportUnusableRow(session, text);
  }
  // One demand point without a cutoff of its own is enough, but only when the settings have no
  // default to fall back on.
  if (RequiresCutoff(settings.problem_type) && !settings.default_cutoff.HasValue() && inputs.HasDemandWithoutCutoff()) {
    error(Message::CutoffRequired(demand));
  }
  if (problem.GroupCount() > 0 && IsMarketShare(settings.problem_type)) {
    // Only a warning: it does not set `failed`, and the solve goes on.
    session.messages().AddWarning(Message::GroupsNotUsed, S_FALSE);
  }
  if (failed) throw HrException(E_FAIL, Message::GeneralFailure);
}

}  // namespace

// Answers whether the solve has to fail. It does not throw, so that callers can tell of further
// rows first and must act on the answer themselves.
bool ReportUnusableRow(SolveSession& session, const std::wstring& text) {
  if (session.definition().ignore_invalid_locations) {
    session.messages().AddWarning(text, E_INVALIDARG);
    return false;
  }
  session.messages().AddError(E_INVALIDARG, text);
  return true;
}

bool Inputs::HasDemandWithoutCutoff() const {
  const auto without = [](const DemandPoint& demand) { return demand.cutoff == location_allocation::kNoCutoff; };
  // The unplaced demand points are looked at too, so the answer is the same before and after
  // LeaveOut.
  return std::ranges::any_of(problem.demand_points, without) || std::ranges::any_of(unplaced.demand_points, without);
}

double Inputs::LargestDemandCutoff() const {
  // With no demand points the result is 0. Those left out count as well, so LeaveOut does not
  // change it.
  double largest = 0;
  for (const auto* demand_points : {&problem.demand_points, &unplaced.demand_points}) {
    for (const DemandPoint& demand : *demand_points) largest = std::max(largest, demand.cutoff);
  }
  return largest;
}

// The flags go by the current order of the records, one for each. The lists in `unplaced` grow in
// step with one another.
void Inputs::LeaveOut(const std::vector<bool>& placed_facilities, const std::vector<bool>& placed_demand) {
  MoveUnplaced(placed_facilities, facilities.records, problem.facilities, unplaced.facility_records,
               unplaced.facilities);
  MoveUnplaced(placed_demand, demand.records, problem.demand_points, unplaced.demand_records, unplaced.demand_points);
  // A group may have lost its last member, so the numbers are closed up again.
  RenumberGroups(problem.demand_points);
  // Anything reached so far is thrown away, since its rows went by the old positions; the costs
  // have to be filled in after this.
  problem.reached.assign(problem.demand_points.size(), {});
}

// The session's checks come in order: the classes and the field, then the context, then the
// locations. The rows are read only once all have passed.
Inputs ReadInputs(SolveSession& session, const LocationAllocationSettings& settings) {
  const Ref<Table> facilities = session.GetInputClass(kFacilitiesClass);
  const Ref<Table> demand = session.GetInputClass(kDemandPointsClass);
  // A demand point's own cutoff may be 0, unlike the cutoffs that the location pass reads for other solvers.
  const int cutoff_field = session.FindAttributeField(*demand, kDemandPointsClass, L"Cutoff_");
  session.RequireValidContext();
  CheckAccumulateAttributes(session);
  Inputs inputs{session.ValidateLocationsBeforeSolve(*facilities), session.ValidateLocationsBeforeSolve(*demand), {}};
  session.RequireValidLocations();
  location_allocation::Problem& problem = inputs.problem;
  // The cast needs both enumerations to number the problem types alike.
  problem.type = static_cast<ProblemType>(settings.problem_type);
  problem.facilities_to_locate = settings.facilities_to_locate;
  problem.target_market_share = settings.target_market_share;
  problem.has_default_cutoff = settings.default_cutoff.HasValue();
  Refusals refused_facilities;
  Refusals refused_demand;
  // The records that validation gave are read first and then replaced by those kept, which brings
  // them in step with `problem.facilities`.
  inputs.facilities.records = ReadFacilities(settings, inputs.facilities, problem.facilities, refused_facilities);
  inputs.demand.records = ReadDemand(settings, cutoff_field, inputs.demand, problem.demand_points,
                                     inputs.named_group_count, refused_demand);
  problem.reached.resize(problem.demand_points.size());
  // Both classes have to be read by now, since this throws for faults in either.
  CheckInputs(session, settings, inputs, refused_facilities, refused_demand);
  return inputs;
}

}  // namespace kovu::la
