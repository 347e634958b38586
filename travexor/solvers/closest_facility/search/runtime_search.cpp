#include "travexor/solvers/closest_facility/search/runtime_search.h"

#include <deque>

#include "travexor/solvers/closest_facility/output/facility_output.h"
#include "travexor/solvers/closest_facility/output/route_shapes.h"
#include "travexor/solvers/closest_facility/search/incident_runs.h"

namespace kovu::cf {
namespace {

/// The runs after the one being written whose streets may be read meanwhile. Reading a run's streets takes about as
/// long as writing the run before it, so that a reader kept one run ahead left the writer waiting whenever it took a
/// little longer; a few runs ahead it starts each read as soon as the one before is done.
constexpr size_t kRunsReadAhead = 4;

std::vector<Edge> EdgesOf(const IncidentRun& run) {
  std::vector<Edge> edges;
  for (const std::vector<IncidentRun::Route>& routes : run.routes) {
    for (const IncidentRun::Route& route : routes) {
      for (const PathStep& step : route.steps) edges.push_back(step.edge);
    }
  }
  return edges;
}

void WriteRun(const FacilityJob& job, Solve_base& engine, RZClosestFacilityOutput& output, const IncidentRuns& runs,
              const IncidentRun& run) {
  for (size_t own = 0; own < run.routes.size(); ++own) {
    const LocationRecord& incident = job.incidents.records[run.first + own];
    int32_t rank = 0;
    for (const IncidentRun::Route& route : run.routes[own]) {
      if (rank >= runs.TargetOf(run.first + own)) break;
      if (output.WriteRoute({incident, job.facilities.records[route.facility], rank + 1, route.cost, route.steps}))
        ++rank;
    }
    engine.progressor()->Step();
  }
}

void WriteRoutes(const FacilityJob& job, Solve_base& engine, RZClosestFacilityOutput& output) {
  const OwnCostOverflows overflows = output.FindOwnCostOverflows();
  IncidentRuns runs(job, engine, overflows);
  struct Taken {
    IncidentRun run;
    bool read_ahead;
  };
  // Searched, and their streets read or being read ahead, in order.
  std::deque<Taken> taken;
  bool all_taken = false;
  // With no run to write meanwhile, its streets are read at once.
  const auto take_next = [&] {
    std::optional<IncidentRun> next = runs.Next();
    all_taken = !next;
    if (!next) return;
    const bool ahead = !taken.empty();
    if (ahead) {
      output.ReadEdgeShapesAhead(EdgesOf(*next));
    } else {
      output.ReadEdgeShapes(EdgesOf(*next));
    }
    taken.push_back({std::move(*next), ahead});
  };
  take_next();
  while (!taken.empty()) {
    // While the searches keep ahead, the streets of the next runs are read as this one is written.
    while (!all_taken && taken.size() <= kRunsReadAhead && runs.NextIsReady()) take_next();
    if (taken.front().read_ahead) output.FinishReadingEdgeShapes();
    WriteRun(job, engine, output, runs, taken.front().run);
    runs.GiveBack(std::move(taken.front().run));
    taken.pop_front();
    if (taken.empty() && !all_taken) take_next();
  }
}

}  // namespace

void SolveRuntime(const FacilityJob& job) {
  Solve_base engine(job.session);
  engine.PrepareProgressor(std::ssize(job.incidents.records));
  job.session.metrics().top_hierarchy_level = job.session.tuning().GetTopHierarchyLevel(job.session.network());

  RouteShapes shapes(job);
  RZClosestFacilityOutput output(job, *job.routes, {}, ArrivalPricing::kFromTheStart);
  output.BeginTraversal();
  if (shapes.FollowsTheEdges(*job.routes)) output.ShapeEdgesAsWritten();
  WriteRoutes(job, engine, output);
  output.EndTraversal();

  shapes.BuildRouteShapes(*job.routes);
  shapes.ReportMissingEdges();
  output.MarkTraversalResultSolved();
}

}  // namespace kovu::cf
