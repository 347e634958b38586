/*
 * Runs one cost-matrix solve from prepared inputs to the context's result. It builds the job that
 * the steps share, lets the runtime or the classic search fill the matrix, reports origins that
 * reached nothing, and hands over the matrix unless lines were asked for.
 */
#include "travexor/solvers/od_matrix/od_solve.h"

#include <unordered_set>

#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/od_matrix/classic/classic_solve.h"
#include "travexor/solvers/od_matrix/errors.h"
#include "travexor/solvers/od_matrix/messages.h"
#include "travexor/solvers/od_matrix/od_statistics.h"
#include "travexor/solvers/od_matrix/runtime/runtime_solve.h"

namespace kovu::od {
namespace {

// Limits the warnings, not the search.
constexpr int kMostOriginsReported = 100;

std::unordered_set<int32_t> OriginsWithDestinations(const MatrixJob& job) {
  std::unordered_set<int32_t> reached;
  for (const LocationRecord& origin : job.origins.records) {
    // The row's least impedance is enough to decide this. An origin with a target count of 0
    // counts as unreached, whatever its costs.
    if (origin.target_count > 0 && job.matrix->GetRowMinimum(job.origins.IndexOf(origin), 0) <= origin.cutoff) {
      reached.insert(origin.object_id);
    }
  }
  return reached;
}

/// Fails when that is true of all of them.
void ReportOriginsWithoutDestinations(const MatrixJob& job) {
  const std::unordered_set<int32_t> reached = OriginsWithDestinations(job);
  int reported = 0;
  // Goes through the table instead of the job's records, so origins that were left out as invalid
  // are reported too.
  for (const Row& origin : job.origins.table->Search()) {
    if (reached.contains(origin.Id32())) continue;
    job.session.MarkPartial();
    job.session.Warn(od_error::kNoDestinationFound,
                     Message::NoDestinationFound(job.destinations.Name(), LocationName(origin), job.origins.Name()));
    if (++reported == kMostOriginsReported) break;
  }
  // Thrown after the loop, so the warnings about single origins are given as well.
  if (reached.empty()) throw HrException(solver_error::kNoSolution, Message::NoSolutionFound);
}

/// An owner judges the matrix for itself, and an updated one holds more than this solve has found.
bool ReportsUnreachedOrigins(const MatrixJob& job) {
  if (job.session.solver().owner()) return job.session.UseRuntime() && job.settings.populate_lines;
  return job.settings.matrix_type != ODCostMatrixType::kUpdate;
}

void FillMatrix(MatrixJob& job) {
  IRZContext& context = job.session.context();
  // Only the classic search can go on with the previous matrix.
  const Ref<RZODCostMatrixResult> previous = As<RZODCostMatrixResult>(TakeContextResult(context));
  job.session.UseRuntime() ? SolveRuntime(job) : SolveClassic(job, previous);
  if (ReportsUnreachedOrigins(job)) ReportOriginsWithoutDestinations(job);

  if (job.settings.populate_lines) return;
  Check(Require<IRZContextEdit>(&context)->putref_Result(job.matrix));
  // Reached only if the search and the report did not throw, so a failed solve never marks its
  // matrix as valid.
  Check(job.matrix->put_HasValidResult(true));
}

}  // namespace

void SolveContext(SolveSession& session, const ODCostMatrixSettings& settings, Inputs inputs) {
  // `input_seconds` is read here, before the search starts. The indexes start empty and are filled
  // when the locations enter the matrix.
  MatrixJob job{.session = session,
                .settings = settings,
                .origins = {std::move(inputs.origins), RowIndex()},
                .destinations = {std::move(inputs.destinations), RowIndex()},
                .input_seconds = session.metrics().total.Seconds()};
  SearchAndReport(
      session.context(), [&] { FillMatrix(job); }, [&] { WriteStats(job); });
}

}  // namespace kovu::od
