#include "travexor/solvers/closest_facility/search/runtime_search.h"

#include "engines/search/cf_search.h"
#include "travexor/solvers/closest_facility/output/facility_output.h"
#include "travexor/solvers/closest_facility/output/route_shapes.h"
#include "travexor/solvers/framework/solve/engine_solve.h"

namespace kovu::cf {
namespace {

/// On this path a target count of 0 stands for the default.
std::vector<rz::Search_location> BuildIncidentLocations(const FacilityJob& job, const Solve_base& engine) {
  std::vector<rz::Search_location> incidents = engine.ToSearchLocations(job.incidents.records);
  for (rz::Search_location& incident : incidents) {
    if (incident.target_count == 0 || incident.target_count == kAllTargets) {
      incident.target_count = job.settings.default_target_count;
    }
  }
  return incidents;
}

void RunRuntimeClosestFacilitySearch(const FacilityJob& job, Solve_base& engine, RZClosestFacilityOutput& output) {
  rz::Cf_search search(engine.view(), engine.impedance_id(), engine.cancel());
  const auto closest = search.run(
      BuildIncidentLocations(job, engine), engine.ToSearchLocations(job.facilities.records),
      {job.settings.TravelsToFacility(), engine.SearchTime(job.Origins().Name(), job.Origins().records.front())});
  for (size_t incident = 0; incident < closest.size(); ++incident) {
    int32_t rank = 0;
    for (const auto [facility, cost] : closest[incident]) {
      const rz::Traversal_result path = search.get_traversal(incident, facility);
      output.WriteRoute({job.incidents.records[incident], job.facilities.records[facility], ++rank, cost.value,
                         ToPathSteps(path.elements)});
    }
    engine.progressor()->Step();
  }
  engine.AddMetrics(search.metrics());
}

}  // namespace

void SolveRuntime(const FacilityJob& job) {
  Solve_base engine(job.session);
  engine.PrepareProgressor(std::ssize(job.incidents.records));
  job.session.metrics().top_hierarchy_level = job.session.tuning().GetTopHierarchyLevel(job.session.network());

  RZClosestFacilityOutput output(job, *job.routes, {});
  output.BeginTraversal();
  RunRuntimeClosestFacilitySearch(job, engine, output);
  output.EndTraversal();

  RouteShapes shapes(job);
  shapes.BuildRouteShapes(*job.routes);
  shapes.ReportMissingEdges();
  output.MarkTraversalResultSolved();
}

}  // namespace kovu::cf
