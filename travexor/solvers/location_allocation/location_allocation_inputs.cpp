#include "travexor/solvers/location_allocation/location_allocation_inputs.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <optional>

#include "platform/store/random_access_cursor.h"
#include "travexor/schema/class_names.h"
#include "travexor/solvers/framework/solve/travel_attributes.h"
#include "travexor/solvers/location_allocation/messages.h"

namespace kovu::la {
namespace {

using location_allocation::DemandPoint;
using location_allocation::Facility;
using location_allocation::FacilityType;
using location_allocation::ProblemType;
using location_allocation::Transformation;

bool IsMarketShare(LocationAllocationProblemType type) {
  return type == LocationAllocationProblemType::kMaximizeMarketShare ||
         type == LocationAllocationProblemType::kTargetMarketShare;
}

/// The texts of refused rows, reported together.
struct Refusals {
  std::vector<std::wstring> texts;
  void Add(std::wstring text) { texts.push_back(std::move(text)); }
};

std::optional<double> PositiveWeight(const Row& row, int field) {
  if (field < 0 || row.IsNull(field)) return std::nullopt;
  const double weight = row.Double(field);
  return weight > 0 ? std::optional(weight) : std::nullopt;
}

std::vector<LocationRecord> ReadFacilities(const LocationAllocationSettings& settings, ClassLocations& locations,
                                           std::vector<Facility>& facilities, Refusals& refusals) {
  Table& table = *locations.table;
  RandomAccessCursor rows(table);
  const int weight_field = table.FindField(L"Weight");
  const int type_field = table.FindField(L"FacilityType");
  const int capacity_field = table.FindField(L"Capacity");
  const bool capacitated = settings.problem_type == LocationAllocationProblemType::kMaximizeCapacitatedCoverage;
  const std::wstring class_name = locations.Name();
  std::vector<LocationRecord> kept;
  for (const LocationRecord& record : locations.records) {
    const Ref<Row> row = rows.Get(record.object_id);
    const std::wstring name = LocationName(*row);
    const std::optional<double> weight = PositiveWeight(*row, weight_field);
    if (!weight) {
      refusals.Add(Message::WeightNotPositive(class_name, name));
      continue;
    }
    const auto type = static_cast<FacilityType>(type_field < 0 ? 0 : row->Int(type_field));
    if (type == FacilityType::kCompetitor && !IsMarketShare(settings.problem_type)) {
      refusals.Add(Message::CompetitorExcluded(class_name, name));
      continue;
    }
    double capacity = settings.default_capacity;
    if (capacity_field >= 0 && !row->IsNull(capacity_field)) {
      capacity = row->Double(capacity_field);
      if (!(capacity > 0)) {
        if (capacitated) {
          refusals.Add(Message::CapacityOfRowNotPositive(class_name, name));
          continue;
        }
        capacity = 0;
      }
    }
    const bool known = type == FacilityType::kRequired || type == FacilityType::kCompetitor;
    facilities.push_back({.type = known ? type : FacilityType::kCandidate, .weight = *weight, .capacity = capacity});
    kept.push_back(record);
  }
  return kept;
}

bool IsBlank(const std::wstring& text) {
  return std::ranges::all_of(text, [](wchar_t c) { return std::iswspace(c) != 0; });
}

std::vector<LocationRecord> ReadDemand(const LocationAllocationSettings& settings, int cutoff_field,
                                       ClassLocations& locations, std::vector<DemandPoint>& demand_points,
                                       Refusals& refusals) {
  Table& table = *locations.table;
  RandomAccessCursor rows(table);
  const double default_cutoff =
      settings.default_cutoff.HasValue() ? settings.default_cutoff.ToDouble() : location_allocation::kNoCutoff;
  const int weight_field = table.FindField(L"Weight");
  const int transformation_field = table.FindField(L"ImpedanceTransformation");
  const int parameter_field = table.FindField(L"ImpedanceParameter");
  const int group_field = table.FindField(L"GroupName");
  const std::wstring class_name = locations.Name();
  // Groups are numbered in the order they first appear, also on rows that are then refused.
  std::map<std::wstring, int32_t> groups;
  std::vector<LocationRecord> kept;
  for (const LocationRecord& record : locations.records) {
    const Ref<Row> row = rows.Get(record.object_id);
    const std::wstring name = LocationName(*row);
    DemandPoint demand{.cutoff = default_cutoff,
                       .transformation = static_cast<Transformation>(settings.transformation),
                       .parameter = settings.Parameter()};
    if (transformation_field >= 0 && !row->IsNull(transformation_field)) {
      const int32_t transformation = row->Int(transformation_field);
      if (transformation < 0 || transformation > 2) {
        refusals.Add(Message::InvalidTransformation(class_name, name));
        continue;
      }
      demand.transformation = static_cast<Transformation>(transformation);
    }
    if (parameter_field >= 0 && !row->IsNull(parameter_field)) {
      demand.parameter = row->Double(parameter_field);
      if (demand.parameter == 0) {
        refusals.Add(Message::InvalidParameter(class_name, name));
        continue;
      }
    }
    if (group_field >= 0 && !row->IsNull(group_field)) {
      const std::wstring group = row->Text(group_field);
      if (!IsBlank(group)) {
        demand.group = groups.try_emplace(group, static_cast<int32_t>(groups.size())).first->second;
      }
    }
    if (!row->IsNull(cutoff_field)) demand.cutoff = row->Double(cutoff_field);
    if (demand.cutoff < 0) {
      refusals.Add(Message::CutoffNegative(class_name, name));
      continue;
    }
    const std::optional<double> weight = PositiveWeight(*row, weight_field);
    if (!weight) {
      refusals.Add(Message::WeightNotPositive(class_name, name));
      continue;
    }
    demand.weight = *weight;
    demand_points.push_back(demand);
    kept.push_back(record);
  }
  // Groups of refused rows keep their numbers; renumber so that every number has a member.
  std::map<int32_t, int32_t> renumbered;
  for (DemandPoint& demand : demand_points) {
    if (demand.group >= 0) {
      demand.group = renumbered.try_emplace(demand.group, static_cast<int32_t>(renumbered.size())).first->second;
    }
  }
  return kept;
}

void ReportRefusals(SolveSession& session, const Refusals& refusals) {
  const bool ignore = session.definition().ignore_invalid_locations;
  for (const std::wstring& text : refusals.texts) {
    if (ignore) {
      session.messages().AddWarning(text, E_INVALIDARG);
    } else {
      session.messages().AddError(E_INVALIDARG, text);
    }
  }
  if (!ignore && !refusals.texts.empty()) throw HrException(E_FAIL, Message::GeneralFailure);
}

/// The checks of what is asked against what is there.
void CheckProblem(SolveSession& session, const LocationAllocationSettings& settings, const Inputs& inputs) {
  const location_allocation::Problem& problem = inputs.problem;
  const std::wstring facilities = inputs.facilities.Name();
  const std::wstring demand = inputs.demand.Name();
  const auto count = [&](FacilityType type) { return std::ranges::count(problem.facilities, type, &Facility::type); };
  const int64_t candidates = std::ssize(problem.facilities) - count(FacilityType::kCompetitor);
  const int64_t required = count(FacilityType::kRequired);
  std::vector<std::wstring> errors;
  if (problem.demand_points.empty()) errors.push_back(Message::NoEntries(demand));
  if (settings.facilities_to_locate > candidates) errors.push_back(Message::TooManyToLocate(facilities));
  const bool searches_count =
      settings.problem_type == LocationAllocationProblemType::kMaximizeCoverageMinimizeFacilities ||
      settings.problem_type == LocationAllocationProblemType::kTargetMarketShare;
  if (settings.facilities_to_locate < required && !searches_count)
    errors.push_back(Message::TooManyRequired(facilities));
  const auto type = static_cast<int32_t>(settings.problem_type);
  if (type >= 1 && type <= 5 && !settings.default_cutoff.HasValue() && inputs.HasDemandWithoutCutoff()) {
    errors.push_back(Message::CutoffRequired(demand));
  }
  if (problem.GroupCount() > 0 && IsMarketShare(settings.problem_type)) {
    session.messages().AddWarning(Message::GroupsNotUsed, 1);
  }
  for (const std::wstring& text : errors) session.messages().AddError(E_INVALIDARG, text);
  if (!errors.empty()) throw HrException(E_FAIL, Message::GeneralFailure);
}

}  // namespace

bool Inputs::HasDemandWithoutCutoff() const {
  return std::ranges::any_of(problem.demand_points,
                             [](const DemandPoint& demand) { return demand.cutoff == location_allocation::kNoCutoff; });
}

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
  problem.type = static_cast<ProblemType>(settings.problem_type);
  problem.facilities_to_locate = settings.facilities_to_locate;
  problem.target_market_share = settings.target_market_share;
  problem.has_default_cutoff = settings.default_cutoff.HasValue();
  Refusals refusals;
  inputs.facilities.records = ReadFacilities(settings, inputs.facilities, problem.facilities, refusals);
  inputs.demand.records = ReadDemand(settings, cutoff_field, inputs.demand, problem.demand_points, refusals);
  problem.reached.resize(problem.demand_points.size());
  ReportRefusals(session, refusals);
  CheckProblem(session, settings, inputs);
  return inputs;
}

}  // namespace kovu::la
