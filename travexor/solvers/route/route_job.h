#pragma once

#include <source_location>

#include "platform/framework/amount.h"

#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/route/route_settings.h"
#include "travexor/solvers/route/stops/route_request.h"

namespace kovu {
class RZRouteSolver;
}

namespace kovu::route {

/// What the steps of one route solve share: the settings as they hold for it, the Stops class and the clock.
class RouteJob {
 public:
  RouteJob(const RZRouteSolver& solver, SolveSession& session);

  SolveSession& session() const { return session_; }
  const RouteSettings& settings() const { return settings_; }
  const TimeSettings& time() const { return session_.solver().time(); }
  const RouteStartTimes& start_times() const { return start_times_; }
  Table& stops() const { return *stops_; }
  const std::wstring& stops_name() const { return stops_name_; }

  bool UsesStartTime() const { return time().IsUsed() && !arrives_by_; }
  bool UsesTimeWindows() const { return settings_.use_time_windows || arrives_by_; }
  /// Whether the solver's start time is that of arriving at the last stop. It then is that stop's time window.
  bool ArrivesBy() const { return arrives_by_; }
  void ReadArriveTimeSetting();

  Units units() const { return session_.impedance().units; }
  bool MeasuresTime() const { return IsTimeUnit(units()); }
  /// To the millisecond. 0 for an impedance that is no time.
  ImpedanceUnits DaysToImpedanceUnits(Days days) const;
  Days ImpedanceUnitsToDays(ImpedanceUnits cost) const;
  TimeWindow InImpedanceUnits(const TimeWindow& window) const;

  TimeOfDay LocalToUtc(const LocationRecord& stop, TimeOfDay local) const;
  TimeOfDay UtcToLocal(const LocationRecord& stop, TimeOfDay utc) const;
  /// The time value at which the route starts, whether or not that is used.
  double StartValue(const RouteRequest& route) const { return start_times_.StartOf(route.name, time().time_of_day); }
  /// At the route's first stop; none when no start time is used.
  std::optional<TimeOfDay> UtcStart(const RouteRequest& route) const;
  /// The same in impedance units; kNoTime also when the impedance is no time.
  double StartInImpedanceUnits(const RouteRequest& route) const;
  /// Whether legs and paths cost what they do at the time at which they are driven.
  bool CostsFollowTimeOfDay() const { return settings_.costs_follow_time_of_day; }
  /// The time at which a leg or a path driven at `time` is priced: none where costs do not follow the time of day.
  std::optional<TimeOfDay> CostTime(std::optional<TimeOfDay> time) const {
    return CostsFollowTimeOfDay() ? time : std::nullopt;
  }

  std::wstring GetStopName(int32_t object_id) const;
  /// Marks `to` as not reached, and the solution as partial.
  void ReportNoPath(const RouteRequest& route, const Stop& from, const Stop& to) const;

 private:
  SolveSession& session_;
  const RouteSettings& settings_;
  const RouteStartTimes& start_times_;
  Ref<Table> stops_;
  std::wstring stops_name_;
  bool arrives_by_ = false;
};

/// Fails for something that cannot happen, with a text that says where.
[[noreturn]] void ReportInternalError(HRESULT code, std::wstring_view text = {},
                                      std::source_location where = std::source_location::current());

}  // namespace kovu::route
