#include "travexor/solvers/route/stops/stop_group.h"

#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/framework/solve/location_times.h"
#include "travexor/solvers/route/errors.h"
#include "travexor/solvers/route/messages.h"

namespace kovu::route {
namespace {

class RouteRules {
 public:
  RouteRules(const RouteJob& job, const StopGroup& group)
      : job_(job), session_(job.session()), group_(group), route_(group.route) {}

  bool Accept() {
    job_.settings().find_best_sequence ? CheckReordering() : CheckWaypoints();
    CheckWindowDates();
    if (rejected_ || !HasEnoughStops()) return false;
    if (job_.UsesStartTime() && group_.time_only_stop) {
      session_.Warn(S_OK, route_.Text(Message::WindowsTakeStartDate, Message::WindowsTakeStartDateFor, ClassName()));
    }
    return true;
  }

 private:
  const std::wstring& ClassName() const { return job_.stops_name(); }
  bool IsWaypoint(const Stop& stop) const { return group_.waypoints.contains(stop.object_id); }

  void Reject(HRESULT code, std::wstring_view warning) {
    rejected_ = true;
    session_.NoteInvalidLocations();
    session_.Warn(code, warning);
  }

  void CheckWaypoints() {
    if (route_.stops.empty()) return;
    if (IsWaypoint(route_.stops.front()) || IsWaypoint(route_.stops.back()))
      Reject(E_FAIL, Message::WaypointAtRouteEnd);
    for (const Stop& stop : route_.stops) {
      if (stop.added_cost == 0 || !IsWaypoint(stop)) continue;
      Reject(E_FAIL, Message::WaypointHasCost(job_.GetStopName(stop.object_id),
                                              std::wstring(kAttrPrefix) + session_.impedance().name));
    }
  }

  void CheckReordering() {
    if (!group_.waypoints.empty() || group_.has_breaks) Reject(E_FAIL, Message::BestSequenceWithWaypoints);
    if (route_.stops.empty()) return;
    CheckPreservedStops();
    CheckStartZone();
  }

  void CheckPreservedStops() {
    if (job_.settings().preserve_first_stop && route_.stops.front().object_id != group_.rows.front()) {
      Reject(route_error::kCannotPreserveFirst,
             route_.Text(Message::CannotPreserveFirst, Message::CannotPreserveFirstFor,
                         job_.GetStopName(group_.rows.front()), ClassName()));
    }
    if (job_.settings().preserve_last_stop && route_.stops.back().object_id != group_.rows.back()) {
      Reject(route_error::kCannotPreserveLast, route_.Text(Message::CannotPreserveLast, Message::CannotPreserveLastFor,
                                                           job_.GetStopName(group_.rows.back()), ClassName()));
    }
  }

  // A local start time must mean the same whichever stop comes first.
  void CheckStartZone() {
    if (job_.settings().preserve_first_stop || !job_.UsesStartTime() || job_.time().is_utc) return;
    const std::vector<LocationRecord> places(route_.stops.begin(), route_.stops.end());
    if (LocationsShareTimeZone(session_.network(), places, session_.ResolveTimeOfDay(job_.StartValue(route_)))) return;
    Reject(route_error::kAmbiguousTimeZone,
           route_.Text(Message::AmbiguousStartZone, Message::AmbiguousStartZoneFor, ClassName()));
  }

  void CheckWindowDates() {
    if (!group_.dated_stop) return;
    const std::wstring dated = job_.GetStopName(*group_.dated_stop);
    if (group_.time_only_stop) {
      Reject(route_error::kMixedWindowDates, route_.Text(Message::MixedWindowDates, Message::MixedWindowDatesFor, dated,
                                                         ClassName(), job_.GetStopName(*group_.time_only_stop)));
    } else if (job_.UsesStartTime() && SplitTimeValue(job_.StartValue(route_)).day_code != kCalendarDate) {
      Reject(route_error::kStartWithoutDate,
             route_.Text(Message::StartWithoutDate, Message::StartWithoutDateFor, dated, ClassName()));
    }
  }

  bool HasEnoughStops() const {
    // The solve then fails for its invalid stops, which says more than a count would.
    if (!session_.definition().ignore_invalid_locations && route_.stops.size() < group_.rows.size()) return true;
    const int needed = job_.start_times().entries.empty() ? 2 : 1;
    if (std::ranges::count_if(route_.stops, &Stop::HasElement) >= needed) return true;
    session_.Warn(solver_error::kTooFewLocations, route_.Text(Message::TooFewStops, Message::TooFewStopsFor));
    return false;
  }

  const RouteJob& job_;
  SolveSession& session_;
  const StopGroup& group_;
  const RouteRequest& route_;
  bool rejected_ = false;
};

}  // namespace

bool AcceptRoute(const RouteJob& job, const StopGroup& group) { return RouteRules(job, group).Accept(); }

}  // namespace kovu::route
