/*
 * Follows the planned routes along the network by running a route solver on a context of its own.
 * Stops and route starts are collected first; Solve then creates the context, configures the
 * solver from the fleet's, writes the stops as rows and runs it. Writing the stops also records
 * which planned visit each new row stands for, and HandTo passes that on with the context. The
 * context, the roles, the performance metrics and the route index messages stay in the object, so
 * what reads them belongs after Solve.
 */
#include "travexor/solvers/vehicle_routing/internal_routes.h"

#include <algorithm>

#include "platform/com/class_registry.h"
#include "platform/network/network_description.h"
#include "platform/store/insert_cursor.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/owned_context.h"
#include "travexor/solvers/framework/solver_with_directions.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"
#include "travexor/solvers/vehicle_routing/messages.h"
#include "travexor/solvers/vehicle_routing/vrp_result.h"

namespace kovu::vrp {

namespace {

/// The paths carry measures unless a fleet asks for lines along the streets without them.
OutputLineType LinesOfPaths(RZSolver& solver) {
  OutputLineType lines = OutputLineType::kTrueShapeWithMeasure;
  // A solver without this interface keeps the default set above, lines with measures.
  if (const auto fleet = As<IRZVRPSolver>(&solver)) Check(fleet->get_OutputLines(&lines));
  return lines == OutputLineType::kTrueShape ? lines : OutputLineType::kTrueShapeWithMeasure;
}

}  // namespace

InternalRoutes::InternalRoutes(SolveSession& session, const VrpSolverReports& reports,
                               std::optional<SharedBarriers::FieldUnits> barrier_units)
    : session_(session), reports_(reports), barrier_units_(barrier_units) {}

void InternalRoutes::StartRoute(const std::wstring& route, double utc_start, int32_t route_id) {
  starts_.push_back({route, utc_start, route_id});
}

void InternalRoutes::Configure(RZSolver& solver) {
  // The copy comes first so that the settings below replace what the fleet's solver brought along.
  Check(session_.solver().CopyDefinitionTo(&solver));
  Check(solver.put_IgnoreInvalidLocations(true));
  const auto route = Require<IRZRouteSolver>(&solver);
  // The engine has already settled the order of the visits, so the route solver must not look for
  // another.
  Check(route->put_FindBestSequence(false));
  Check(route->put_UseTimeWindows(true));
  Check(route->put_OutputLines(LinesOfPaths(session_.solver())));
  Check(route->put_CreateTraversalResult(true));
  TimeSettings& time = solver.time();
  // The time settings are reset before they are filled, so nothing copied from the fleet's
  // definition remains. Stops and starts hold UTC dates, hence both flags.
  time = {};
  time.is_utc = true;
  time.input_fields_are_utc = true;
  // The guard is needed because the minimum of an empty range is undefined. With starts at 8:00
  // and 6:30 the solver's time of day becomes 6:30, and each route still gets its own start below.
  if (!starts_.empty()) {
    time.time_of_day = std::ranges::min(starts_, {}, &Start::utc).utc;
    time.usage = TimeOfDayUsage::kStartTime;
  }
  const auto owned = Require<IRZRouteSolverImpl>(&solver);
  // The plan priced every leg without a time of day, so the paths are found and measured so too, and reach each stop
  // when the plan does, whatever traffic the network knows.
  Check(owned->put_CostsFollowTimeOfDay(false));
  // Starts already on the solver are dropped first, so it ends up with just those collected by
  // StartRoute.
  Check(owned->ClearRouteStartTimes());
  for (const Start& start : starts_) Check(owned->AddRouteStartTime(start.route, start.utc, start.route_id));
  if (auto* owner = dynamic_cast<RZSolverWithDirections*>(&session_.solver()))
    owner->SaveDirectionsSettings(As<IRZSolverDirectionsDefinition>(&solver));
  const auto barriers = [&](std::wstring_view name) { return GetContextClassTable(&session_.context(), name); };
  // The barrier tables are those of the fleet's own context. Without fixed units both factors are
  // passed as 0.
  Check(solver.ShareBarriers(barriers(kBarriersClass), barriers(kPolylineBarriersClass),
                             barriers(kPolygonBarriersClass), barrier_units_ ? barrier_units_->minutes : 0,
                             barrier_units_ ? barrier_units_->meters : 0));
}

void InternalRoutes::WriteStops(IRZContext& context) {
  const Ref<Table> table = GetContextClassTable(&context, kStopsClass);
  if (!table) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  // The service time goes into the field of the attribute that the solve minimizes, so its name is
  // built from the impedance and the value must be in that attribute's units.
  const std::wstring service_field = Prefixed(kAttrPrefix, std::wstring(session_.impedance().name));
  // A negative index means that the table lacks the field; the checks in the loop skip such
  // fields.
  const int name = table->FindField(kNameField);
  const int route = table->FindField(kRouteNameField);
  const int sequence = table->FindField(kSequenceField);
  const int start = table->FindField(L"TimeWindowStart");
  const int end = table->FindField(L"TimeWindowEnd");
  const int service = table->FindField(service_field);
  const int curb = table->FindField(kCurbApproachField);
  // Roles point at rows of the table being filled, so those of an earlier call must not survive.
  roles_.clear();
  InsertCursor inserted(*table);
  for (const Stop& stop : stops_) {
    session_.ThrowIfCancelled();
    const Ref<Row> source = session_.GetInputClass(stop.class_name)->GetRow(stop.object_id);
    Row& row = inserted.buffer();
    row.SetShape(source->Shape());
    // A location found by the solve wins over the row's. Otherwise the network location fields are
    // copied from the source row, so the stop lies where the fleet's solve had it.
    if (stop.location) {
      row.Set(kSourceIDField, stop.location->source_id);
      row.Set(kSourceOIDField, stop.location->source_oid);
      row.Set(kPosAlongField, stop.location->source_position);
      row.Set(kSideOfEdgeField, static_cast<int32_t>(stop.location->side));
    } else {
      for (const std::wstring_view field : kNetworkLocationFields) row.Set(field, source->Value(field));
    }
    if (curb >= 0) {
      // The side is chosen in three steps: the one the solve settled on, then the source row's
      // value if its class has the field, then either side.
      const bool has_curb = source->FindField(kCurbApproachField) >= 0;
      row.Set(curb, stop.curb_approach ? Variant(static_cast<int32_t>(*stop.curb_approach))
                    : has_curb         ? source->Value(kCurbApproachField)
                                       : Variant(static_cast<int32_t>(CurbApproach::kEitherSide)));
    }
    if (name >= 0) row.Set(name, stop.name);
    row.Set(route, stop.route);
    row.Set(sequence, stop.sequence);
    const auto date = [](const std::optional<double>& value) {
      return value ? Variant(OleDate{*value}) : Variant::Null();
    };
    if (start >= 0) row.Set(start, date(stop.window_start));
    if (end >= 0) row.Set(end, date(stop.window_end));
    if (service >= 0) row.Set(service, stop.service);
    // Insert returns the ID of the new row, the key under which HandTo later ties it to its order,
    // depot visit or break.
    roles_.push_back({static_cast<int32_t>(inserted.Insert()), stop.role, stop.role_id});
  }
  inserted.Flush();
}

Ref<IRZContext> InternalRoutes::Solve(bool* partial_out) {
  const Ref<RZSolver> solver = Create<RZSolver>(CLSID_RZRouteSolver);
  const auto messages = Make<Messages>();
  context_ = CreateOwnedContext(session_, *solver, L"Internal Route", *messages, [&] { Configure(*solver); });
  WriteStops(*context_);
  const Stopwatch::Lap lap(session_.metrics().search);
  bool partial = false;
  const HRESULT outcome = solver->RunSolve(context_, messages, session_.cancel(), &partial);
  // A cancelled solve passes on as it is, ahead of the other cases, so that it is not reported as
  // routes that cannot be followed.
  if (outcome == E_ABORT) throw HrException(outcome);
  if (partial_out) {
    // The caller fails in its own words: a solve that fails passes on its own failure.
    if (Failed(outcome)) throw HrException(outcome);
    *partial_out = partial;
  } else if (Failed(outcome) || partial) {
    // The fleet's solve fails as one whose routes cannot be followed, also where only some of them cannot; the route
    // solve's own reason goes before it.
    const HRESULT code = Failed(outcome) ? outcome : E_UNEXPECTED;
    // A partial solution comes with a successful code and thus no description of its own, so a
    // text is made for it and E_UNEXPECTED stands in as its code.
    const std::wstring reason = Failed(outcome) ? ErrorDescription(outcome)
                                                : reports_.InternalErrorText(L"SolveRouteContext: partial solution",
                                                                             std::source_location::current().line());
    if (!reason.empty()) session_.messages().Add(Severity::kWarning, code, reason);
    throw HrException(solver_error::kInternalRouteFailure, Message::VrpInternalRouteFailure);
  }
  // Reached after a full solve, or after a partial one when the caller asked to be told.
  FindPerformanceMetrics(true, messages, &performance_metrics_);
  route_index_messages_ = RouteIndexMessagesOf(*messages);
  return context_;
}

void InternalRoutes::HandTo(RZVRPResult& result) const {
  result.SetRouteContext(context_);
  for (const Role& stop : roles_) result.AddStopRole(stop.stop_id, stop.role, stop.role_id);
}

Ref<Geometry> InternalRoutes::ShapeOf(int32_t route_id) const {
  const Ref<Table> routes = context_ ? GetContextClassTable(context_, kRoutesClass) : nullptr;
  if (!routes) return nullptr;
  // Looking up by the fleet's object ID works because StartRoute hands that ID to the solver for
  // the route's row. The result is a copy, so it does not depend on the cursor's row.
  for (const Row& row : routes->Search()) {
    if (row.Id() == route_id) return row.ShapeCopy();
  }
  return nullptr;
}

}  // namespace kovu::vrp
