#include "travexor/solvers/route/stops/stop_loader.h"

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/store/edit_scope.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/messages.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/route/errors.h"
#include "travexor/solvers/route/messages.h"
#include "travexor/solvers/route/stops/space_string_comparator.h"
#include "travexor/solvers/route/stops/stop_group.h"
#include "travexor/solvers/route/stops/time_window_reader.h"

namespace kovu::route {
namespace {

/// By route name, with the stops that have none last, and then by sequence.
Ref<Cursor> SortedStops(Table& stops, bool case_sensitive) {
  const auto comparator = Make<SpaceStringComparator>();
  comparator->put_StringFieldIndex(stops.FindField(kRouteNameField));
  comparator->put_SequenceFieldIndex(stops.FindField(kSequenceField));
  comparator->put_EmptyFirst(false);
  comparator->put_CaseSensitive(case_sensitive);

  std::vector<SortField> fields{
      {std::wstring(kRouteNameField), true, case_sensitive}, {std::wstring(kSequenceField)}, {stops.IdFieldName()}};
  std::erase_if(fields, [&](const SortField& field) { return stops.FindField(field.name) < 0; });
  return SortRows(*stops.Search(), fields, comparator);
}

/// The field of the stops that holds their own cost of an attribute; its index is -1 where there is none.
struct OwnCostField {
  std::wstring name;
  int index;
};

class StopLoader {
 public:
  StopLoader(const RouteJob& job, std::span<const LocationRecord> usable)
      : job_(job),
        session_(job.session()),
        locations_(session_.network(), job.stops()),
        name_field_(job.stops().FindField(kRouteNameField)),
        sequence_field_(job.stops().FieldIndex(kSequenceField)),
        type_field_(job.stops().FindField(L"LocationType")) {
    for (const LocationRecord& record : usable) usable_[record.object_id] = &record;
    for (const NetworkAttribute* attribute : session_.attributes().Reported()) {
      const std::wstring field = std::wstring(kAttrPrefix) + attribute->name;
      own_cost_fields_.push_back({field, job.stops().FindField(field)});
    }
    if (job.UsesTimeWindows() && !job.ArrivesBy()) windows_.emplace(job);
  }

  std::vector<RouteRequest> Load() {
    WriteBatch batch(job_.stops());
    bool has_unassigned = false;
    for (Row& row : SortedStops(job_.stops(), job_.start_times().case_sensitive)) {
      if (!locations_.Read(row)) {
        WriteSequence(row, Variant::Null());
        continue;
      }
      const std::wstring name = name_field_ < 0 ? L"" : row.Text(name_field_);
      has_unassigned = name.empty() && group_ && !group_->route.name.empty();
      if (has_unassigned) break;
      if (!group_ || !job_.start_times().IsSameName(name, group_->route.name)) StartGroup(name);
      AddRow(row);
    }
    FinishGroup();
    if (has_unassigned) session_.Warn(route_error::kUnassignedStops, Message::UnassignedStops);
    batch.Finish();
    return std::move(routes_);
  }

 private:
  void WriteSequence(Row& row, const Variant& sequence) const {
    if (row.Value(sequence_field_) == sequence) return;
    row.Set(sequence_field_, sequence);
    row.Store();
  }

  void StartGroup(const std::wstring& name) {
    FinishGroup();
    group_ = StopGroup{.route = {.name = name}};
    group_->own_costs.assign(own_cost_fields_.size(), 0);
    group_->start_date =
        session_.ResolveTimeOfDay(job_.UsesStartTime() ? std::floor(job_.StartValue(group_->route)) : kToday);
  }

  void FinishGroup() {
    if (!group_ || !AcceptRoute(job_, *group_)) return;
    group_->route.has_dated_windows = group_->dated_stop.has_value();
    routes_.push_back(std::move(group_->route));
  }

  void AddRow(Row& row) {
    const int32_t id = row.Id32();
    const auto type = static_cast<LocationType>(type_field_ < 0 ? 0 : row.Int(type_field_));
    if (type == LocationType::kWaypoint) group_->waypoints.insert(id);
    group_->has_breaks |= type == LocationType::kBreak;

    group_->rows.push_back(id);
    WriteSequence(row, static_cast<int32_t>(group_->rows.size()));

    const auto record = usable_.find(id);
    if (record == usable_.end()) return;
    Stop stop{*record->second, {}};
    if (windows_ && !TakeWindow(row, stop)) return;
    // While time windows are used, a waypoint is told that it has one even where its fields are empty, or where the
    // route's start time is its arrival; it still is a stop of the route.
    if (job_.settings().use_time_windows && group_->waypoints.contains(id)) {
      session_.NoteInvalidLocations();
      session_.Warn(E_FAIL, Message::WaypointHasWindows(LocationName(row)));
    }
    if (TakeOwnCost(row, stop)) group_->route.stops.push_back(stop);
  }

  /// The stops' own costs add up in the route's totals of the impedance and of each accumulated attribute, which must
  /// stay numbers: a sum beyond the largest double would be an infinite total, reported as solved.
  bool TakeOwnCost(Row& row, const Stop& stop) {
    std::vector<double> totals = group_->own_costs;
    for (size_t k = 0; k < totals.size(); ++k) {
      const int field = own_cost_fields_[k].index;
      // The impedance's own cost is the one that the location pass checked.
      totals[k] += k == 0 ? stop.added_cost : field < 0 ? 0 : row.Double(field);
      if (std::isfinite(totals[k])) continue;
      WriteLocationStatus(row, LocationStatus::kInvalidFieldValues);
      session_.Warn(solver_error::kInvalidFieldValue,
                    Message::InvalidFieldValue(own_cost_fields_[k].name, job_.stops_name(), row.Id()));
      session_.NoteInvalidLocations();
      return false;
    }
    group_->own_costs = std::move(totals);
    return true;
  }

  bool TakeWindow(Row& row, Stop& stop) {
    const std::optional<StopTimeWindow> read = windows_->ReadStopTimeWindow(row, stop, group_->start_date);
    if (!read) {
      session_.NoteInvalidLocations();
      return false;
    }
    if (read->form == WindowForm::kNone) return true;

    stop.window = read->window;
    (read->form == WindowForm::kDated ? group_->dated_stop : group_->time_only_stop) = stop.object_id;
    return true;
  }

  const RouteJob& job_;
  SolveSession& session_;
  LocationReader locations_;
  std::optional<TimeWindowReader> windows_;
  int name_field_;
  int sequence_field_;
  int type_field_;
  std::unordered_map<int32_t, const LocationRecord*> usable_;
  std::optional<StopGroup> group_;
  /// Of each reported attribute, the impedance first.
  std::vector<OwnCostField> own_cost_fields_;
  std::vector<RouteRequest> routes_;
};

}  // namespace

std::vector<RouteRequest> LoadStops(const RouteJob& job, std::span<const LocationRecord> usable) {
  return StopLoader(job, usable).Load();
}

void PrepareArriveTimeWindows(const RouteJob& job, std::span<RouteRequest> routes) {
  if (!job.ArrivesBy()) return;
  for (RouteRequest& route : routes) {
    if (route.stops.size() < 2) continue;
    Stop& last = route.stops.back();
    const double arrival = job.session().UtcTimeOfDay(job.stops_name(), last);
    last.window = {arrival, arrival};
  }
}

int32_t CountRoutes(Table& stops) {
  const int name_field = stops.FindField(kRouteNameField);
  NoCaseMap<int64_t> stop_counts;
  for (const Row& row : stops.Search()) ++stop_counts[name_field < 0 ? L"" : row.Text(name_field)];
  if (stop_counts.size() > 1) stop_counts.erase(L"");
  return static_cast<int32_t>(std::ranges::count_if(stop_counts, [](const auto& route) { return route.second >= 2; }));
}

}  // namespace kovu::route
