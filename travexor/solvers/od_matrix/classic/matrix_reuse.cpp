#include "travexor/solvers/od_matrix/classic/matrix_reuse.h"

#include <algorithm>
#include <unordered_set>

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

/// Whether the matrix has locations that take no part in this solve.
bool HasAbsentLocations(const Side& side, uint32_t count_in_matrix) {
  std::unordered_set<uint32_t> present;
  for (const LocationRecord& record : side.records) present.insert(side.IndexOf(record));
  return present.size() < count_in_matrix;
}

void CreateMatrix(MatrixJob& job) {
  job.matrix = Make<RZODCostMatrixResult>();
  InitializeCostMatrix(job.session, *job.matrix);
}

/// Moves the costs between the solve's own locations into a new matrix.
void DropAbsentLocations(MatrixJob& job) {
  const Ref<RZODCostMatrixResult> old = job.matrix;
  const RowIndex old_origins = std::move(job.origins.index);
  const RowIndex old_destinations = std::move(job.destinations.index);
  CreateMatrix(job);
  job.AddLocationsToMatrix();

  for (const LocationRecord& origin : job.origins.Known()) {
    const uint32_t from = old_origins.at(origin.object_id);
    std::vector<uint32_t> reached;
    CostLists costs(old->AttributeNames().size());
    for (const LocationRecord& destination : job.destinations.Known()) {
      const uint32_t to = old_destinations.at(destination.object_id);
      if (!old->GetCost(from, to, 0)) continue;
      reached.push_back(job.destinations.IndexOf(destination));
      for (uint32_t attribute = 0; attribute < costs.size(); ++attribute) {
        costs[attribute].push_back(*old->GetCost(from, to, attribute));
      }
    }
    job.matrix->SetOriginCosts(job.origins.IndexOf(origin), reached, costs, RowOverlap::kPossible);
  }
}

}  // namespace

void TakeOrCreateMatrix(MatrixJob& job, RZODCostMatrixResult* previous) {
  if (previous && IsMatrixResultReusable(job.session, *previous)) {
    job.matrix = previous;
    if (job.settings.matrix_type != ODCostMatrixType::kUpdate) previous->Clear();
  } else {
    CreateMatrix(job);
  }
  const uint32_t origin_count = job.matrix->GetOriginCount();
  const uint32_t destination_count = job.matrix->GetDestinationCount();
  job.AddLocationsToMatrix();
  MatchLocationsToMatrix(job.origins, origin_count);
  MatchLocationsToMatrix(job.destinations, destination_count);

  // An absent location gets no costs to the new ones, and on its return would pass for one that cannot reach them.
  if ((!job.destinations.New().empty() && HasAbsentLocations(job.origins, job.matrix->GetOriginCount())) ||
      (!job.origins.New().empty() && HasAbsentLocations(job.destinations, job.matrix->GetDestinationCount()))) {
    DropAbsentLocations(job);
  }
}

}  // namespace kovu::od
