// Legs over the route index.

#include <algorithm>

#include "travexor/routeindex/od_search.h"
#include "travexor/routeindex/point_to_point_search.h"
#include "travexor/solvers/framework/solve/route_index_solve.h"
#include "travexor/solvers/route/search/leg_search.h"

namespace kovu::route {

namespace {

/// Asks the route index each leg, and falls back on the classic search for a leg whose path the index cannot
/// unpack.
class IndexLegSearch final : public LegSearch {
 public:
  // The fallback is made at once, even if no leg will need it. It comes from the function that
  // skips the index, as MakeClassicLegSearch would try to open the index again. `cutoff_` reads
  // `session_`, so `session_` has to stay declared before it.
  IndexLegSearch(const RouteJob& job, std::unique_ptr<RouteIndexSolve> index)
      : session_(job.session()),
        index_(std::move(index)),
        cutoff_(session_.tuning().GetRouteCutoff()),
        fallback_(MakeClassicSearchWithoutIndex(job)) {}

  std::optional<Leg> FindLeg(const Stop& from, const Stop& to, std::optional<TimeOfDay> departure) override {
    const RouteIndex::IndexLocation origin = index_->MapLocationToIndexSeeds(from);
    const RouteIndex::IndexLocation destination = index_->MapLocationToIndexSeeds(to);
    // The view takes spans, so both ends are put side by side: the first element is the origin,
    // the second the destination.
    const RouteIndex::IndexLocation ends[] = {origin, destination};
    const RouteIndex::RouteIndexBarrierView view = index_->View({ends, 1}, {ends + 1, 1});
    RouteIndex::RouteIndexSearchSpace search(view, index_->index().id_map());
    std::vector<uint32_t> path;
    ImpedanceUnits cost;
    try {
      const Stopwatch::Lap lap(session_.metrics().search);
      // The index is asked without the departure, which only the fallback gets to see.
      cost = search.Query(origin, destination, index_->ImpedanceWeight(), &path);
    } catch (const RouteIndex::IndexError& error) {
      session_.Warn(solver_error::kRouteIndexNotUsed,
                    Format(L"The route index could not answer a route, which is searched without it: {}",
                           FromUtf8(error.what())));
      return fallback_->FindLeg(from, to, departure);
    }
    // Reached only when the index has answered, so a leg passed to the fallback is not counted
    // here.
    session_.metrics().index_searches += 1;
    session_.ThrowIfCancelled();
    // The impassable value stands for no way at all and is tested apart from the cutoff. A cost
    // equal to the cutoff is kept: with a cutoff of 60, a leg of 60 stays and one of 60.5 is
    // dropped.
    if (cost.value >= RouteIndex::kImpassable || cost.value > cutoff_) return {};
    return Leg{.steps = index_->ExpandIndexPath(path, from, to), .cost = cost};
  }

  std::vector<ImpedanceUnits> SearchLegCosts(std::span<const LocationRecord> origins,
                                             std::span<const LocationRecord> destinations) override {
    const std::vector<RouteIndex::IndexLocation> from = index_->MapLocationsToIndexSeeds(origins);
    const std::vector<RouteIndex::IndexLocation> to = index_->MapLocationsToIndexSeeds(destinations);
    const RouteIndex::RouteIndexBarrierView view = index_->View(from, to);
    std::vector<RouteIndex::ODSearchLocation> starts;
    // Each origin is given the full number of destinations as its target count, since the caller
    // needs a cost for each pair.
    for (const RouteIndex::IndexLocation& location : from)
      starts.push_back({.targetCount = static_cast<uint32_t>(to.size()), .positions = location});
    std::vector<RouteIndex::ODSearchLocation> goals;
    for (const RouteIndex::IndexLocation& location : to) goals.push_back({.positions = location});
    // One matrix, to match the single weight that is searched below.
    RouteIndex::CostMatrixSet matrices(1, RouteIndex::CostMatrix(from.size(), to.size()));
    {
      // The inner block ends the lap before the costs are copied, so that only the search is
      // timed.
      const Stopwatch::Lap lap(session_.metrics().search);
      const uint32_t weights[] = {index_->ImpedanceWeight()};
      RouteIndex::RouteIndexODSearch(view, index_->index().id_map())
          .Run(starts, goals, weights, matrices, ImpedanceUnits{});
    }
    session_.metrics().index_searches += 1;
    session_.ThrowIfCancelled();
    std::vector<ImpedanceUnits> costs;
    // Impassable cells become kNoPath, the mark that callers of LegCosts know. The cutoff is not
    // applied, so a pair may have a cost here and yet get no leg from FindLeg.
    for (const double cost : matrices[0].cells)
      costs.push_back(cost >= RouteIndex::kImpassable ? kNoPath : ImpedanceUnits{cost});
    return costs;
  }

 private:
  SolveSession& session_;
  std::unique_ptr<RouteIndexSolve> index_;
  double cutoff_;
  std::unique_ptr<LegSearch> fallback_;
};

}  // namespace

std::unique_ptr<LegSearch> MakeClassicLegSearch(const RouteJob& job) {
  // No index means that none serves this solve, and the classic search then does all the work.
  std::unique_ptr<RouteIndexSolve> index = RouteIndexSolve::Open(
      job.session(), {.allowed = job.settings().allows_route_index, .time_windows = job.settings().use_time_windows});
  if (!index) return MakeClassicSearchWithoutIndex(job);
  return std::make_unique<IndexLegSearch>(job, std::move(index));
}

}  // namespace kovu::route
