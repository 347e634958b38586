#pragma once

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engines/search/cf_search.h"
#include "travexor/solvers/closest_facility/facility_job.h"
#include "travexor/solvers/closest_facility/output/own_cost_overflows.h"
#include "travexor/solvers/framework/solve/engine_solve.h"
#include "travexor/solvers/framework/solver_output.h"

namespace kovu::cf {

/// The routes found from a run of incidents, their paths already read, nearest facility first.
struct IncidentRun {
  struct Route {
    uint32_t facility;
    double cost;
    std::vector<PathStep> steps;
  };

  /// The index of its first incident.
  size_t first = 0;
  /// By incident.
  std::vector<std::vector<Route>> routes;
};

/// Searches the closest facilities of the incidents in runs of a few dozen, on helper threads that each keep one
/// search for all the runs they take, and hands the runs over in the order of the incidents, so that the calling thread
/// writes one run while the later ones are searched. A run's routes do not depend on the number of threads: every run
/// searches from the side that the whole solve chose, asks the hierarchy as the whole would, and has the same room for
/// the paths that it reads off its searches.
///
///     IncidentRuns runs(job, engine, overflows);
///     while (std::optional<IncidentRun> run = runs.Next()) Write(*run);
class IncidentRuns {
 public:
  /// The searches ask for more facilities for an incident as it has `overflows` with them.
  IncidentRuns(const FacilityJob& job, Solve_base& engine, const OwnCostOverflows& overflows);
  IncidentRuns(const IncidentRuns&) = delete;
  /// Stops the helpers, and counts the work of all searches in the solve's metrics.
  ~IncidentRuns();

  /// The next run in the order of the incidents; none after the last. Throws what its search threw.
  std::optional<IncidentRun> Next();
  /// Whether Next would return without waiting for a search, on the helpers' threads.
  bool NextIsReady() const;
  /// Takes back a run that has been written. Its paths were allocated on the helpers' threads, and freeing them here
  /// would wait for the helpers' allocator as they search; so a helper frees them as it takes its next run, and those
  /// given back after the last are freed once the helpers have stopped.
  void GiveBack(IncidentRun run);
  /// The number of facilities that the incident asks for.
  int32_t TargetOf(size_t incident) const { return targets_[incident]; }

 private:
  IncidentRun Search(rz::Cf_search& search, size_t run) const;
  std::unique_ptr<rz::Cf_search> MakeSearch() const;
  void Help(size_t helper);
  /// The next run that a helper may take, or none once all are taken or the runs are stopped.
  std::optional<size_t> TakeRun();
  void StopHelpers();

  Solve_base& engine_;
  /// Asked of the session once, on the calling thread: the session is not to be asked from the helpers.
  const int32_t impedance_id_;
  const std::vector<int32_t> targets_;
  const std::vector<rz::Search_location> incidents_;
  const std::vector<rz::Search_location> facilities_;
  rz::Cf_settings settings_;
  /// Where each run begins, and the end of the last.
  std::vector<size_t> run_starts_;
  size_t run_count_;

  /// Of each helper, or of the calling thread when there are none.
  std::vector<std::unique_ptr<rz::Cf_search>> searches_;
  std::vector<std::promise<IncidentRun>> found_;
  std::vector<std::future<IncidentRun>> pending_;
  size_t handed_over_ = 0;

  std::mutex mutex_;
  std::condition_variable room_;
  size_t taken_ = 0;
  bool stopping_ = false;
  std::vector<IncidentRun> given_back_;
  std::vector<std::thread> helpers_;
};

}  // namespace kovu::cf
