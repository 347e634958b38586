#include "travexor/solvers/route/route_driver.h"

#include <cmath>

#include "platform/com/class_registry.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/dissolve_path.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/solve/route_lines.h"
#include "travexor/solvers/route/errors.h"
#include "travexor/solvers/route/messages.h"
#include "travexor/solvers/route/search/side_choice.h"

namespace kovu::route {
namespace {

void ComputeStopDates(const RouteJob& job, const Stop& stop, Visit& visit) {
  // The schedule's clock runs in impedance units from the epoch of dates.
  visit.utc = {TimeOfDay{job.ImpedanceUnitsToDays(ImpedanceUnits{visit.arrival}).value},
               TimeOfDay{job.ImpedanceUnitsToDays(ImpedanceUnits{visit.service_start + visit.service_time}).value}};
  visit.local = {job.UtcToLocal(stop, visit.utc.arrive), job.UtcToLocal(stop, visit.utc.depart)};
}

// A leg that the clock reaches within this much of the time at which it was priced keeps its price: one priced to
// arrive by a window's end, searched again from a hair later, could arrive a hair late.
constexpr Days kLegTimeTolerance{1.0 / 86'400'000};

// Dates keep about a microsecond: a drive that leaves this much after the time at which it was priced, through traffic
// that stands still from when it arrives, still takes the price.
constexpr Days kDateRounding{1e-10};

bool LeavesWhenPriced(const Leg& leg, std::optional<TimeOfDay> departure) {
  return leg.departure && departure && std::abs(leg.departure->days - departure->days) <= kLegTimeTolerance.value;
}

// A route that arrives by a time leaves each stop when the search back from the next stop found that it must. Where
// such a search waited out traffic that stands still, driving from then arrives before the standstill, sooner than the
// search took; the start must come from the times that the searches took, or the drive from it meets the standstill
// and arrives late. That drive reaches the standstill as it begins, so the schedule, which keeps whole milliseconds,
// leaves no later than the first search found: a hair later, the drive and the totals would wait it out.
std::vector<Leg> TimedToArriveBy(const RouteJob& job, const RouteRequest& route, std::vector<Leg> legs) {
  if (!job.ArrivesBy() || legs.empty() || legs.size() + 1 != route.stops.size()) return legs;
  const TimeWindow& window = route.stops.back().window;
  if (!window.HasEnd() || !std::ranges::all_of(legs, [](const Leg& leg) { return leg.departure.has_value(); })) {
    return legs;
  }
  // From when each leg leaves to when the next must, less the service at the stop between.
  std::vector<double> searched(legs.size());
  double arrival = job.InImpedanceUnits(window).end;
  double departure = 0;
  bool waits = false;
  for (size_t next = legs.size(); next-- > 0;) {
    departure = job.DaysToImpedanceUnits(Days{legs[next].departure->days}).value;
    searched[next] = arrival - departure;
    waits =
        waits || job.ImpedanceUnitsToDays(ImpedanceUnits{searched[next] - legs[next].cost.value}) > kLegTimeTolerance;
    arrival = departure - route.stops[next].ServiceTime();
  }
  if (!waits) return legs;
  if (job.ImpedanceUnitsToDays(ImpedanceUnits{departure}).value > legs.front().departure->days + kDateRounding.value) {
    searched.front() += job.DaysToImpedanceUnits(kLegTimeTolerance).value;
  }
  for (size_t next = 0; next < legs.size(); ++next) legs[next].cost = ImpedanceUnits{searched[next]};
  return legs;
}

void PrepareAndSolveRoute(const RouteJob& job, RouteDriver& driver, RouteRequest& route) {
  route.stops.front().AllowUTurn();
  route.stops.back().AllowUTurn();
  route.AllowUTurnsAtJunctions();
  if (ChooseSides(job, driver.search(), job.StartInImpedanceUnits(route), route)) driver.SolveRoutes(route);
}

}  // namespace

RouteDriver::RouteDriver(const RouteJob& job, int64_t steps, size_t legs)
    : job_(job),
      session_(job.session()),
      progressor_(session_.cancel()),
      search_(MakeLegSearch(job, legs)),
      routes_(session_.GetInputClass(kRoutesClass)),
      output_(job, *routes_) {
  progressor_->Start(steps + job.settings().WritesTrueShapes());
}

void RouteDriver::Announce(const RouteRequest& route) {
  progressor_->SetMessage(route.name.empty() ? Message::ComputingClass(routes_->AliasName())
                                             : Message::ComputingClassFor(routes_->AliasName(), route.name));
}

bool RouteDriver::SolveRoutes(const RouteRequest& route) {
  std::optional<TimeOfDay> start = job_.UtcStart(route);
  // Without a start time the windows choose one, from legs priced without it, or for a route that arrives by a time,
  // from legs priced back from then. The engine prices the route in traffic from there, so it drives the legs again
  // from that start, and the stops keep the clock of the totals; where no cost changes with the time, the legs
  // already cost what they would.
  const bool drives_again = !start && session_.UseRuntime() && job_.CostsFollowTimeOfDay() && search_->DependsOnTime();
  std::vector<Leg> legs = drives_again && job_.ArrivesBy() && job_.MeasuresTime()
                              ? FindLegsBack(route)
                              : FindLegs(route, job_.MeasuresTime() ? start : std::nullopt);
  if (legs.size() + 1 < route.stops.size()) return false;

  std::vector<Visit> first_try;
  if (drives_again) {
    first_try = Schedule(route, TimedToArriveBy(job_, route, legs), {});
    if (!first_try.empty()) {
      legs = FindLegs(route, first_try.front().utc.arrive, legs);
      if (legs.size() + 1 < route.stops.size()) return false;
    }
  }

  output_.ReadEdgeShapes(legs);
  const Stopwatch::Lap lap(session_.metrics().write_results);
  const std::vector<Visit> visits = Schedule(route, legs, first_try);
  // The engine follows the clock of time windows too, so the totals must.
  if (!visits.empty() && session_.UseRuntime()) start = visits.front().utc.arrive;
  output_.WriteRows(route, legs, visits, job_.CostTime(start));
  WarnOfLaterDays(route, visits);
  ++solved_count_;
  return true;
}

std::vector<Leg> RouteDriver::FindLegs(const RouteRequest& route, std::optional<TimeOfDay> start,
                                       std::span<const Leg> priced) {
  std::vector<Leg> legs;
  std::optional<TimeOfDay> clock = start;
  for (size_t next = 1; next < route.stops.size(); ++next) {
    session_.ThrowIfCancelled();
    const Stop& from = route.stops[next - 1];
    const Stop& to = route.stops[next];
    if (clock) {
      *clock = std::max(*clock, TimeOfDay{from.window.start}) +
               job_.ImpedanceUnitsToDays(ImpedanceUnits{from.ServiceTime()});
    }

    std::optional<Leg> leg = next <= priced.size() && LeavesWhenPriced(priced[next - 1], clock)
                                 ? priced[next - 1]
                                 : search_->FindLeg(from, to, job_.CostTime(clock));
    if (!leg) {
      job_.ReportNoPath(route, from, to);
      break;
    }
    if (clock) *clock += job_.ImpedanceUnitsToDays(leg->cost);
    legs.push_back(std::move(*leg));
  }
  return legs;
}

std::vector<Leg> RouteDriver::FindLegsBack(const RouteRequest& route) {
  const TimeWindow& window = route.stops.back().window;
  if (route.stops.size() < 2 || !window.HasEnd()) return FindLegs(route, std::nullopt);
  std::vector<Leg> legs(route.stops.size() - 1);
  TimeOfDay arrival{window.end};
  for (size_t next = legs.size(); next > 0; --next) {
    session_.ThrowIfCancelled();
    const Stop& from = route.stops[next - 1];
    std::optional<Leg> leg = search_->FindLegArrivingBy(from, route.stops[next], arrival);
    // Without a way back from the stop, the legs are priced and their faults told as for any route.
    if (!leg || !leg->departure) return FindLegs(route, std::nullopt);
    arrival = *leg->departure - job_.ImpedanceUnitsToDays(ImpedanceUnits{from.ServiceTime()});
    legs[next - 1] = std::move(*leg);
  }
  return legs;
}

std::vector<Visit> RouteDriver::Schedule(const RouteRequest& route, std::span<const Leg> legs,
                                         std::span<const Visit> earlier) const {
  if (!job_.MeasuresTime() || (!job_.UsesStartTime() && !job_.UsesTimeWindows())) return {};

  std::vector<Visit> visits;
  for (const Stop& stop : route.stops) {
    visits.push_back({.window = job_.InImpedanceUnits(stop.window),
                      .service_time = stop.ServiceTime(),
                      .travel_time = visits.empty() ? 0 : legs[visits.size() - 1].cost.value});
  }

  double start = job_.StartInImpedanceUnits(route);
  if (!job_.UsesStartTime() && !route.HasWindows()) {
    const TimeOfDay today = job_.LocalToUtc(route.stops.front(), TimeOfDay{session_.ResolveTimeOfDay(kToday)});
    start = job_.DaysToImpedanceUnits(Days{today.days}).value;
  }
  if (start > 0 || earlier.empty()) {
    ComputeStopSchedule(start, visits);
  } else {
    ComputeStopScheduleFrom(earlier, visits);
  }
  for (size_t i = 0; i < visits.size(); ++i) ComputeStopDates(job_, route.stops[i], visits[i]);
  return visits;
}

void RouteDriver::WarnOfLaterDays(const RouteRequest& route, std::span<const Visit> visits) const {
  if (visits.empty() || !route.HasWindows() || route.has_dated_windows || job_.UsesStartTime()) return;
  const double first_day = std::floor(visits.front().local.arrive.days);
  const bool single_day = std::ranges::all_of(visits, [&](const Visit& visit) {
    return std::floor(visit.local.arrive.days) == first_day && std::floor(visit.local.depart.days) == first_day;
  });
  if (!single_day) session_.Warn(S_OK, route.Text(Message::MultiDayRoute, Message::MultiDayRouteFor));
}

void RouteDriver::Finish() {
  output_.Close();
  if (solved_count_ == 0) throw HrException(solver_error::kNoSolution, Message::NoSolutionFound);
  if (job_.settings().WritesShapes()) WriteRouteShapes();
  output_.MarkTraversalResultSolved();
  session_.ReportTraversedSoftRestrictions();
}

void RouteDriver::WriteRouteShapes() {
  if (!routes_->IsFeatureClass()) return;
  const Stopwatch::Lap lap(session_.metrics().write_shapes);
  if (job_.settings().WritesTrueShapes()) {
    progressor_->SetMessage(Message::WritingClass(routes_->AliasName()));
    WriteTrueShapes(session_, *routes_, job_.settings().output_lines != OutputLineType::kTrueShape);
    Step();
  } else if (job_.start_times().entries.empty()) {
    const auto lines = Create<IRZDissolvePathAgent>(CLSID_RZDissolvePathAgent);
    const bool point_missing =
        Get(lines, &IRZDissolvePathAgent::CreateSequenceLines, &session_.context(), kStopsClass, kSequenceField);
    WriteStraightLines(session_, *routes_, *lines);
    if (point_missing) session_.Warn(S_OK, Message::StraightLineEmpty(routes_->AliasName(), job_.stops_name()));
  }
}

void SolveAllRoutes(const RouteJob& job, std::span<RouteRequest> routes) {
  size_t legs = 0;
  for (const RouteRequest& route : routes) legs += std::max<size_t>(route.stops.size(), 1) - 1;
  RouteDriver driver(job, std::ssize(routes), legs);
  for (RouteRequest& route : routes) {
    driver.Announce(route);
    PrepareAndSolveRoute(job, driver, route);
    driver.Step();
  }
  driver.Finish();
}

}  // namespace kovu::route
