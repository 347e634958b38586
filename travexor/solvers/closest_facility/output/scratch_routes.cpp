/*
 * Collects routes in two tables of a workspace of its own: rows pass from the scratch table to the
 * flushed one, and from there the best go into the job's routes. FlushScratchRoutes must run after
 * each chunk, and FinishRoutes once after the last, since it reads flushed rows alone.
 */
#include "travexor/solvers/closest_facility/output/scratch_routes.h"

#include <unordered_map>

#include "platform/store/insert_cursor.h"
#include "platform/store/table_sort.h"
#include "travexor/context/analysis_workspace.h"

namespace kovu::cf {

ScratchRoutes::ScratchRoutes(const FacilityJob& job)
    : job_(job),
      workspace_(Make<NetworkAnalysisWorkspace>(L"RZScratchCFWKS")),
      scratch_(CreateClass(L"ScratchCFRoutes")),
      flushed_(CreateClass(L"FlushedCFRoutes")) {}

Ref<Table> ScratchRoutes::CreateClass(std::wstring name) const {
  const Fields& fields = *job_.routes->GetFields();
  return workspace_->CreateTable({.name = std::move(name), .fields = {fields.begin(), fields.end()}});
}

void ScratchRoutes::FlushScratchRoutes() {
  const Stopwatch::Lap lap(job_.session.metrics().write_results);
  InsertCursor flushed(*flushed_);
  for (const Row& route : scratch_->Search()) {
    flushed.buffer().CopyValuesFrom(route);
    flushed.Insert();
  }
  flushed.Flush();
  // Emptied only after the flush, so that the next chunk does not copy these rows again.
  scratch_->DeleteAllRows();
}

void ScratchRoutes::FinishRoutes() {
  const Stopwatch::Lap lap(job_.session.metrics().write_results);
  struct Tally {
    int32_t wanted;
    int32_t written = 0;
  };
  std::unordered_map<int32_t, Tally> tallies;
  for (const LocationRecord& incident : job_.incidents.records) tallies[incident.object_id] = {incident.target_count};

  const int incident_field = flushed_->FieldIndex(kIncidentIDField);
  const std::vector<SortField> order{{std::wstring(kIncidentIDField)}, {L"Total_" + job_.session.impedance().name}};
  InsertCursor routes(*job_.routes);
  // The cheapest routes of each incident come first. With 2 wanted and costs of 4 and 9 from one
  // chunk and 3 and 5 from another, 3 gets rank 1, 4 gets rank 2, and the others are skipped.
  for (const Row& route : SortRows(*flushed_->Search(), order)) {
    Tally& tally = tallies.at(route.Int(incident_field));
    if (tally.written == tally.wanted) continue;
    routes.buffer().CopyValuesFrom(route);
    routes.buffer().Set(kFacilityRankField, ++tally.written);
    routes.Insert();
  }
  routes.Flush();
}

}  // namespace kovu::cf
