/*
 * Takes one route solve from its input checks to its search. SolveContext builds the RouteJob that
 * the steps share and leads it through the checks, the loading of the stops and the search itself.
 * Inputs are checked in layers: settings and fields first, then locations, then the routes made
 * from them, and a failed check leaves by exception before the search starts. The order matters
 * because each step relies on what the earlier ones proved or loaded.
 */
#include "travexor/solvers/route/route_solve.h"

#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/framework/definition/travel_modes.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/solve_report.h"
#include "travexor/solvers/route/errors.h"
#include "travexor/solvers/route/messages.h"
#include "travexor/solvers/route/route_driver.h"
#include "travexor/solvers/route/sequence/best_sequence.h"
#include "travexor/solvers/route/stops/stop_loader.h"
#include "travexor/solvers/route/stops/time_window_reader.h"

namespace kovu::route {
namespace {

// An unused start time is not looked at, so a value out of range that is still in the settings
// does not stop a solve that ignores it.
void CheckStartTime(const TimeSettings& time) {
  if (!time.IsUsed()) return;
  const TimeRange range = ClassifyTimeValue(time.time_of_day);
  if (range == TimeRange::kTooEarly) throw HrException(route_error::kStartBefore1970, Message::RouteStartBefore1970);
  if (range == TimeRange::kTooLate) throw HrException(route_error::kStartAfter9999, Message::RouteStartAfter9999);
  // Of the four pairings of the two UTC flags, only a local start with input fields in UTC is
  // refused here.
  if (!time.is_utc && time.input_fields_are_utc) {
    throw HrException(route_error::kLocalStartWithUtcWindows, Message::LocalStartWithUtcWindows);
  }
}

/// Answers the field that holds the stops' own costs.
int ValidateRouteInputs(const RouteJob& job) {
  SolveSession& session = job.session();
  session.attributes();
  session.FindNeededField(job.stops(), kStopsClass, kSequenceField);
  const int cost_field = session.FindAttributeField(job.stops(), kStopsClass, kAttrPrefix);
  // This asks the setting and not the job's UsesTimeWindows, because the arrive time setting is
  // read only later, in LoadRoutes. Windows that come from an arrival alone therefore need no
  // window fields.
  if (job.settings().use_time_windows) {
    if (!job.MeasuresTime()) {
      session.Invalidate(route_error::kWindowsNeedTimeImpedance, Message::WindowsNeedTimeImpedance);
    }
    session.FindNeededField(job.stops(), kStopsClass, kWindowStartField);
    session.FindNeededField(job.stops(), kStopsClass, kWindowEndField);
  }
  session.RequireValidContext();
  return cost_field;
}

std::vector<RouteRequest> LoadRoutes(RouteJob& job) {
  SolveSession& session = job.session();
  // ValidateRouteInputs runs as part of this call's arguments, so the fields are checked before
  // the locations are validated, and the cost field that it finds goes straight into that
  // validation.
  ClassLocations stops = session.ValidateLocationsBeforeSolve(job.stops(), {.added_cost = ValidateRouteInputs(job)});
  session.RequireValidLocations();
  session.LoadBarriersForSearch(SearchDirection::kAlongTravel);
  session.ValidateLocationsBeforeEngineSolve(stops);
  session.RequireValidLocations();

  // Must come before the stops are loaded and the arrival windows prepared: the job's
  // UsesStartTime and UsesTimeWindows both depend on whether the solve arrives by its time.
  job.ReadArriveTimeSetting();
  std::vector<RouteRequest> routes = LoadStops(job, stops.records);
  session.RequireValidLocations();
  PrepareArriveTimeWindows(job, routes);
  if (routes.empty()) throw HrException(route_error::kNoValidRoute, Message::NoValidRouteInput(job.stops_name()));
  return routes;
}

void RefuseTransitImpedance(SolveSession& session) {
  if (!AttributeHasEvaluatorClass(session.impedance())) return;
  session.messages().AddError(E_FAIL, Message::BestSequenceWithTransit);
  throw HrException(E_FAIL, Message::BestSequenceWithTransit);
}

void WriteRouteSolveStats(SolveSession& session, std::optional<TourEngine>& tours) {
  if (const std::optional<DiagnosticsRecord> metrics = CollectMetrics(session)) ReportMetrics(session, *metrics);
  if (tours) tours->ReportSequencingDiagnostics();
  WriteStatsFile(session, tours ? std::optional(tours->Seconds()) : std::nullopt);
}

// `tours` lives outside both lambdas, so that the report can still read the engine that the search
// made. It stays empty when the stops keep their order or the impedance is refused, and the stats
// file then gets no sequencing time.
void SearchRoutes(const RouteJob& job, std::span<RouteRequest> routes) {
  std::optional<TourEngine> tours;
  const auto search = [&] {
    if (job.settings().find_best_sequence) {
      RefuseTransitImpedance(job.session());
      FindBestSequence(job, tours.emplace(job), routes);
    } else {
      SolveAllRoutes(job, routes);
    }
  };
  SearchAndReport(job.session().context(), search, [&] { WriteRouteSolveStats(job.session(), tours); });
}

}  // namespace

void SolveContext(const RZRouteSolver& solver, SolveSession& session) {
  // The result of the last solve is used again, but a solve that fails before its search leaves none.
  const Ref<IRZContextEdit> context = Require<IRZContextEdit>(&session.context());
  // This reference keeps the old result alive while the context has let go of it.
  const Ref<IRZResult> result = Get(session.context(), &IRZContext::get_Result);
  if (result) Check(context->putref_Result(nullptr));
  PrepareContextForSolve(session.context());

  RouteJob job(solver, session);
  CheckAccumulateAttributes(session);
  CheckStartTime(job.time());
  std::vector<RouteRequest> routes = LoadRoutes(job);

  // Opened with the number of routes found, and held until this function returns, so that it spans
  // the whole search.
  const auto insert_mode = OpenOutputInsertMode(session.context(), kRoutesClass, std::ssize(routes));
  if (result) Check(context->putref_Result(result));
  SearchRoutes(job, routes);
}

}  // namespace kovu::route
