#include "travexor/solvers/od_matrix/runtime/search_jobs.h"

#include <algorithm>
#include <future>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "engines/search/od_search.h"

namespace kovu::od {
namespace {

using Locations = std::span<const rz::Search_location>;

/// A run of origins against the first so many destinations.
struct RuntimeODJob {
  size_t first_origin;
  Locations origins;
  Locations destinations;
  rz::Od_settings settings;
};

struct JobResult {
  std::vector<rz::Matrix> matrices;
  int64_t adjacency_queries;
};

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

  void AddJobs(const SearchStage& stage) {
    const auto split = static_cast<size_t>(job_.settings.split_count);
    const size_t origin_split = std::min(split, origins_.size());
    const size_t begin = stage.pairs == StagePairs::kFromOtherOrigins ? origin_split : 0;
    const size_t end = stage.pairs == StagePairs::kFromFirstOrigins ? origin_split : origins_.size();
    const Locations origins = Locations(origins_).subspan(begin, end - begin);
    Locations destinations = destinations_;
    if (stage.pairs == StagePairs::kToFirstDestinations)
      destinations = destinations.first(std::min(split, destinations.size()));

    const rz::Od_settings settings{engine_.AccumulatedIds(),
                                   engine_.SearchTime(job_.origins.Name(), job_.origins.records.front()),
                                   ChooseSide(stage, origins, destinations)};
    for (const Chunk& chunk : PartitionIntoChunks(stage.job_count, std::ssize(origins))) {
      jobs_.push_back(
          {begin + chunk.first, origins.subspan(chunk.first, chunk.last - chunk.first + 1), destinations, settings});
    }
  }

  /// Only the calling thread touches the matrix, and it takes the jobs in order.
  void Run(int32_t thread_count) {
    engine_.PrepareProgressor(std::ssize(jobs_));
    if (thread_count == 1 || jobs_.size() == 1) {
      for (const RuntimeODJob& job : jobs_) StoreJobMatrixRows(job, RuntimeODWorker(job));
      return;
    }
    boost::asio::thread_pool pool(std::min<size_t>(thread_count, jobs_.size()));
    std::vector<std::future<JobResult>> results;
    for (const RuntimeODJob& job : jobs_) {
      std::packaged_task<JobResult()> task([this, &job] { return RuntimeODWorker(job); });
      results.push_back(task.get_future());
      boost::asio::post(pool, [task = std::move(task)]() mutable { task(); });
    }
    for (size_t i = 0; i < jobs_.size(); ++i) StoreJobMatrixRows(jobs_[i], results[i].get());
  }

 private:
  JobResult RuntimeODWorker(const RuntimeODJob& job) const {
    rz::Od_search search(engine_.view(), impedance_id_, engine_.cancel());
    return {search.run(job.origins, job.destinations, job.settings), search.metrics().adjacency_queries};
  }

  void StoreJobMatrixRows(const RuntimeODJob& job, const JobResult& result) {
    std::vector<uint32_t> reached;
    CostLists costs(result.matrices.size());
    for (size_t row = 0; row < job.origins.size(); ++row) {
      reached = result.matrices.front().get_row(row).columns;
      for (uint32_t& destination : reached) destination = columns_[destination];
      for (size_t attribute = 0; attribute < costs.size(); ++attribute) {
        costs[attribute] = result.matrices[attribute].get_row(row).values;
      }
      const uint32_t origin = job_.origins.IndexOf(job_.origins.records[job.first_origin + row]);
      job_.matrix->SetOriginCosts(origin, reached, costs, /*overlap=*/true);
    }
    job_.session.metrics().adjacency_queries += result.adjacency_queries;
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
};

}  // namespace

void RunRuntimeODJobs(MatrixJob& job, Solve_base& engine, std::span<const SearchStage> stages, int32_t thread_count) {
  const Stopwatch::Lap lap(job.session.metrics().search);
  JobRunner runner(job, engine);
  for (const SearchStage& stage : stages) runner.AddJobs(stage);
  runner.Run(thread_count);
}

}  // namespace kovu::od
