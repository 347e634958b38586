#include "travexor/solvers/closest_facility/search/incident_runs.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/framework/usable_cpus.h"

#include "platform/framework/thread_start.h"

namespace kovu::cf {
namespace {

/// Small, so that the calling thread seldom waits; a search is made once for each thread, so a run costs little more
/// than its searches. The first runs are smaller still, since the first searches on fresh memory are the slowest and
/// the calling thread waits for the first run.
constexpr size_t kIncidentsPerRun = 32;
constexpr size_t kIncidentsPerFirstRun = 8;
/// The most runs that may wait, searched, to be written. Together they keep as many path elements as one search would.
constexpr size_t kRunsAhead = 32;
/// Each helper's search starts on fresh memory, which the system zeroes as the search first touches it; beyond a few
/// helpers that costs more than their searches gain, while the calling thread writing the routes is the longer task.
constexpr int32_t kMostHelpers = 3;

/// On this path a target count of 0 stands for the default.
std::vector<int32_t> TargetsOf(const FacilityJob& job) {
  std::vector<int32_t> targets;
  for (const LocationRecord& incident : job.incidents.records) {
    const bool is_default = incident.target_count == 0 || incident.target_count == kAllTargets;
    targets.push_back(is_default ? job.settings.default_target_count : incident.target_count);
  }
  return targets;
}

std::vector<rz::Search_location> BuildIncidentLocations(const FacilityJob& job, const Solve_base& engine,
                                                        std::span<const int32_t> targets,
                                                        const OwnCostOverflows& overflows) {
  std::vector<rz::Search_location> incidents = engine.ToSearchLocations(job.incidents.records);
  for (size_t incident = 0; incident < incidents.size(); ++incident) {
    incidents[incident].target_count = overflows.WidenTarget(incident, targets[incident]);
  }
  return incidents;
}

int32_t ThreadCount(SolveSession& session) {
  const int32_t asked = session.tuning().GetSolverThreadCount();
  const auto hardware = static_cast<int32_t>(UsableCpuCount());
  return asked == SolverTuning::kThreadCountNotSet || asked <= 0 ? hardware : std::min(asked, hardware);
}

}  // namespace

IncidentRuns::IncidentRuns(const FacilityJob& job, Solve_base& engine, const OwnCostOverflows& overflows)
    : engine_(engine),
      impedance_id_(engine.impedance_id()),
      targets_(TargetsOf(job)),
      incidents_(BuildIncidentLocations(job, engine, targets_, overflows)),
      facilities_(engine.ToSearchLocations(job.facilities.records)),
      settings_{job.settings.TravelsToFacility(),
                engine.SearchTime(job.Origins().Name(), job.Origins().records.front())} {
  const bool from_incidents = rz::Cf_search::searches_from_incidents(incidents_, facilities_, settings_);
  settings_.search_from_incidents = from_incidents;
  settings_.solve_searches = std::min(incidents_.size(), facilities_.size());
  // Searches from the facilities reach all incidents at once.
  run_starts_ = {0};
  while (run_starts_.back() < incidents_.size()) {
    const bool is_first = run_starts_.size() <= static_cast<size_t>(kMostHelpers);
    const size_t size = !from_incidents ? incidents_.size() : is_first ? kIncidentsPerFirstRun : kIncidentsPerRun;
    run_starts_.push_back(std::min(run_starts_.back() + size, incidents_.size()));
  }
  if (run_starts_.size() == 1) run_starts_.push_back(0);
  run_count_ = run_starts_.size() - 1;
  // No more runs are held at once than there are, so few runs keep more of their paths each.
  settings_.kept_path_elements /= std::min(run_count_, kRunsAhead);

  // The calling thread is one of the solve's threads; a single run is searched where it is written.
  const auto helper_count = static_cast<size_t>(
      std::min<int64_t>({ThreadCount(job.session) - 1, kMostHelpers, static_cast<int64_t>(run_count_)}));
  if (helper_count == 0 || run_count_ == 1) {
    searches_.push_back(nullptr);
    return;
  }
  searches_.resize(helper_count);
  found_.resize(run_count_);
  for (std::promise<IncidentRun>& run : found_) pending_.push_back(run.get_future());
  // Where no helper can start, as under a tight memory limit, the calling thread searches each run as it asks for it.
  StartThreads(helpers_, helper_count, [this](size_t helper) { Help(helper); });
}

IncidentRuns::~IncidentRuns() { StopHelpers(); }

std::optional<IncidentRun> IncidentRuns::Next() {
  if (handed_over_ == run_count_) {
    StopHelpers();
    for (const std::unique_ptr<rz::Cf_search>& search : searches_) {
      if (search) engine_.AddMetrics(search->metrics());
    }
    searches_.clear();
    return std::nullopt;
  }
  if (helpers_.empty()) {
    if (!searches_.front()) searches_.front() = MakeSearch();
    return Search(*searches_.front(), handed_over_++);
  }
  size_t run = 0;
  {
    const std::lock_guard lock(mutex_);
    run = handed_over_++;
  }
  room_.notify_all();
  return pending_[run].get();
}

void IncidentRuns::GiveBack(IncidentRun run) {
  if (helpers_.empty()) return;
  const std::lock_guard lock(mutex_);
  given_back_.push_back(std::move(run));
}

bool IncidentRuns::NextIsReady() const {
  if (helpers_.empty()) return false;
  return handed_over_ == run_count_ ||
         pending_[handed_over_].wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

IncidentRun IncidentRuns::Search(rz::Cf_search& search, size_t run) const {
  IncidentRun found{.first = run_starts_[run]};
  const size_t count = run_starts_[run + 1] - found.first;
  const std::vector<std::vector<rz::Cf_search::Facility>> closest =
      search.run(std::span(incidents_).subspan(found.first, count), facilities_, settings_);
  found.routes.resize(closest.size());
  for (size_t own = 0; own < closest.size(); ++own) {
    for (const auto [facility, cost] : closest[own]) {
      // The own costs of an incident and a facility can add up beyond the largest number: that facility is not found,
      // as the classic search does not find it.
      if (!std::isfinite(cost.value)) continue;
      const rz::Traversal_result path = search.get_traversal(own, facility);
      found.routes[own].push_back({facility, cost.value, ToPathSteps(path.elements)});
    }
  }
  return found;
}

std::unique_ptr<rz::Cf_search> IncidentRuns::MakeSearch() const {
  return std::make_unique<rz::Cf_search>(engine_.view(), impedance_id_, engine_.cancel());
}

void IncidentRuns::Help(size_t helper) {
  std::unique_ptr<rz::Cf_search>& search = searches_[helper];
  while (const std::optional<size_t> run = TakeRun()) {
    try {
      if (!search) search = MakeSearch();
      found_[*run].set_value(Search(*search, *run));
    } catch (...) {
      found_[*run].set_exception(std::current_exception());
    }
  }
}

std::optional<size_t> IncidentRuns::TakeRun() {
  std::vector<IncidentRun> written;
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] { return stopping_ || taken_ == run_count_ || taken_ < handed_over_ + kRunsAhead; });
  written.swap(given_back_);
  if (stopping_ || taken_ == run_count_) return std::nullopt;
  const size_t run = taken_++;
  lock.unlock();
  written.clear();
  return run;
}

void IncidentRuns::StopHelpers() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
  helpers_.clear();
}

}  // namespace kovu::cf
