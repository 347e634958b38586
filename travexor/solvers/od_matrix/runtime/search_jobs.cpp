#include "travexor/solvers/od_matrix/runtime/search_jobs.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engines/search/od_search.h"
#include "platform/framework/thread_start.h"

namespace kovu::od {
namespace {

using Locations = std::span<const rz::Search_location>;

/// Jobs that search from their origins are cut this much finer, so that the first are written while the rest still run.
constexpr int32_t kRounds = 16;

/// A run of origins against the first so many destinations.
struct RuntimeODJob {
  size_t first_origin;
  Locations origins;
  Locations destinations;
  rz::Od_settings settings;
  bool in_last_stage;
};

struct JobResult {
  rz::Od_matrices matrices;
  int64_t adjacency_queries;
  /// The hierarchy's counts only.
  rz::Metrics hierarchy;
};

/// The matrix store keeps each attribute's costs as plain numbers, in the attribute's units.
template <class Value>
void CopyValues(const rz::Matrix_row<Value>& row, std::vector<double>& values) {
  values.resize(row.values.size());
  std::ranges::transform(row.values, values.begin(), &Value::value);
}

// Every job would repeat the searches from the destinations, so these must be fewer by the number of jobs. That is
// taken at its most, so that the side, and with it the last digit of a sum, does not depend on the number of threads.
rz::Search_side ChooseSide(const SearchStage& stage, Locations origins, Locations destinations) {
  if (stage.pairs == StagePairs::kToFirstDestinations) return rz::Search_side::destinations;
  const auto count = static_cast<double>(destinations.size());
  double pairs_sought = 0;
  for (const rz::Search_location& origin : origins) pairs_sought += std::min<double>(origin.target_count, count);
  return pairs_sought > kMostJobs * count * count ? rz::Search_side::destinations : rz::Search_side::origins;
}

class JobRunner {
 public:
  JobRunner(MatrixJob& job, Solve_base& engine)
      : job_(job),
        engine_(engine),
        impedance_id_(engine.impedance_id()),
        origins_(engine.ToSearchLocations(job.origins.records)),
        destinations_(engine.ToSearchLocations(job.destinations.records)) {
    for (const LocationRecord& record : job.destinations.records) columns_.push_back(job.destinations.IndexOf(record));
  }

  void AddJobs(const SearchStage& stage, bool is_last) {
    const auto split = static_cast<size_t>(job_.settings.split_count);
    const size_t origin_split = std::min(split, origins_.size());
    const size_t begin = stage.pairs == StagePairs::kFromOtherOrigins ? origin_split : 0;
    const size_t end = stage.pairs == StagePairs::kFromFirstOrigins ? origin_split : origins_.size();
    const Locations origins = Locations(origins_).subspan(begin, end - begin);
    Locations destinations = destinations_;
    if (stage.pairs == StagePairs::kToFirstDestinations)
      destinations = destinations.first(std::min(split, destinations.size()));

    // The jobs share out one stage, and the stage as a whole decides whether the hierarchy pays.
    const rz::Od_settings settings{
        engine_.AccumulatedIds(), engine_.SearchTime(job_.TimedSide().Name(), job_.TimedSide().records.front()),
        ChooseSide(stage, origins, destinations), std::min(origins.size(), destinations.size())};
    const int32_t rounds = settings.side == rz::Search_side::origins ? kRounds : 1;
    for (const Chunk& chunk : PartitionIntoChunks(stage.job_count * rounds, std::ssize(origins))) {
      const Locations own = origins.subspan(chunk.first, chunk.last - chunk.first + 1);
      jobs_.push_back({begin + chunk.first, own, destinations, settings, is_last});
    }
  }

  /// Only the calling thread touches the matrix, and it takes the jobs in order. The helpers search the jobs in turn
  /// ahead of it; where none can start, as under a tight memory limit, it searches each job as it comes to it.
  void Run(int32_t thread_count, const RowsCompleted& rows_completed) {
    engine_.PrepareProgressor(std::ssize(jobs_));
    found_ = std::vector<std::promise<JobResult>>(jobs_.size());
    std::vector<std::future<JobResult>> results;
    for (std::promise<JobResult>& found : found_) results.push_back(found.get_future());
    std::vector<std::jthread> helpers;
    if (thread_count > 1 && jobs_.size() > 1) {
      StartThreads(helpers, std::min<size_t>(thread_count, jobs_.size()), [this](size_t) { Help(); });
    }
    // A failure leaves the jobs not yet taken unsearched; the helpers end with those they have.
    const auto stop_helpers = [&] {
      next_job_ = jobs_.size();
      helpers.clear();
    };
    try {
      for (size_t i = 0; i < jobs_.size(); ++i) {
        if (helpers.empty())
          results[i] = std::async(std::launch::deferred, [this, i] { return RuntimeODWorker(jobs_[i]); });
        StoreJobMatrixRows(jobs_[i], results[i]);
        if (jobs_[i].in_last_stage) rows_completed(jobs_[i].first_origin + jobs_[i].origins.size());
      }
    } catch (...) {
      stop_helpers();
      throw;
    }
    stop_helpers();
    rows_completed(origins_.size());
  }

 private:
  /// A helper's share: the next job not yet taken, until there are none.
  void Help() {
    for (size_t i = next_job_++; i < jobs_.size(); i = next_job_++) {
      try {
        found_[i].set_value(RuntimeODWorker(jobs_[i]));
      } catch (...) {
        found_[i].set_exception(std::current_exception());
      }
    }
  }

  JobResult RuntimeODWorker(const RuntimeODJob& job) {
    std::unique_ptr<rz::Od_search> search = TakeSearch();
    const rz::Metrics before = search->metrics();
    rz::Od_matrices matrices = search->run(job.origins, job.destinations, job.settings);
    const rz::Metrics& after = search->metrics();
    JobResult result{std::move(matrices),
                     after.adjacency_queries - before.adjacency_queries,
                     {.hierarchy_searches = after.hierarchy_searches - before.hierarchy_searches,
                      .plain_for_time_of_day = after.plain_for_time_of_day - before.plain_for_time_of_day,
                      .plain_for_road_closures = after.plain_for_road_closures - before.plain_for_road_closures}};
    const std::lock_guard lock(idle_mutex_);
    idle_searches_.push_back(std::move(search));
    return result;
  }

  /// One that has run before has its memory and the network's costs at hand.
  std::unique_ptr<rz::Od_search> TakeSearch() {
    const std::lock_guard lock(idle_mutex_);
    if (idle_searches_.empty()) return std::make_unique<rz::Od_search>(engine_.view(), impedance_id_, engine_.cancel());
    std::unique_ptr<rz::Od_search> search = std::move(idle_searches_.back());
    idle_searches_.pop_back();
    return search;
  }

  void StoreJobMatrixRows(const RuntimeODJob& job, std::future<JobResult>& pending) {
    const Stopwatch::Lap lap(job_.session.metrics().search);
    const JobResult result = pending.get();
    std::vector<uint32_t> reached;
    const std::vector<rz::Matrix<AttributeUnits>>& accumulated = result.matrices.accumulated;
    CostLists costs(1 + accumulated.size());
    for (size_t row = 0; row < job.origins.size(); ++row) {
      const rz::Matrix_row<ImpedanceUnits>& impedances = result.matrices.impedance.get_row(row);
      reached = impedances.columns;
      for (uint32_t& destination : reached) destination = columns_[destination];
      CopyValues(impedances, costs[0]);
      for (size_t attribute = 0; attribute < accumulated.size(); ++attribute) {
        CopyValues(accumulated[attribute].get_row(row), costs[1 + attribute]);
      }
      const uint32_t origin = job_.origins.IndexOf(job_.origins.records[job.first_origin + row]);
      job_.matrix->SetOriginCosts(origin, reached, costs, RowOverlap::kPossible);
    }
    job_.session.metrics().adjacency_queries += result.adjacency_queries;
    engine_.CountHierarchyUse(result.hierarchy);
    engine_.progressor()->Step();
  }

  MatrixJob& job_;
  Solve_base& engine_;
  const int32_t impedance_id_;
  const std::vector<rz::Search_location> origins_;
  const std::vector<rz::Search_location> destinations_;
  /// The matrix index of each destination.
  std::vector<uint32_t> columns_;
  std::vector<RuntimeODJob> jobs_;
  std::vector<std::promise<JobResult>> found_;
  std::atomic<size_t> next_job_ = 0;
  std::mutex idle_mutex_;
  std::vector<std::unique_ptr<rz::Od_search>> idle_searches_;
};

}  // namespace

void RunRuntimeODJobs(MatrixJob& job, Solve_base& engine, std::span<const SearchStage> stages, int32_t thread_count,
                      const RowsCompleted& rows_completed) {
  JobRunner runner(job, engine);
  int32_t jobs_at_once = 0;
  for (const SearchStage& stage : stages) {
    runner.AddJobs(stage, &stage == &stages.back());
    jobs_at_once += stage.job_count;
  }
  runner.Run(std::min(thread_count, jobs_at_once), rows_completed);
}

}  // namespace kovu::od
