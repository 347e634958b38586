#include "travexor/solvers/vehicle_routing/vrp_solve.h"

#include <fmt/xchar.h>

#include <memory_resource>
#include <set>
#include <source_location>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "travexor/context/class_table.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/definition/time_settings.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/solve_report.h"
#include "travexor/solvers/framework/solve/travel_attributes.h"
#include "travexor/solvers/framework/vrp/engine_coordinates.h"
#include "travexor/solvers/framework/vrp/engine_progress.h"
#include "travexor/solvers/framework/vrp/no_u_turn_sides.h"
#include "travexor/solvers/framework/vrp/solve_statistics.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"
#include "travexor/solvers/framework/vrp/transit_impedance.h"
#include "travexor/solvers/vehicle_routing/engine_adapters.h"
#include "travexor/solvers/vehicle_routing/engine_selection.h"
#include "travexor/solvers/vehicle_routing/errors.h"
#include "travexor/solvers/vehicle_routing/messages.h"
#include "travexor/solvers/vehicle_routing/preassigned_stops.h"
#include "travexor/solvers/vehicle_routing/road_connections.h"
#include "travexor/solvers/vehicle_routing/vrp_debug_dumps.h"
#include "travexor/solvers/vehicle_routing/vrp_output.h"
#include "travexor/solvers/vehicle_routing/vrp_result.h"
#include "travexor/solvers/vehicle_routing/vrp_solver.h"
#include "travexor/vrp/engine/engine.h"

namespace kovu::vrp {
namespace {

/// Route seed points pull orders together unless a setting says otherwise.
constexpr double kDefaultSeedPointPenalty = 3.0;
/// Excess transit time counts this much of its factor.
constexpr double kTransitPenaltyScale = 0.15;

/// The impedance must be a time, and the accumulated attribute, if any, a distance.
void ValidateVRPSettings(SolveSession& session, const VRPSettings& settings) {
  const NetworkAttribute& impedance = session.impedance();
  std::vector<std::wstring_view> problems;
  if (SecondsPer(impedance.units) == 0) problems.push_back(Message::VrpImpedanceNotTime);
  const std::vector<std::wstring>& accumulated = session.definition().Accumulated();
  if (accumulated.size() > 1) problems.push_back(Message::VrpOneAccumulateAttribute);
  if (!accumulated.empty()) {
    const NetworkAttribute* distance = session.network().schema().FindAttribute(accumulated.front());
    if (!distance || MetersPer(distance->units) == 0) problems.push_back(Message::VrpAccumulateNotDistance);
  }
  if (settings.internal_matrix == ODCostMatrixType::kNone) problems.push_back(Message::VRPNoInternalMatrix);
  for (const std::wstring_view text : problems)
    session.messages().AddWarning(std::wstring(text), vrp_error::kInvalidContext);
  if (!problems.empty()) throw HrException(vrp_error::kInvalidContext, Message::InvalidContext);
}

/// The engine takes meters or radians, so a network in neither projected nor geographic coordinates is refused.
EngineCoordinates ReadEngineCoordinates(SolveSession& session) {
  if (const auto coordinates = EngineCoordinatesOf(session.network().GetSpatialReference())) return *coordinates;
  session.messages().AddWarning(Message::VrpUnknownCoordinateSystem, E_FAIL);
  throw HrException(vrp_error::kInvalidInput, Message::VrpInvalidInput);
}

Clock MakeClock(SolveSession& session, const RZVRPSolver& solver) {
  const VRPSettings& settings = solver.settings();
  return Clock(session.network(), {.impedance_seconds = SecondsPer(session.impedance().units),
                                   .time_field_seconds = settings.SecondsPerTimeUnit(),
                                   .default_day = std::floor(session.ResolveTimeOfDay(settings.default_date)),
                                   .input_is_utc = solver.time().input_fields_are_utc});
}

constexpr VrpSolverReports kReports(L"SolversLib\\RZVRPSolver");

[[noreturn]] void FailEngine(std::wstring_view step, VRP::Status status,
                             std::source_location where = std::source_location::current()) {
  throw HrException(vrp_error::kEngineError, kReports.EngineErrorText(status, step, where.line()));
}

/// The first solve of a context gives it its result, which later solves take over. It holds the costs of this solve
/// from now on, and stays not valid until the outputs are written.
void CreateVRPResult(IRZContext& context, const InternalCostMatrix& matrix) {
  const Ref<RZVRPResult> result = TakeOverOrCreateResult(context);
  // Only an engine's own costs, or a problem without places, leave no matrix to keep.
  if (!matrix.supplied_by_engine() && matrix.node_count() > 0 && !matrix.solved())
    kReports.Fail(E_UNEXPECTED, L"CreateVRPResult: missing internal OD cost matrix context");
  result->SetCostMatrix(matrix.solved());
}

void SetObjective(SolveSession& session, const VRPSettings& settings, VRP::Problem& problem) {
  problem.FinalizeProblem();
  const double seed_points = session.tuning().GetSolverSettingDouble(settings_key::kVRPSolver, L"VrpRSPPenaltyFactor",
                                                                     kDefaultSeedPointPenalty);
  if (settings.spatially_cluster && problem.has_zones())
    session.messages().AddWarning(Message::VRPClusteringWithZones(std::wstring(kRouteZonesClass)));
  const bool clusters = settings.spatially_cluster && !problem.has_zones();
  const VRP::Objective_weights weights{.spatial_clustering = clusters,
                                       .violation_weight = settings.time_window_penalty,
                                       .transit_weight = settings.excess_transit_penalty * kTransitPenaltyScale,
                                       .zone_weight = problem.has_zones() ? settings.route_zone_penalty
                                                      : clusters          ? std::max(0.0, seed_points)
                                                                          : 0.0};
  if (problem.set_objective_params(weights) != VRP::Status::kOk)
    FailEngine(L"FinishVRPFolderSetup: set_objective_params", VRP::Status::kInvalidArgument);
  if (problem.set_penalty_cost_params(problem.average_penalty_costs()) != VRP::Status::kOk)
    FailEngine(L"SetObjectiveParameters: set_penalty_cost_params", VRP::Status::kInvalidArgument);
}

/// Warns of each reason for which the engine refuses the problem; tells whether there is any.
bool WarnOfIncompatibilities(SolveSession& session, const VRP::Engine& engine, const VRP::Problem& problem) {
  const std::vector<std::wstring> reasons = engine.incompatibilities(problem);
  for (const std::wstring& reason : reasons) session.messages().AddWarning(reason, E_FAIL);
  return !reasons.empty();
}

VRP::Handle<VRP::Environment> CreateEnvironment(SolveSession& session, VRP::Engine& engine, const VRP::Problem& problem,
                                                const TrackCancelInterrupt& interrupt) {
  VRP::Create_result created = engine.create_environment(problem, &interrupt);
  switch (created.status) {
    case VRP::Status::kOk:
      break;
    case VRP::Status::kNotImplemented:
      throw HrException(vrp_error::kEngineError, Message::VrpEngineNotImplemented(engine.name()));
    case VRP::Status::kUnsupportedProblem:
      // An engine may refuse the problem before it is asked why; its reasons are still what the user needs.
      WarnOfIncompatibilities(session, engine, problem);
      throw HrException(vrp_error::kEngineError, Message::VrpEngineRefusesProblem(engine.name()));
    case VRP::Status::kOutOfMemory:
      throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    default:
      FailEngine(L"Could not create environment.", created.status);
  }
  if (!created.object) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  if (session.tuning().GetSolverSettingBool(settings_key::kVRPSolver, L"VrpCheckCompatibility", true) &&
      WarnOfIncompatibilities(session, engine, problem)) {
    throw HrException(vrp_error::kEngineError, Message::VrpEngineRefusesProblem(engine.name()));
  }
  SolverOverrides overrides(session);
  const VRP::Status_report initialized = created.object->initialize(overrides);
  for (const std::wstring& text : initialized.messages) session.messages().AddWarning(text, E_FAIL);
  if (initialized.status == VRP::Status::kOutOfMemory) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
  if (initialized.status != VRP::Status::kOk) FailEngine(L"InternalSolve: initialize", initialized.status);
  return std::move(created.object);
}

/// Runs a stage of the engine; a want of memory ends the solve, and so does a cancel of a `cancellable` stage, while
/// the interrupt of any other stage is an engine error. `missing` tells that the engine could not make the stage,
/// `step` that it failed.
void RunStage(std::wstring_view missing, std::wstring_view step, VRP::Algorithm* stage, VRP::Solution& solution,
              bool cancellable, std::source_location where = std::source_location::current()) {
  if (!stage) throw HrException(E_OUTOFMEMORY, kReports.InternalErrorText(missing, where.line()));
  const VRP::Status status = stage->execute(solution);
  if (status == VRP::Status::kInterrupted && cancellable) throw HrException(E_ABORT, Message::SolveCancelled);
  if (status == VRP::Status::kOutOfMemory) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
  if (status == VRP::Status::kThreadNotStarted) kReports.Check(status);
  if (status != VRP::Status::kOk) FailEngine(step, status);
}

/// The stages of the engine, run in order on one solution.
class EnginePass {
 public:
  EnginePass(SolveSession& session, VRP::Engine& engine, VRP::Environment& environment, VRP::Solution& solution,
             Inputs& inputs)
      : session_(session), engine_(engine), environment_(environment), solution_(solution), inputs_(inputs) {}

  /// Every route must be able to run empty. Each that cannot gets its violated constraints and warnings, and the solve
  /// fails once all are told.
  void Preprocess() {
    RunStage(L"Preprocess: Preprocess construction out of memory", L"Preprocess: preprocess->execute",
             engine_.create_preprocess(environment_).get(), solution_, /*cancellable=*/false);
    const VRP::Routes_export routes = solution_.export_routes();
    if (routes.status != VRP::Status::kOk) FailEngine(L"Preprocess: solution.export_routes", routes.status);
    bool violated = false;
    for (const VRP::Route_export& route : routes.routes) {
      if (route.violations == 0) continue;
      violated = true;
      RouteInput* input = inputs_.RouteById(route.route_id);
      if (!input) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
      input->violations = ViolatedConstraintMask(route.violations);
      const Ref<Row> row = inputs_.routes_table->GetRow(route.route_id);
      WriteViolatedConstraints(*row, input->violations);
      row->Store();
      WarnOfEmptyRoute(*input, route.violations);
    }
    if (violated) {
      throw HrException(solver_error::kRoutesViolateConstraints, Message::VrpEmptyRouteViolations(kRoutesClass));
    }
  }

  /// Inserts the orders that were not loaded. True when some order that must keep its route could not be inserted:
  /// it is not reached, and its row tells why.
  bool InsertNonPreAssigned() {
    const VRP::Handle<VRP::Construction> construction = engine_.create_construction(environment_);
    if (!construction) {
      throw HrException(E_OUTOFMEMORY,
                        kReports.InternalErrorText(L"InsertNonPreAssigned: Insertion construction out of memory",
                                                   std::source_location::current().line()));
    }
    const VRP::Status status = construction->execute(solution_);
    if (status == VRP::Status::kInterrupted) throw HrException(E_ABORT, Message::SolveCancelled);
    if (status == VRP::Status::kOutOfMemory) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    if (status == VRP::Status::kOk) return false;
    if (status != VRP::Status::kRouteFixedOrderLeft) FailEngine(L"InsertNonPreAssigned: construction->execute", status);
    const VRP::Unassigned_export unassigned = solution_.export_unassigned_orders();
    std::set<int32_t> routes;
    for (const auto& [id, flags] : unassigned.orders) {
      const VRP::Order* order = inputs_.problem->find_order(id);
      if (!order) {
        throw HrException(E_UNEXPECTED, kReports.InternalErrorText(L"InsertNonPreAssigned: orders hash table failure",
                                                                   std::source_location::current().line()));
      }
      if (order->assignment_rule != VRP::Assignment_rule::kPreserveRoute || !order->assigned_route) continue;
      routes.insert(*order->assigned_route);
      uint32_t mask = ViolatedConstraintMask(flags);
      if (flags == 0 && order->pair) {
        const VRP::Order* other = order->pair->first == order ? order->pair->second : order->pair->first;
        if (unassigned.orders.contains(other->id)) mask = 1u << 9;
      }
      const Ref<Row> row = inputs_.orders_table->GetRow(id);
      if (const int status = row->FindField(kStatusField); status >= 0)
        row->Set(status, static_cast<int32_t>(LocationStatus::kNotReached));
      WriteViolatedConstraints(*row, mask);
      row->Store();
    }
    for (const int32_t route_id : routes) {
      const RouteInput* route = inputs_.RouteById(route_id);
      session_.messages().AddWarning(
          Message::VrpPreserveRouteNotAssigned(kRoutesClass, route ? route->name : L"", kOrdersClass), E_FAIL);
    }
    return !routes.empty();
  }

 private:
  void WarnOfEmptyRoute(const RouteInput& route, VRP::Violation_flags flags) const {
    using namespace VRP::Violation;
    const auto warn = [&](VRP::Violation_flags bit, const std::wstring& text) {
      if (flags & bit) session_.messages().AddWarning(text, E_FAIL);
    };
    warn(kMaxTotalTime, Message::VrpEmptyRouteMaxTotalTime(kRoutesClass, route.name));
    warn(kMaxTotalTravelTime, Message::VrpEmptyRouteMaxTravelTime(kRoutesClass, route.name));
    warn(kMaxTotalDistance, Message::VrpEmptyRouteMaxDistance(kRoutesClass, route.name));
    warn(kUnreachable, Message::VrpEndDepotUnreachable(kRoutesClass, route.name));
    warn(kHardTimeWindow, Message::VRPEmptyRouteHardWindow(kRoutesClass, route.name, kDepotsClass, kBreaksClass));
    warn(kMaxTravelTimeBetweenBreaks,
         Message::VRPEmptyRouteTravelBetweenBreaks(kRoutesClass, route.name, kBreaksClass));
    warn(kMaxCumulWorkTime, Message::VRPEmptyRouteWorkBeforeBreak(kRoutesClass, route.name, kBreaksClass));
  }

  SolveSession& session_;
  VRP::Engine& engine_;
  VRP::Environment& environment_;
  VRP::Solution& solution_;
  Inputs& inputs_;
};

/// How the engine's passes ended.
enum class EngineOutcome {
  kSolved,
  /// Some pre-assigned stops broke a constraint: the routes that could keep theirs are loaded, and nothing more.
  kPreassignmentsBroken,
};

/// Improves the routes, then finishes them.
void ImproveRoutes(VRP::Engine& engine, VRP::Environment& environment, VRP::Solution& solution,
                   FleetSolveStatistics& statistics) {
  {
    const Stopwatch::Lap lap(statistics.improvement);
    RunStage(L"ImproveRoutes: Improvement construction out of memory", L"ImproveRoutes: improvement->execute",
             engine.create_improvement(environment).get(), solution, /*cancellable=*/true);
  }
  // A cancel while the routes are finished is no cancel, but an engine error.
  const VRP::Handle<VRP::Postprocess> postprocess = engine.create_postprocess(environment);
  if (!postprocess) {
    throw HrException(E_OUTOFMEMORY, kReports.InternalErrorText(L"PostProcess: Postprocess construction out of memory",
                                                                std::source_location::current().line()));
  }
  if (const VRP::Status status = postprocess->execute(solution); status != VRP::Status::kOk) {
    if (status == VRP::Status::kOutOfMemory) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    FailEngine(L"PostProcess: postprocess->execute", status);
  }
}

/// Runs the engine's stages. Orders without U-turns run them again until each routed one is served from a side of its
/// own: the sides that the routes show are taken over, clear choices are made one by one, the sides of a route's
/// orders are chosen together, and at last every open order takes its cheaper side.
EngineOutcome RunEngine(SolveSession& session, VRP::Engine& engine, VRP::Environment& environment,
                        VRP::Solution& solution, Inputs& inputs, NoUTurnSides& sides,
                        FleetSolveStatistics& statistics) {
  const int32_t construction_only =
      session.tuning().GetSolverSettingInt(settings_key::kVRPSolver, L"VrpConstructionOnly", 0);
  EnginePass pass(session, engine, environment, solution, inputs);
  EngineProgress progress(session.cancel(), environment);
  for (;;) {
    pass.Preprocess();
    progress.Loading();
    bool refused = false;
    const StopsToLoadMap stops = ConstructPreassignedStops(session, inputs, refused);
    const bool broken = LoadSolution(session, inputs, engine, environment, solution, stops);
    if (sides.ResolveNoUTurnAssignedOrders(solution.export_routes())) continue;
    if (refused || broken) return EngineOutcome::kPreassignmentsBroken;
    progress.Inserting();
    bool left_out = false;
    {
      const Stopwatch::Lap lap(statistics.insertion);
      left_out = pass.InsertNonPreAssigned();
    }
    if (left_out) return EngineOutcome::kPreassignmentsBroken;
    progress.Improving();
    if (construction_only == 0) ImproveRoutes(engine, environment, solution, statistics);

    progress.Finished();
    const VRP::Routes_export routes = solution.export_routes();
    if (!sides.CheckHasNoUTurnAssignedOrders(routes)) return EngineOutcome::kSolved;
    if (sides.LockDownNoUTurnAssignedOrders(routes, NoUTurnSides::SideChoice::kWhereClear) > 0) continue;
    if (sides.ResolveNoUTurnAssignedOrders(routes)) continue;
    if (sides.LockDownNoUTurnAssignedOrders(routes, NoUTurnSides::SideChoice::kEvery) > 0) continue;
    throw HrException(E_UNEXPECTED, kReports.InternalErrorText(L"SolveVRP: no orders locked down", __LINE__));
  }
}

/// The internal solves' words on the route index close the solve: the cost matrix's under a heading, then those of the
/// route solve, less each that repeats the matrix's message at its place.
void PassOnRouteIndexMessages(Messages& messages, const std::vector<GPMessage>& matrix,
                              const std::vector<GPMessage>& routes) {
  if (!matrix.empty()) messages.AddWarning(L"Route index messages for VRP solver: ", solver_error::kRouteIndexNotUsed);
  for (const GPMessage& message : matrix) messages.Add(message);
  for (size_t i = 0; i < routes.size(); ++i) {
    if (i < matrix.size() && EqualsNoCase(matrix[i].text, routes[i].text)) continue;
    messages.Add(routes[i]);
  }
}

/// The engine of the solve: the one that the solver was given a maker of, else the one that the settings choose. The
/// configuration is read at every solve, also when the built-in engine is chosen.
SolveEngine ChooseEngine(SolveSession& session, RZVRPSolver& solver, std::pmr::unsynchronized_pool_resource& pool) {
  const auto configuration = ReadEngineConfiguration(ResourceFolder() / "VrpEngines.json");
  const std::wstring engine_key = session.tuning().GetSolverSettingString(settings_key::kVRPSolver, L"VrpEngine");
  return solver.engine_maker() ? SolveEngine(solver.engine_maker()(&pool))
                               : SolveEngine(configuration, engine_key, &pool);
}

/// The side that each order is served from, by object ID.
NoUTurnSides::CurbStates SidesOfOrders(Inputs& inputs) {
  return [&inputs](int32_t id) {
    OrderInput* order = inputs.OrderById(id);
    return order ? &order->side : nullptr;
  };
}

/// Solves the paths of the routes that have stops, and draws the routes along them where the lines follow the network.
void SolvePaths(const RZVRPSolver& solver, const Inputs& inputs, const CopyBackCounts& counts, InternalRoutes& paths) {
  paths.Solve();
  if (solver.DrawsTrueShapes()) WriteRouteShapes(inputs, paths, counts.routes_with_stops);
}

/// The internal route context is kept only for the paths that lines or directions need.
void WarnOfInternalRouteContext(SolveSession& session, const RZVRPSolver& solver) {
  if (solver.settings().generate_internal_route_context && !solver.DrawsTrueShapes() && !solver.directions().enabled) {
    session.messages().AddWarning(Message::GenerateInternalRouteContextDeprecated);
  }
}

/// The routes and orders that their AssignmentRule keeps out of the solve: they keep what an earlier solve wrote in
/// them. A row without a rule takes part, as it does in the solve.
std::vector<KeptRows> RowsExcludedByRule(IRZContext& context) {
  std::vector<KeptRows> kept;
  for (const std::wstring_view class_name : {kRoutesClass, kOrdersClass}) {
    const Ref<Table> table = GetContextClassTable(&context, class_name);
    if (!table || table->FindField(L"AssignmentRule") < 0) continue;
    KeptRows rows{.class_name = std::wstring(class_name)};
    for (const Row& row : table->Search({.where = L"AssignmentRule = 0", .fields = L"AssignmentRule"}))
      rows.ids.insert(row.Id());
    kept.push_back(std::move(rows));
  }
  return kept;
}

/// Clears the previous result, but for the `excluded` rows, and checks the settings and the network, before any input
/// is read.
EngineCoordinates PrepareSolve(SolveSession& session, const VRPSettings& settings, std::span<const KeptRows> excluded) {
  InvalidatePreviousResult(session.context());
  PrepareContextForSolve(session.context(), true, excluded);
  session.RequireValidContext();
  ValidateVRPSettings(session, settings);
  RefuseTransitImpedance(session.impedance(), session.messages());
  CheckAccumulateAttributes(session);
  RefusePathOverrides(session);
  return ReadEngineCoordinates(session);
}

/// What the statistics of the solve take from its inputs and their cost matrix.
FleetSolveStatistics StatisticsOfInputs(const Inputs& inputs) {
  return {.od_seconds = inputs.matrix->seconds(),
          .od_message = inputs.matrix->general_message(),
          .od_metrics = inputs.matrix->performance_metrics(),
          .order_count = static_cast<int32_t>(inputs.problem->orders().size()),
          .route_count = static_cast<int32_t>(inputs.problem->routes().size())};
}

/// A solve of orders that routes none of them fails; the failure points to the orders' ViolatedConstraint fields, so
/// they say why.
void RefuseWhenNoOrderRouted(const Inputs& inputs, const VRP::Solution& solution) {
  const int32_t order_count = static_cast<int32_t>(inputs.orders.size());
  if (solution.summary().assigned_order_count != 0 || order_count == 0) return;
  WriteUnassignedOrders(inputs, solution);
  throw HrException(vrp_error::kNoOrdersRouted, Message::VRPNoOrdersRouted);
}

/// Orders that their AssignmentRule keeps out are left out as asked; those left out for their places have made the
/// solve partial already.
void ReportOrdersNotRouted(SolveSession& session) {
  session.messages().AddWarning(Message::VrpSomeOrdersNotRouted, solver_error::kSomeOrdersNotRouted);
  session.MarkPartial();
}

/// The sides of the orders that allow no U-turn. Routes whose pre-assigned stops failed are left out of the joint
/// choice.
NoUTurnSides SidesOfSolve(Inputs& inputs, const VRPSettings& settings) {
  return NoUTurnSides(
      *inputs.problem, SidesOfOrders(inputs), [](const VRP::Route_export& route) { return route.violations != 0; },
      settings.time_window_penalty, kReports, inputs.has_no_u_turn_orders);
}

/// Writes the routes into the classes and, with `paths`, solves the paths along the streets. A solve that fails once
/// it has begun to write its answer, as where the streets cannot follow a route, leaves no order on a route: the rows
/// keep the routes, places and statuses that they had, and the `excluded` ones all that they hold.
CopyBackCounts WriteFleetAnswer(SolveSession& session, const RZVRPSolver& solver, const Clock& clock, Inputs& inputs,
                                const VRP::Solution& solution, InternalRoutes* paths, bool partial,
                                std::span<const KeptRows> excluded) {
  GivenValues given[] = {{session.GetInputClass(kOrdersClass), {kRouteNameField, kSequenceField, kStatusField}},
                         {session.GetInputClass(kBreaksClass), {kSequenceField}},
                         {session.GetInputClass(kRouteRenewalsClass), {L"Sequences"}}};
  CopyBackCounts counts;
  WriteAnswer(
      session.context(), given,
      [&] {
        counts = CopyBack(session, solver.settings(), clock, inputs, solution, paths, partial);
        if (paths && !counts.routes_with_stops.empty()) SolvePaths(solver, inputs, counts, *paths);
        MarkVRPResultAsValid(session.context(), kReports, paths);
      },
      excluded);
  return counts;
}

}  // namespace

void SolveContext(SolveSession& session, RZVRPSolver& solver) {
  const VRPSettings& settings = solver.settings();
  const std::vector<KeptRows> excluded = RowsExcludedByRule(session.context());
  const EngineCoordinates coordinates = PrepareSolve(session, settings, excluded);

  // Everything the engine makes for this solve comes from the pool, which goes last.
  std::pmr::unsynchronized_pool_resource pool;
  const SolveEngine chosen = ChooseEngine(session, solver, pool);
  VRP::Engine& engine = chosen.engine();
  Clock clock = MakeClock(session, solver);
  Inputs inputs = BuildProblem(session, settings, clock, ChooseCostSource(session, settings, engine), coordinates,
                               engine.name() == kWastePickupEngine, &pool);
  CreateVRPResult(session.context(), *inputs.matrix);
  SetObjective(session, settings, *inputs.problem);
  const TrackCancelInterrupt interrupt(session.cancel());
  const VRP::Handle<VRP::Environment> environment = CreateEnvironment(session, engine, *inputs.problem, interrupt);
  const VRP::Handle<VRP::Solution> solution = engine.create_solution(*environment);
  if (!solution) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
  NoUTurnSides sides = SidesOfSolve(inputs, settings);
  FleetSolveStatistics statistics = StatisticsOfInputs(inputs);
  const bool partial = RunEngine(session, engine, *environment, *solution, inputs, sides, statistics) ==
                       EngineOutcome::kPreassignmentsBroken;
  if (!partial) RefuseWhenNoOrderRouted(inputs, *solution);
  std::optional<InternalRoutes> paths;
  if (solver.FollowsRoutes()) paths.emplace(session, kReports);
  const CopyBackCounts counts =
      WriteFleetAnswer(session, solver, clock, inputs, *solution, paths ? &*paths : nullptr, partial, excluded);
  if (!partial && counts.unassigned_orders > 0) ReportOrdersNotRouted(session);
  if (paths) statistics.route_metrics = paths->performance_metrics();
  WriteDebugDumps(session, coordinates);
  WriteFleetSolveStatistics(session, statistics, {L"RZVRPSolver", settings_key::kVRPSolver}, engine, *solution);
  if (!partial) WarnOfInternalRouteContext(session, solver);
  PassOnRouteIndexMessages(session.messages(), inputs.matrix->route_index_messages(),
                           paths ? paths->route_index_messages() : std::vector<GPMessage>{});
  // Everything is written; the caller learns that the pre-assignments could not all be kept.
  if (partial) {
    throw HrException(solver_error::kAssignedStopsViolateConstraints,
                      Message::VRPPreassignmentViolations(kOrdersClass, kBreaksClass, kRouteRenewalsClass));
  }
}

}  // namespace kovu::vrp
