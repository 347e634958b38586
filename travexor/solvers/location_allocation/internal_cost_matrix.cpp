/*
 * Runs a second solver, an origin-destination cost matrix, inside the solve and answers costs by
 * facility and demand point from its result. The constructor does all the work: it sets up the
 * context, copies the input rows in, solves, writes statuses back and drops the inputs without a
 * place in the matrix. After that, facility_index_ and demand_index_ run parallel to the lists of
 * the problem, which is what FillReached and Cost rely on. Which side forms the origins follows
 * the settings, so each step that touches the matrix has to choose the side first.
 */
#include "travexor/solvers/location_allocation/internal_cost_matrix.h"

#include <algorithm>
#include <cfloat>
#include <set>

#include "platform/com/class_registry.h"
#include "platform/network/network_description.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/solve/classic_setup.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/owned_context.h"
#include "travexor/solvers/location_allocation/messages.h"

namespace kovu::la {

InternalCostMatrix::InternalCostMatrix(SolveSession& session, const LocationAllocationSettings& settings,
                                       Inputs& inputs)
    : session_(session), settings_(settings), inputs_(inputs), solver_(Create<RZSolver>(CLSID_RZODCostMatrixSolver)) {
  const auto messages = Make<Messages>();
  // Configure is handed over before context_ is assigned, so it may use the solver, the session
  // and the inputs but not the context.
  context_ = CreateOwnedContext(session, *solver_, L"Internal OD", *messages, [&] { Configure(); });
  Run();
}

void InternalCostMatrix::Configure() {
  const double cutoff = inputs_.LargestDemandCutoff();
  // The matrix has one cutoff for all, so cutoffs of 5 and 12 give 12, and the demand point with 5
  // can still get costs above its own. DBL_MAX stands for no limit and is passed as null.
  ConfigureOwnedCostMatrix(session_, *solver_, cutoff == DBL_MAX ? Variant::Null() : Variant(cutoff));
}

std::unordered_map<int32_t, int32_t> InternalCostMatrix::AddLocations(std::wstring_view class_name,
                                                                      const ClassLocations& locations) const {
  const Ref<Table> table = GetContextClassTable(context_, class_name);
  if (!table) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  RandomAccessCursor rows(*locations.table);
  // One buffer serves all rows, so each pass has to set the same fields again, or a row would
  // carry values of the one before.
  InsertCursor inserted(*table);
  const int curb_field = table->FieldIndex(kCurbApproachField);
  std::unordered_map<int32_t, int32_t> inputs;
  for (const LocationRecord& record : locations.records) {
    const Ref<Row> row = rows.Get(record.object_id);
    inserted.buffer().SetShape(row->Shape());
    for (const std::wstring_view field : kNetworkLocationFields) inserted.buffer().Set(field, row->Value(field));
    // So that the status written back keeps what locating said, such as a place away from the closest street.
    inserted.buffer().Set(kStatusField, row->Value(kStatusField));
    // The curb approach comes from the validated record, not from the row's own field.
    inserted.buffer().Set(curb_field, static_cast<int32_t>(record.curb_approach));
    inputs[static_cast<int32_t>(inserted.Insert())] = record.object_id;
  }
  // The rows have to be in the table before the solve reads it.
  inserted.Flush();
  return inputs;
}

void InternalCostMatrix::Run() {
  const bool from_facilities = settings_.FacilitiesAreOrigins();
  const std::wstring_view facility_class = from_facilities ? kOriginsClass : kDestinationsClass;
  const std::wstring_view demand_class = from_facilities ? kDestinationsClass : kOriginsClass;
  // The maps lead from the rows of the matrix's classes back to the input rows; the statuses can
  // be written back only through them.
  const std::unordered_map<int32_t, int32_t> facility_rows = AddLocations(facility_class, inputs_.facilities);
  const std::unordered_map<int32_t, int32_t> demand_rows = AddLocations(demand_class, inputs_.demand);
  {
    // The block bounds the lap, so that the write-back below is not counted as search time.
    const Stopwatch::Lap lap(session_.metrics().search);
    bool partial = false;
    const auto messages = Make<Messages>();
    const HRESULT outcome = solver_->RunSolve(context_, messages, session_.cancel(), &partial);
    // A cancelled solve leaves with its own code and no message text, ahead of the general check.
    if (outcome == E_ABORT) throw HrException(outcome);
    Check(outcome);
    PassOnMessages(*messages);
  }
  // The origins are written first; the demand points are reported first.
  const auto unusable_facilities = Make<Messages>();
  const auto unusable_demand = Make<Messages>();
  if (from_facilities) {
    WriteBackLocationStatus(facility_class, inputs_.facilities, facility_rows, *unusable_facilities);
    WriteBackLocationStatus(demand_class, inputs_.demand, demand_rows, *unusable_demand);
  } else {
    WriteBackLocationStatus(demand_class, inputs_.demand, demand_rows, *unusable_demand);
    WriteBackLocationStatus(facility_class, inputs_.facilities, facility_rows, *unusable_facilities);
  }
  matrix_ = As<RZODCostMatrixResult>(Get(context_, &IRZContext::get_Result));
  if (!matrix_) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  const std::vector<std::wstring>& names = matrix_->AttributeNames();
  // The name is matched without regard to case. Its position is kept because the matrix holds the
  // costs by attribute position, and the impedance need not be first.
  const auto impedance = std::ranges::find_if(
      names, [&](const std::wstring& name) { return EqualsNoCase(name, session_.impedance().name); });
  if (impedance == names.end()) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  impedance_index_ = static_cast<uint32_t>(impedance - names.begin());
  // This has to follow the write-back, which goes by the full list of records, and come before the
  // count of facilities, which must see only those left.
  LeaveOutUnplaced();
  // Before the rows that it could not place are told of.
  CheckFacilitiesToLocate();
  unusable_demand->Append(*unusable_facilities);
  ReportUnusableLocations(*unusable_demand);
}

/// The facilities and demand points that the matrix has no place for, such as those on a street that cannot be
/// travelled, leave the problem: a required one is not kept in every solution, nor is a demand point counted in a
/// share of the demand.
void InternalCostMatrix::LeaveOutUnplaced() {
  // The indexes are looked up by the records' old positions, so LeaveOut comes last.
  const bool from_facilities = settings_.FacilitiesAreOrigins();
  auto index_of = [&](const LocationRecord& record, bool origin) {
    const LocationKey key = LocationKey::Of(record);
    return origin ? matrix_->GetOriginIndex(key) : matrix_->GetDestinationIndex(key);
  };
  // For three records with the indexes 4, -1 and 2 the flags are true, false, true and the list is
  // 4, 2. LeaveOut then drops the second record, so position k in the list and in the problem mean
  // the same input.
  auto place = [&](const ClassLocations& locations, bool origin, std::vector<int32_t>& index_list) {
    std::vector<bool> placed;
    for (const LocationRecord& record : locations.records) {
      const int32_t index = index_of(record, origin);
      placed.push_back(index >= 0);
      if (index >= 0) index_list.push_back(index);
    }
    return placed;
  };
  const std::vector<bool> placed_facilities = place(inputs_.facilities, from_facilities, facility_index_);
  const std::vector<bool> placed_demand = place(inputs_.demand, !from_facilities, demand_index_);
  inputs_.LeaveOut(placed_facilities, placed_demand);
}

/// Competitors are never located.
void InternalCostMatrix::CheckFacilitiesToLocate() const {
  // Reading the inputs made the same check, but the matrix may have dropped facilities since. With
  // 5 left, 1 of them a competitor, 4 can be located and 5 cannot.
  const auto competitors = std::ranges::count(
      inputs_.problem.facilities, location_allocation::FacilityType::kCompetitor, &location_allocation::Facility::type);
  if (std::ssize(inputs_.problem.facilities) - competitors >= settings_.facilities_to_locate) return;
  session_.messages().AddError(E_INVALIDARG, Message::TooManyToLocate(inputs_.facilities.Name()));
  throw HrException(E_INVALIDARG, Message::InvalidArgument);
}

void InternalCostMatrix::WriteBackLocationStatus(std::wstring_view class_name, const ClassLocations& locations,
                                                 const std::unordered_map<int32_t, int32_t>& rows,
                                                 Messages& unusable) const {
  const Ref<Table> table = GetContextClassTable(context_, class_name);
  if (!table) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  // Only the rows handed to the matrix count as having taken part; those refused while reading are
  // no longer among the records.
  std::set<int32_t> took_part;
  for (const LocationRecord& record : locations.records) took_part.insert(record.object_id);
  PropagateInternalLocationStatus(*locations.table, *table, rows, took_part, &unusable);
}

void InternalCostMatrix::ReportUnusableLocations(const Messages& unusable) const {
  bool failed = false;
  // The `|=` does not cut the calls short, so every row is told of before the solve fails.
  for (const GPMessage& message : unusable.All()) failed |= ReportUnusableRow(session_, message.text);
  if (failed) throw HrException(E_FAIL, Message::GeneralFailure);
}

/// Plain notes and the warning of search logs that cannot be opened go to the solve's messages at once; those of the
/// route index wait for its end. The rest are dropped.
void InternalCostMatrix::PassOnMessages(const Messages& messages) {
  PassOnUnwrittenSearchLog(session_, messages);
  for (const GPMessage& message : messages.All()) {
    if (message.severity == Severity::kInformative && message.code == 0) {
      session_.messages().Add(message);
    } else if (message.code == solver_error::kRouteIndexNotUsed) {
      // The heading is added once, ahead of the first such message, so the list stays empty when
      // there is none.
      if (route_index_messages_->empty()) {
        route_index_messages_->AddWarning(Message::RouteIndexMessagesOfCostMatrix, solver_error::kRouteIndexNotUsed);
      }
      route_index_messages_->Add(message);
    }
  }
}

// Entries are appended, so `problem.reached` must already have one empty row for each demand
// point, as LeaveOut leaves it. The matrix is read by origin whichever side that is, and each cost
// is filed under its demand point.
void InternalCostMatrix::FillReached(location_allocation::Problem& problem) const {
  const bool from_facilities = settings_.FacilitiesAreOrigins();
  const std::vector<int32_t>& origin_of = from_facilities ? facility_index_ : demand_index_;
  const std::vector<int32_t>& destination_of = from_facilities ? demand_index_ : facility_index_;
  // The inputs at each place of the matrix; several may share one.
  std::vector<std::vector<int32_t>> at_destination(matrix_->GetDestinationCount());
  for (size_t k = 0; k < destination_of.size(); ++k) {
    // If demand points 0 and 3 share destination 2, a cost of 7 from facility 1 puts {1, 7} into
    // both of their rows.
    if (destination_of[k] >= 0) at_destination[destination_of[k]].push_back(static_cast<int32_t>(k));
  }
  std::vector<uint32_t> destinations;
  CostLists costs;
  for (size_t k = 0; k < origin_of.size(); ++k) {
    if (origin_of[k] < 0) continue;
    matrix_->GetRow(origin_of[k], destinations, costs);
    for (size_t j = 0; j < destinations.size(); ++j) {
      const double cost = costs[impedance_index_][j];
      // A negative cost is no reach and gives no entry.
      if (cost < 0) continue;
      for (const int32_t other : at_destination[destinations[j]]) {
        const int32_t facility = from_facilities ? static_cast<int32_t>(k) : other;
        const int32_t demand = from_facilities ? other : static_cast<int32_t>(k);
        problem.reached[demand].push_back({facility, cost});
      }
    }
  }
  // With demand points as origins the entries come in the order of the destinations, not of the
  // facilities, so they are sorted to be alike both ways.
  for (auto& row : problem.reached) std::ranges::sort(row, {}, &location_allocation::ReachedFacility::facility);
}

// `facility` and `demand` are positions in the problem as LeaveOut left it, not object ids.
std::optional<double> InternalCostMatrix::Cost(int32_t facility, int32_t demand, uint32_t attribute) const {
  const int32_t f = facility_index_[facility];
  const int32_t d = demand_index_[demand];
  if (f < 0 || d < 0) return std::nullopt;
  const bool from_facilities = settings_.FacilitiesAreOrigins();
  // The impedance comes first; the others keep their order around it.
  const uint32_t column = attribute == 0 ? impedance_index_ : attribute <= impedance_index_ ? attribute - 1 : attribute;
  return from_facilities ? matrix_->GetCost(f, d, column) : matrix_->GetCost(d, f, column);
}

std::vector<std::wstring> InternalCostMatrix::OtherAttributes() const {
  std::vector<std::wstring> names = matrix_->AttributeNames();
  // Entry i of the list is attribute i + 1 of Cost, so the two must skip the impedance in the same
  // way.
  names.erase(names.begin() + impedance_index_);
  return names;
}

}  // namespace kovu::la
