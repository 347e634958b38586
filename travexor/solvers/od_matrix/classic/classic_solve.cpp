/*
 * Fills the cost matrix of a job and then writes its lines if they are wanted. If a route index
 * can be opened, IndexMatrixSearch computes all pairs in one search; otherwise PlanPasses cuts the
 * matrix into blocks and ClassicMatrixSearch searches them one after another. Both store their
 * costs in job.matrix, which has to exist before either runs, and leave their statistics in
 * job.search_text. Blocks searched from the destinations need the matrix transposed around the
 * search.
 */
#include "travexor/solvers/od_matrix/classic/classic_solve.h"

#include <algorithm>

#include "travexor/routeindex/od_search.h"
#include "travexor/routeindex/point_to_point_search.h"
#include "travexor/schema/class_names.h"
#include "travexor/search/multi_astar_search.h"
#include "travexor/solvers/framework/solve/classic_setup.h"
#include "travexor/solvers/framework/solve/cost_matrix.h"
#include "travexor/solvers/framework/solve/progress_texts.h"
#include "travexor/solvers/framework/solve/route_index_solve.h"
#include "travexor/solvers/framework/solve/solve_report.h"
#include "travexor/solvers/od_matrix/classic/matrix_reuse.h"
#include "travexor/solvers/od_matrix/messages.h"
#include "travexor/solvers/od_matrix/od_output.h"

namespace kovu::od {
namespace {

/// One run of the search, for a block of the matrix.
struct Pass {
  // Both spans view records held by the job, so those lists must not change while a pass is in
  // use.
  std::span<const LocationRecord> origins;
  std::span<const LocationRecord> destinations;
  /// Whether it starts at the destinations, against the direction of travel.
  bool reverse = false;

  std::span<const LocationRecord> Starts() const { return reverse ? destinations : origins; }
  std::span<const LocationRecord> Goals() const { return reverse ? origins : destinations; }
};

/// A search from a destination cannot stop at the limits of single origins.
bool IsCheaperInReverse(const MatrixJob& job) {
  const int64_t destination_count = std::ssize(job.destinations.records);
  const auto has_no_own_limit = [&](const LocationRecord& origin) {
    // Each origin must use the default cutoff and want at least as many targets as there are
    // destinations. With 10 destinations, a single origin that wants only 3 rules out the reverse
    // search.
    return origin.cutoff == job.settings.Cutoff() && origin.target_count >= destination_count;
  };
  // Reversing pays when there are fewer destinations to start from: 1000 origins and 10
  // destinations need 10 starts, not 1000.
  return job.settings.matrix_type != ODCostMatrixType::kUpdate && !job.UsesTimeOfDay() &&
         job.settings.split_count <= 0 && std::ssize(job.origins.records) > destination_count &&
         std::ranges::all_of(job.origins.records, has_no_own_limit);
}

// Without a split, the first pass pairs known origins with new destinations and the second pairs
// new origins with all destinations, so pairs known on both sides are not searched again. With 4
// known and 1 new origins, and 6 known and 2 new destinations, that is 8 + 8 = 16 of 40 pairs.
std::vector<Pass> PlanPasses(const MatrixJob& job) {
  const std::span<const LocationRecord> destinations = job.destinations.records;
  std::vector<Pass> passes;
  if (job.settings.split_count > 0 && job.settings.matrix_type == ODCostMatrixType::kFull && !job.UsesTimeOfDay()) {
    // The cap keeps both spans within the list. A split of 3 over 10 destinations reverses the
    // first 3 and searches the other 7 forwards; a split of 50 over 8 reverses all 8 and leaves
    // the second pass empty.
    const size_t split = std::min<size_t>(job.settings.split_count, destinations.size());
    passes = {{job.origins.records, destinations.first(split), /*reverse=*/true},
              {job.origins.records, destinations.subspan(split)}};
  } else {
    // A search meets the time of day where it starts, so an arrival is searched from the destinations.
    passes = {{job.origins.Known(), job.destinations.New(), job.ArrivesAtTimeOfDay()},
              {job.origins.New(), destinations, job.ArrivesAtTimeOfDay() || IsCheaperInReverse(job)}};
  }
  // Search takes the largest cutoff among its goals, which needs at least one, so empty passes
  // must go.
  std::erase_if(passes, [](const Pass& pass) { return pass.origins.empty() || pass.destinations.empty(); });
  return passes;
}

// The order matters: IndexMatrixSearch takes the first attribute as the one that decides whether a
// pair is reached.
std::vector<int32_t> AttributeIds(SolveSession& session) {
  std::vector<int32_t> ids;
  for (const NetworkAttribute* attribute : session.attributes().Reported()) ids.push_back(attribute->id);
  return ids;
}

class ClassicMatrixSearch {
 public:
  /// The progressor may be null.
  ClassicMatrixSearch(MatrixJob& job, StepProgressor* progressor)
      : job_(job),
        progressor_(progressor),
        search_(job.session.LoadBarriersForSearch(SearchDirection::kAlongTravel),
                ClassicSearchSettings(job.session, AttributeIds(job.session))),
        request_(ClassicSearchRequest(job.session)) {
    // One start time serves all passes, taken from the first record of the timed side.
    request_.StartTime = TimeOfDay{job.session.UtcTimeOfDay(job.TimedSide().Name(), job.TimedSide().records.front())};
    request_.ResultRows = job.matrix.get();
    request_.progressor = progressor;
  }

  /// Leaves one step of the progressor for writing.
  void Run(std::span<const Pass> passes) {
    // The extra step is used by SolveClassic at its end. One pass with 3 starts and 20 goals makes
    // 4 steps, or 24 with the hierarchy, where goals count too.
    int64_t steps = 1;
    for (const Pass& pass : passes) steps += pass.Starts().size() + (job_.UsesHierarchy() ? pass.Goals().size() : 0);
    if (progressor_) progressor_->Start(steps);
    for (const Pass& pass : passes) {
      // The search fills the row of the location that it starts from.
      if (pass.reverse) job_.matrix->Transpose();
      Search(pass);
      // Turns the matrix back so that origins are its rows again before the next pass or the
      // output uses it.
      if (pass.reverse) job_.matrix->Transpose();
    }
    job_.search_text = search_.WriteMetrics();
  }

 private:
  void Search(const Pass& pass) {
    const Side& from = pass.reverse ? job_.destinations : job_.origins;
    const Side& to = pass.reverse ? job_.origins : job_.destinations;
    std::vector<SearchLocation> starts = ToSearchLocations(pass.Starts());
    const std::vector<SearchLocation> goals = ToSearchLocations(pass.Goals());
    if (pass.reverse) {
      // In a reverse pass the goals are the job's origins. Origins with cutoffs of 10, 25 and 15
      // make every start search to 25, so that none loses a result within its own reach.
      const ImpedanceUnits widest_cutoff = std::ranges::max(goals, {}, &SearchLocation::Cutoff).Cutoff;
      for (SearchLocation& start : starts) start.Cutoff = widest_cutoff;
    }
    std::vector<std::wstring> start_texts;
    std::vector<std::wstring> goal_texts;
    if (progressor_) {
      // Starts are placed within the whole side, so the texts can show progress across passes;
      // goals are counted within this pass alone.
      start_texts = ComputingTexts(kODLinesClass, from.Name(), ProgressRange::Of(pass.Starts(), from.records));
      if (job_.UsesHierarchy()) goal_texts = ProcessingTexts(to.Name(), ProgressRange::Of(pass.Goals(), pass.Goals()));
    }

    // Works on a copy, so values set for this pass do not carry over to the next.
    SearchRequest request = request_;
    // Here the request's origins are the places where the search starts, which are the job's
    // destinations in a reverse pass; TravelFromOrigins then tells that travel runs towards them.
    request.origins = starts;
    request.destinations = goals;
    request.TravelFromOrigins = !pass.reverse;
    // The indexes cover the whole sides even if the pass holds just some of their records.
    request.OriginRowIndex = &from.index;
    request.DestinationRowIndex = &to.index;
    request.origin_messages = start_texts;
    request.destination_messages = goal_texts;
    RunClassicSearch(job_.session, search_, request);
  }

  MatrixJob& job_;
  StepProgressor* progressor_;
  MultiAStarSearch search_;
  SearchRequest request_;
};

/// The whole matrix by one many-to-many search over the route index.
class IndexMatrixSearch {
 public:
  IndexMatrixSearch(MatrixJob& job, const RouteIndexSolve& index) : job_(job), index_(index) {}

  // Needs at least one origin and one destination, because the probe uses the first and last of
  // them; SolveClassic checks this.
  void Run() {
    const std::span<const LocationRecord> origins = job_.origins.records;
    const std::span<const LocationRecord> destinations = job_.destinations.records;
    const std::vector<RouteIndex::IndexLocation> from = index_.MapLocationsToIndexSeeds(origins);
    const std::vector<RouteIndex::IndexLocation> to = index_.MapLocationsToIndexSeeds(destinations);
    const RouteIndex::RouteIndexBarrierView view = index_.View(from, to);
    const std::vector<uint32_t> weights = index_.WeightsOf(AttributeIds(job_.session));
    std::vector<RouteIndex::ODSearchLocation> starts;
    for (size_t o = 0; o < origins.size(); ++o) {
      // Keeps the number wanted between 0 and the number of destinations, so 500 wanted out of 20
      // becomes 20.
      const auto wanted =
          static_cast<uint32_t>(std::clamp<int64_t>(origins[o].target_count, 0, std::ssize(destinations)));
      starts.push_back({ImpedanceUnits{std::min(origins[o].cutoff, RouteIndex::kImpassable)}, wanted, from[o]});
    }
    std::vector<RouteIndex::ODSearchLocation> goals;
    for (const RouteIndex::IndexLocation& location : to) goals.push_back({.positions = location});

    const Stopwatch::Lap lap(job_.session.metrics().search);
    // The destinations' searches are grown beforehand to two thirds of the way between one pair.
    RouteIndex::RouteIndexSearchSpace probe(view, index_.index().id_map());
    const ImpedanceUnits reach = probe.Query(from.front(), to.back(), weights.front());
    // A probe cost of 90 gives a radius of 60. If the probed pair is not connected there is no
    // distance to go by, and the radius is zero.
    const ImpedanceUnits radius = reach.value < RouteIndex::kImpassable ? reach * 2.0 / 3.0 : ImpedanceUnits{};
    job_.session.ThrowIfCancelled();
    // One matrix for each attribute, in the order of the weights, with origins as rows.
    RouteIndex::CostMatrixSet matrices(weights.size(), RouteIndex::CostMatrix(origins.size(), destinations.size()));
    RouteIndex::RouteIndexODSearch search(view, index_.index().id_map());
    search.Run(starts, goals, weights, matrices, radius);
    // Counts the probe and the main search.
    job_.session.metrics().index_searches += 2;
    job_.session.ThrowIfCancelled();

    CostLists costs;
    for (const RouteIndex::CostMatrix& matrix : matrices) costs.push_back(matrix.cells);
    for (size_t pair = 0; pair < costs[0].size(); ++pair) {
      // The first attribute decides for all: if its cost is impassable, the pair is marked as not
      // reached in every list, so no pair keeps a partial set of costs.
      if (costs[0][pair] < RouteIndex::kImpassable) continue;
      for (std::vector<double>& attribute : costs) attribute[pair] = kNotReached;
    }
    StoreMatrixRowCosts(*job_.matrix, {origins, job_.origins.index}, {destinations, job_.destinations.index}, costs);
    job_.search_text = Format(L"Route index: {} entries settled, {} costs changed by barriers",
                              search.SettledCount() + probe.SettledCount(), index_.RecomputedCount());
  }

 private:
  MatrixJob& job_;
  const RouteIndexSolve& index_;
};

}  // namespace

void SolveClassic(MatrixJob& job, RZODCostMatrixResult* previous) {
  const std::unique_ptr<RouteIndexSolve> index =
      RouteIndexSolve::Open(job.session, {.allowed = job.settings.allows_route_index});
  // Comes before both kinds of search, since they write into the matrix, and runs even if there
  // turns out to be nothing to search.
  TakeOrCreateMatrix(job, previous);
  const DetachedProgressor progressor(job.session.cancel());
  if (index) {
    if (!job.origins.records.empty() && !job.destinations.records.empty()) IndexMatrixSearch(job, *index).Run();
  } else {
    const std::vector<Pass> passes = PlanPasses(job);
    // ClassicMatrixSearch reads the first record of the timed side when it is built, so it must
    // not be created without a pass.
    if (passes.empty()) return;
    ClassicMatrixSearch(job, progressor.get()).Run(passes);
  }
  if (job.settings.populate_lines) {
    // Without a line shape the rows are still written; only the drawing and its progress message
    // are left out.
    const bool draws_lines = job.settings.output_lines != OutputLineType::kNone;
    if (draws_lines) progressor->SetMessage(Message::WritingODLines(kODLinesClass));
    RZODCostMatrixOutput output(job, {.draw_lines = draws_lines});
    output.WriteRows(job.origins.records.size());
    output.Finish();
    output.ReportEmptyShapes();
  }
  progressor->Step();
}

}  // namespace kovu::od
