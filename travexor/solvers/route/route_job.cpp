/*
 * Answers the questions about time and stops that the route solve asks of its settings and
 * session. Dates, counted in days, become impedance units for the schedule and come back as days
 * for the rows; local times pass through the place of a stop to become UTC. A leg without a path
 * is recorded here as a warning, so that the driver can go on to the next route.
 */
#include "travexor/solvers/route/route_job.h"

#include <cmath>

#include "platform/com/ole_date.h"
#include "travexor/schema/class_names.h"
#include "travexor/solvers/framework/solve/location_times.h"
#include "travexor/solvers/route/errors.h"
#include "travexor/solvers/route/messages.h"
#include "travexor/solvers/route/route_solver.h"

namespace kovu::route {
namespace {}  // namespace

// `stops_name_` reads `stops_`, so `stops_` must stay declared before it in the class: members are
// initialised in that order.
RouteJob::RouteJob(const RZRouteSolver& solver, SolveSession& session)
    : session_(session),
      settings_(solver.settings()),
      start_times_(solver.start_times()),
      stops_(session.GetInputClass(kStopsClass)),
      stops_name_(stops_->AliasName()) {}

void RouteJob::ReadArriveTimeSetting() {
  arrives_by_ = time().IsUsed() && !settings_.find_best_sequence &&
                session_.tuning().GetSolverSettingInt(settings_key::kMultiAStar, L"StartTimeIsArriveTime", 0) != 0;
}

// Rounds to whole milliseconds, halves up, which ImpedanceUnitsToDays does not. In minutes, half a
// day is 43,200,000 ms, and 43,200,000 / 60,000 gives 720; back again, 720 / 1,440 is 0.5.
ImpedanceUnits RouteJob::DaysToImpedanceUnits(Days days) const {
  if (!MeasuresTime()) return {};
  const double milliseconds = std::floor(days.value * (kSecondsPerDay * 1000) + 0.5);
  return ImpedanceUnits{milliseconds / (SecondsPerUnit(units()) * 1000)};
}

Days RouteJob::ImpedanceUnitsToDays(ImpedanceUnits cost) const {
  return MeasuresTime() ? Days{cost.value / (kSecondsPerDay / SecondsPerUnit(units()))} : Days{};
}

// An open start becomes 0, which the schedule's search for a start takes as no earliest time.
TimeWindow RouteJob::InImpedanceUnits(const TimeWindow& window) const {
  return {window.HasStart() ? DaysToImpedanceUnits(Days{window.start}).value : 0,
          window.HasEnd() ? DaysToImpedanceUnits(Days{window.end}).value : TimeWindow::kOpenEnd};
}

TimeOfDay RouteJob::LocalToUtc(const LocationRecord& stop, TimeOfDay local) const {
  return TimeOfDay{ConvertLocationTime(session_.network(), stops_name_, stop, local.days)};
}

TimeOfDay RouteJob::UtcToLocal(const LocationRecord& stop, TimeOfDay utc) const {
  return TimeOfDay{ConvertLocationTimeBack(session_.network(), stops_name_, stop, utc.days)};
}

// A local start is read at the first stop, so the route must then have one.
std::optional<TimeOfDay> RouteJob::UtcStart(const RouteRequest& route) const {
  if (!UsesStartTime()) return std::nullopt;
  const TimeOfDay start{session_.ResolveTimeOfDay(StartValue(route))};
  return time().is_utc ? start : LocalToUtc(route.stops.front(), start);
}

double RouteJob::StartInImpedanceUnits(const RouteRequest& route) const {
  const std::optional<TimeOfDay> start = UtcStart(route);
  return start && MeasuresTime() ? DaysToImpedanceUnits(Days{start->days}).value : kNoTime;
}

std::wstring RouteJob::GetStopName(int32_t object_id) const { return LocationName(*stops_->GetRow(object_id)); }

// Only the stop that was not reached gets the status. Nothing is thrown: FindLegs breaks off and
// SolveRoutes returns false.
void RouteJob::ReportNoPath(const RouteRequest& route, const Stop& from, const Stop& to) const {
  session_.MarkPartial();
  WriteLocationStatus(*stops_->GetRow(to.object_id), LocationStatus::kNotReached);
  session_.Warn(route_error::kNoPath, route.Text(Message::NoRouteFromTo, Message::NoRouteFromToFor,
                                                 GetStopName(from.object_id), GetStopName(to.object_id)));
}

void ReportInternalError(HRESULT code, std::wstring_view text, std::source_location where) {
  throw HrException(code, Format(L"{} (SolversLib\\RZRouteSolver, line {})",
                                 text.empty() ? std::wstring_view(L"Error encountered") : text, where.line()));
}

}  // namespace kovu::route
