/*
 * Carries one search through the whole solver framework: InternalSolve prepares the context,
 * validates the stops and hands the first and the last of them to CostOnEngine, whose result stays
 * in the cost field. The two settings functions list the same five settings, once by name for
 * documents and once by version for streams. The traits table ties stream versions to document
 * versions.
 */
#include "tests/travexor/solvers/framework/leg_solver.h"

#include "engines/search/rt_search.h"
#include "platform/com/class_registry.h"
#include "travexor/base/enum_names.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/solver_schema.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/engine_solve.h"
#include "travexor/solvers/framework/solve/solve_report.h"

namespace kovu::test {
namespace {

// Each row names the first document version that stores its stream version: a document of version
// 3 holds common version 2, and one of version 100 holds 4. The rows must stay in rising order
// with the Since numbers in StreamSettings.
const SolverTraits kTraits{.name = L"Route Solver",
                           .display_name = {0, L"Leg"},
                           .schema = RouteSchema,
                           .output_class = kRoutesClass,
                           .stream_versions = {{.common = 0, .written_from = 1},
                                               {.common = 1, .written_from = 2},
                                               {.common = 2, .written_from = 3},
                                               {.common = 3, .written_from = 4},
                                               {.common = 4, .written_from = 100},
                                               {.common = 5, .written_from = 101}}};

const ClassTable kClasses(L"test", {Creatable<LegSolver>()});

double CostOnEngine(SolveSession& session, const LocationRecord& from, const LocationRecord& to) {
  Solve_base engine(session);
  rz::Rt_search search(engine.view(), engine.impedance_id(), engine.cancel());
  const auto leg = search.search(std::array{engine.ToSearchLocation(from)}, std::array{engine.ToSearchLocation(to)},
                                 engine.SearchTime(kStopsClass, from));
  // Added before the result is looked at, so a search without a path is counted too.
  engine.AddMetrics(search.metrics());
  return leg ? leg->cost.value : -1;
}

}  // namespace

LegSolver::LegSolver() : RZSolverWithDirections(kTraits, false) {}

// Leaves cost and before_search alone, since they belong to a solve and not to the settings.
void LegSolver::ResetProperties() {
  RZSolverWithDirections::ResetProperties();
  lines = OutputLineType::kTrueShapeWithMeasure;
  cutoff = Variant::Null();
}

void LegSolver::InternalSolve(SolveSession& session) {
  // Runs ahead of the context preparation and all validation. The test is needed because calling
  // an empty std::function throws.
  if (before_search) before_search();
  PrepareContextForSolve(session.context());
  const Ref<Table> table = session.GetInputClass(kStopsClass);
  const int added_cost = session.FindAttributeField(*table, kStopsClass, L"Attr_");
  session.RequireValidContext();
  ClassLocations stops = session.ValidateLocationsBeforeSolve(*table, {.added_cost = added_cost});
  session.ValidateLocationsBeforeEngineSolve(stops);
  session.RequireValidLocations();
  if (!session.CheckLocatedLocations(stops)) throw HrException(solver_error::kNoSolution, Message::NoSolutionFound);
  // Reached only when the checks above have passed, so a solve that throws in them leaves the
  // former cost in place. A missing path does not throw: it gives -1, and the report is still
  // made.
  cost = CostOnEngine(session, stops.records.front(), stops.records.back());
  if (const auto metrics = CollectMetrics(session)) ReportMetrics(session, *metrics);
  WriteStatsFile(session);
}

Settings LegSolver::DocumentSettings() {
  return {{L"OutputLines", lines, kOutputLineEnumNames},
          Setting::Limit(L"DefaultCutoff", cutoff, VT_R8),
          {L"TimeOfDay", time_.time_of_day},
          {L"TimeOfDayUsage", time_.usage, kTimeOfDayUsageEnumNames},
          {L"DateTimeSynchronizeUsage", time_.synchronize, kDateTimeSynchronizeEnumNames}};
}

// Since gives the first version that holds a setting: a stream of version 3 has the shape, cutoff,
// time and usage, but not the synchronize usage, which came with 5.
LegSolver::StreamLayout LegSolver::StreamSettings(StreamVersions versions) {
  return {{LineShapeProperty(L"LegShape", lines, versions), Setting::Limit(L"DefaultCutoff", cutoff, VT_R8)},
          {Setting(L"TimeOfDay", time_.time_of_day).Since(1), Setting::Code(L"TimeOfDayUsage", time_.usage).Since(1),
           Setting::Code(L"DateTimeSynchronizeUsage", time_.synchronize).Since(5)}};
}

}  // namespace kovu::test
