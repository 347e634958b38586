#include "travexor/solvers/od_matrix/classic/matrix_reuse.h"

#include <algorithm>

namespace kovu::od {
namespace {

bool IsMatrixResultReusable(SolveSession& session, RZODCostMatrixResult& matrix) {
  return Get(matrix, &IRZResult::get_Name) == Get(session.context(), &IRZContext::get_Name) &&
         std::ranges::equal(matrix.AttributeNames(), session.attributes().Reported(), {}, {}, &NetworkAttribute::name);
}

/// The locations that have just been added have the indexes from `count_before` on.
void MatchLocationsToMatrix(Side& side, uint32_t count_before) {
  const auto is_known = [&](const LocationRecord& record) { return side.IndexOf(record) < count_before; };
  side.known_count = std::ranges::stable_partition(side.records, is_known).begin() - side.records.begin();
}

}  // namespace

void TakeOrCreateMatrix(MatrixJob& job, RZODCostMatrixResult* previous) {
  if (previous && IsMatrixResultReusable(job.session, *previous)) {
    job.matrix = previous;
    if (job.settings.matrix_type != ODCostMatrixType::kUpdate) previous->Clear();
  } else {
    job.matrix = Make<RZODCostMatrixResult>();
    InitializeCostMatrix(job.session, *job.matrix);
  }
  const uint32_t origin_count = job.matrix->GetOriginCount();
  const uint32_t destination_count = job.matrix->GetDestinationCount();
  job.AddLocationsToMatrix();
  MatchLocationsToMatrix(job.origins, origin_count);
  MatchLocationsToMatrix(job.destinations, destination_count);
}

}  // namespace kovu::od
