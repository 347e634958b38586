/*
 * Runs a many-to-many search in stages behind a hidden state object. Solve checks the request,
 * clears what the last run left and lets RunStages search from the barriers, then from the
 * destinations unless the search is exact, then from the origins. The statistics and the pair
 * table stay in the state for the getters, so PairCost and PairPath need a Solve that asked for
 * pair paths.
 */
#include "travexor/search/multi_astar_search.h"

#include <optional>

#include "travexor/base/messages.h"
#include "travexor/search/engine/barrier_search.h"
#include "travexor/search/engine/destination_stage.h"
#include "travexor/search/engine/forward_star_state.h"
#include "travexor/search/engine/metrics.h"
#include "travexor/search/engine/origin_stage.h"

namespace kovu {

struct MultiAStarSearch::State {
  State(ForwardStar& star, MultiAStarSettings given_settings, MultiAStarEnvironment given_environment)
      : settings(std::move(given_settings)),
        environment(std::move(given_environment)),
        network(star, settings),
        log(network, settings, environment) {}

  void RunStages(const SearchRequest& request) {
    const Stopwatch::Lap timing(statistics.timers.Solve);
    // Declared before the run so that it is destroyed after it, on an exception too.
    const astar::ForwardStarState restore(*network.star);
    astar::SearchRun run(network, settings, environment, request, statistics, log);
    if (request.KeepPairPaths) pairs.emplace(run);

    astar::BarrierSearch(run);
    astar::DestinationSet destinations(run);
    // Lives to the end of the method because the origin stage takes its found origins; an exact
    // search passes null instead.
    std::optional<astar::DestinationStage> destination_stage;
    if (!network.ExactSearch()) destination_stage.emplace(run, destinations).SearchFromDestinations();
    astar::SearchFromOrigins(run, destinations, destination_stage ? destination_stage->found_origins() : nullptr,
                             pairs ? &*pairs : nullptr);
  }

  const astar::PairTable& KeptPairs() const {
    if (!pairs) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
    return *pairs;
  }

  // The order of the members matters: the network is built from the settings, and the log from the
  // three before it.
  const MultiAStarSettings settings;
  const MultiAStarEnvironment environment;
  const astar::SearchNetwork network;
  astar::SearchLog log;
  SearchStatistics statistics;
  std::optional<astar::PairTable> pairs;
};

MultiAStarSearch::MultiAStarSearch(ForwardStar& star, MultiAStarSettings settings, MultiAStarEnvironment environment)
    : state_(std::make_unique<State>(star, std::move(settings), std::move(environment))) {}

// Stands here because unique_ptr needs the complete State to delete it.
MultiAStarSearch::~MultiAStarSearch() = default;

void MultiAStarSearch::Solve(const SearchRequest& request) {
  // The three must be given together or not at all; a refused request leaves the last results in
  // place.
  if (!request.ResultRows != !request.OriginRowIndex || !request.ResultRows != !request.DestinationRowIndex) {
    throw HrException(E_INVALIDARG, Message::InvalidArgument);
  }
  state_->statistics = {};
  state_->pairs.reset();
  try {
    const astar::SearchLog::SolveScope logging(state_->log);
    state_->RunStages(request);
  } catch (const std::bad_alloc&) {
    throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
  }
  state_->log.WriteSolveStatistics(state_->statistics);
}

ImpedanceUnits MultiAStarSearch::PairCost(size_t origin, size_t destination) const {
  return ImpedanceUnits{state_->KeptPairs().CostOf(origin, destination)};
}

std::vector<PathElement> MultiAStarSearch::PairPath(size_t origin, size_t destination) const {
  return state_->KeptPairs().PathOf(origin, destination);
}

const SearchStatistics& MultiAStarSearch::statistics() const { return state_->statistics; }

std::wstring MultiAStarSearch::WriteMetrics() const {
  return astar::MetricsText(state_->statistics, state_->network.CanSkipImplicitTurns);
}

std::optional<UnwrittenLog> MultiAStarSearch::TakeUnwrittenLog() {
  // The first call uses up the answer, even when there was nothing to tell.
  if (taken_unwritten_log_) return std::nullopt;
  taken_unwritten_log_ = true;
  return state_->log.unwritten();
}

}  // namespace kovu
