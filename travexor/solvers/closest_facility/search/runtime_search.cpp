#include "travexor/solvers/closest_facility/search/runtime_search.h"

#include "travexor/solvers/closest_facility/output/facility_output.h"
#include "travexor/solvers/closest_facility/output/route_shapes.h"
#include "travexor/solvers/closest_facility/search/incident_runs.h"

namespace kovu::cf {
namespace {

std::vector<Edge> EdgesOf(const IncidentRun& run) {
  std::vector<Edge> edges;
  for (const std::vector<IncidentRun::Route>& routes : run.routes) {
    for (const IncidentRun::Route& route : routes) {
      for (const PathStep& step : route.steps) edges.push_back(step.edge);
    }
  }
  return edges;
}

void WriteRun(const FacilityJob& job, Solve_base& engine, RZClosestFacilityOutput& output, const IncidentRun& run) {
  for (size_t own = 0; own < run.routes.size(); ++own) {
    const LocationRecord& incident = job.incidents.records[run.first + own];
    int32_t rank = 0;
    for (const IncidentRun::Route& route : run.routes[own]) {
      output.WriteRoute({incident, job.facilities.records[route.facility], ++rank, route.cost, route.steps});
    }
    engine.progressor()->Step();
  }
}

void WriteRoutes(const FacilityJob& job, Solve_base& engine, RZClosestFacilityOutput& output) {
  IncidentRuns runs(job, engine);
  std::optional<IncidentRun> run = runs.Next();
  if (run) output.ReadEdgeShapes(EdgesOf(*run));
  while (run) {
    // While the searches keep ahead, the streets of the next run are read as this one is written.
    const bool ahead = runs.NextIsReady();
    std::optional<IncidentRun> next;
    if (ahead && (next = runs.Next())) output.ReadEdgeShapesAhead(EdgesOf(*next));
    WriteRun(job, engine, output, *run);
    if (ahead) {
      output.FinishReadingEdgeShapes();
    } else if ((next = runs.Next())) {
      output.ReadEdgeShapes(EdgesOf(*next));
    }
    runs.GiveBack(std::move(*run));
    run = std::move(next);
  }
}

}  // namespace

void SolveRuntime(const FacilityJob& job) {
  Solve_base engine(job.session);
  engine.PrepareProgressor(std::ssize(job.incidents.records));
  job.session.metrics().top_hierarchy_level = job.session.tuning().GetTopHierarchyLevel(job.session.network());

  RouteShapes shapes(job);
  RZClosestFacilityOutput output(job, *job.routes, {});
  output.BeginTraversal();
  if (shapes.FollowsTheEdges(*job.routes)) output.ShapeEdgesAsWritten();
  WriteRoutes(job, engine, output);
  output.EndTraversal();

  shapes.BuildRouteShapes(*job.routes);
  shapes.ReportMissingEdges();
  output.MarkTraversalResultSolved();
}

}  // namespace kovu::cf
