#include "travexor/solvers/closest_facility/search/runtime_search.h"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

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

/// A share's search starts on fresh memory and works out again the weights of the streets that it meets, which takes
/// about as long as the searches from a hundred incidents to their nearest facilities; so a share has a few hundred.
constexpr int64_t kLeastIncidentsPerShare = 250;
constexpr int64_t kMostShares = 8;

int32_t ThreadCount(SolveSession& session) {
  const int32_t asked = session.tuning().GetSolverThreadCount();
  const auto hardware = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  return asked == SolverTuning::kThreadCountNotSet || asked <= 0 ? hardware : std::min(asked, hardware);
}

/// A run of incidents that one thread searches from, with what it found.
struct IncidentShare {
  int64_t first;
  std::unique_ptr<rz::Cf_search> search;
  std::vector<std::vector<rz::Cf_search::Facility>> closest;
};

/// Searches from incidents are shared out among threads. An incident's search is the same in whichever share it lies,
/// since every share searches from the same side and asks the hierarchy as the whole would, so the facilities found and
/// their costs do not depend on the number of threads. Searches from the facilities reach all incidents at once and
/// stay in one run.
class SharedSearches {
 public:
  SharedSearches(const FacilityJob& job, Solve_base& engine)
      : engine_(engine),
        incidents_(BuildIncidentLocations(job, engine)),
        facilities_(engine.ToSearchLocations(job.facilities.records)),
        settings_{job.settings.TravelsToFacility(),
                  engine.SearchTime(job.Origins().Name(), job.Origins().records.front())} {
    const bool from_incidents = rz::Cf_search::searches_from_incidents(incidents_, facilities_, settings_);
    settings_.search_from_incidents = from_incidents;
    settings_.solve_searches = std::min(incidents_.size(), facilities_.size());
    const int64_t count = from_incidents ? std::clamp(std::ssize(incidents_) / kLeastIncidentsPerShare, int64_t{1},
                                                      std::min<int64_t>(ThreadCount(job.session), kMostShares))
                                         : 1;
    // The shares keep as many path elements between them as one run would.
    settings_.kept_path_elements /= static_cast<size_t>(std::max<int64_t>(count, 1));
    for (const Chunk& chunk : PartitionIntoChunks(count, std::ssize(incidents_))) Start(chunk);
  }

  /// In the order of the incidents. The calling thread writes a share while the later ones are still searched.
  template <class Write>
  void ForEachShare(Write write) {
    for (std::future<IncidentShare>& pending : pending_) {
      IncidentShare share = pending.get();
      write(share);
      engine_.AddMetrics(share.search->metrics());
    }
  }

 private:
  void Start(const Chunk& chunk) {
    const std::span<const rz::Search_location> own =
        std::span(incidents_)
            .subspan(static_cast<size_t>(chunk.first), static_cast<size_t>(chunk.last - chunk.first + 1));
    const auto policy = pending_.empty() ? std::launch::deferred : std::launch::async;
    pending_.push_back(std::async(policy, [this, own, first = chunk.first] {
      IncidentShare share{first,
                          std::make_unique<rz::Cf_search>(engine_.view(), engine_.impedance_id(), engine_.cancel())};
      share.closest = share.search->run(own, facilities_, settings_);
      return share;
    }));
  }

  Solve_base& engine_;
  const std::vector<rz::Search_location> incidents_;
  const std::vector<rz::Search_location> facilities_;
  rz::Cf_settings settings_;
  std::vector<std::future<IncidentShare>> pending_;
};

void RunRuntimeClosestFacilitySearch(const FacilityJob& job, Solve_base& engine, RZClosestFacilityOutput& output) {
  SharedSearches searches(job, engine);
  searches.ForEachShare([&](IncidentShare& share) {
    for (size_t own = 0; own < share.closest.size(); ++own) {
      const LocationRecord& incident = job.incidents.records[static_cast<size_t>(share.first) + own];
      int32_t rank = 0;
      for (const auto [facility, cost] : share.closest[own]) {
        const rz::Traversal_result path = share.search->get_traversal(own, facility);
        output.WriteRoute({incident, job.facilities.records[facility], ++rank, cost.value, ToPathSteps(path.elements)});
      }
      engine.progressor()->Step();
    }
  });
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
