/*
 * Runs one solve from context preparation to the final reports. SolveContext prepares the context
 * and the job, then FindRoutes picks the runtime or the classic search and checks which incidents
 * got a route. Statistics are passed to SearchAndReport as a separate step beside the search.
 */
#include "travexor/solvers/closest_facility/facility_solve.h"

#include <unordered_set>

#include "travexor/interfaces/result.h"
#include "travexor/schema/class_names.h"
#include "travexor/solvers/closest_facility/errors.h"
#include "travexor/solvers/closest_facility/messages.h"
#include "travexor/solvers/closest_facility/search/classic_search.h"
#include "travexor/solvers/closest_facility/search/runtime_search.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/solve_report.h"

namespace kovu::cf {
namespace {

/// Fails when that is true of all of them.
void ReportUnreachedIncidents(const FacilityJob& job) {
  // Reached incidents are read back from CFRoutes and not from the search, so an incident whose
  // routes were given up while being written counts as unreached. The routes must be in the table
  // by now.
  const int field = job.routes->FieldIndex(kIncidentIDField);
  std::unordered_set<int32_t> reached;
  for (const Row& route : job.routes->Search({.fields = std::wstring(kIncidentIDField)}))
    reached.insert(route.Int(field));

  for (const LocationRecord& incident : job.incidents.records) {
    if (reached.contains(incident.object_id)) continue;
    const std::wstring name = LocationName(*job.incidents.table->GetRow(incident.object_id));
    job.session.MarkPartial();
    job.session.Warn(cf_error::kNoFacilityFound,
                     Message::NoFacilityFound(job.facilities.Name(), name, job.incidents.Name()));
  }
  // Thrown after the loop, so the warnings come first. With 3 incidents, one of them reached,
  // there are two warnings and a partial solution; with none reached, three warnings and then this
  // failure.
  if (reached.empty()) throw HrException(solver_error::kNoSolution, Message::NoSolutionFound);
}

void FindRoutes(const FacilityJob& job) {
  SolveSession& session = job.session;
  session.UseRuntime() ? SolveRuntime(job) : SolveClassic(job);
  ReportUnreachedIncidents(job);
  session.ReportTraversedSoftRestrictions();
  // Comes after the report on traversed restrictions; taking the result off leaves the context
  // without one.
  if (!job.settings.create_traversal_result) TakeContextResult(session.context());
}

// The statistics file is handled even where no metrics were collected.
void WriteStats(SolveSession& session) {
  if (const std::optional<DiagnosticsRecord> metrics = CollectMetrics(session)) ReportMetrics(session, *metrics);
  WriteStatsFile(session);
}

}  // namespace

void SolveContext(SolveSession& session, const ClosestFacilitySettings& settings) {
  // The result of the last solve is used again, but a solve that fails before its search leaves none.
  IRZContext& context = session.context();
  const Ref<IRZResult> result = TakeContextResult(context);
  PrepareContextForSolve(context);
  const FacilityJob job = FacilityJob::Prepare(session, settings);
  if (result) Check(Require<IRZContextEdit>(&context)->putref_Result(result));

  // The number of incidents times facilities is the most routes there can be: 200 incidents and 50
  // facilities give 10,000. The returned object stays alive to the end of the function, so it
  // spans the search and the reports.
  const auto insert_mode = OpenOutputInsertMode(context, kCFRoutesClass,
                                                std::ssize(job.incidents.records) * std::ssize(job.facilities.records));
  SearchAndReport(
      context, [&] { FindRoutes(job); }, [&] { WriteStats(session); });
}

}  // namespace kovu::cf
