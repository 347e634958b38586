/*
 * Solves the origins group by group and delivers one row for each origin. A group at one place is
 * searched once and its members differ by added cost; a group spread over an edge is searched once
 * for each side in use, and its members' rows are derived from those. Search fills searched_rows_,
 * row_ is derived from them for one member, and Deliver trims it and passes it on. Since row_ is
 * reused, a member must be delivered before the next is derived. Delivered rows also feed the
 * bound that limits later searches.
 */
#include "travexor/search/engine/origin_stage.h"

#include <ranges>

#include "travexor/base/messages.h"
#include "travexor/search/engine/nearest_origins.h"
#include "travexor/search/hybrid_rows.h"

namespace kovu::astar {
namespace {

// The mean of the coordinates. An empty range would divide zero by zero and give a centre that
// cannot be compared, so OrderOrigins returns early when there are no destinations.
template <class Locations>
JunctionPoint CentreOf(const Locations& locations) {
  JunctionPoint sum{0, 0};
  for (const SearchLocation& location : locations) sum = {sum.x + location.X, sum.y + location.Y};
  const auto count = static_cast<double>(std::ranges::size(locations));
  return {sum.x / count, sum.y / count};
}

// A location without a row in the index is an internal error and ends the run, rather than leaving
// a silent gap in the results.
uint32_t RowOf(const RowIndex& index, const SearchLocation& location) {
  const uint32_t* row = index.Find(location.LocationID);
  if (!row) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  return *row;
}

// Two searched rows are enough, as a group needs at most one search for each side of its edge.
class OriginStage {
 public:
  OriginStage(SearchRun& run, const DestinationSet& destinations, const FoundOrigins* found_origins, PairTable* pairs)
      : run_(run),
        destinations_(destinations),
        pairs_(pairs),
        search_(run, destinations, found_origins, pairs),
        nearest_(run),
        searched_rows_{{run, pairs}, {run, pairs}},
        row_(run, pairs),
        reached_costs_(run.network.attributes.size()) {}

  void Run() {
    for (const LocationGroup& group : OrderOrigins()) IsMixed(group) ? SolveMixedGroup(group) : SolveOnePlace(group);
  }

 private:
  /// Where destinations want only their nearest origins, the likely ones go first and bound the searches of the rest.
  std::vector<LocationGroup> OrderOrigins() const {
    // Grouped by added cost as well, the members of a group differ by zero in SolveOnePlace, so no
    // cost is shifted after the search in these runs.
    const bool apart = run_.IsTimeDependent || run_.InputInvariantSearch;
    std::vector<LocationGroup> groups =
        GroupLocations(run_.origins, apart ? GroupBy::kPlaceAndAddedCost : GroupBy::kElement);
    // Without a bound to gain from it, the order of the searches does not matter and the groups
    // stay as they came.
    if (!nearest_.DestTargetsBelowOriginCount() || run_.destinations.empty()) return groups;

    const JunctionPoint centre = CentreOf(run_.destinations);
    std::vector<std::pair<double, size_t>> order;
    for (const LocationGroup& group : groups) {
      const auto members = group | std::views::transform([](const SearchLocation* member) { return *member; });
      // The index stands second in the pair and breaks ties, so the order is the same in each run.
      // Distances of 5, 2 and 5 give the groups 1, 0, 2.
      order.emplace_back(run_.network.Distance(CentreOf(members), centre), order.size());
    }
    std::ranges::sort(order);
    std::vector<LocationGroup> ordered;
    for (const auto& [distance, index] : order) ordered.push_back(std::move(groups[index]));
    return ordered;
  }

  /// The first member adds the least.
  void SolveOnePlace(const LocationGroup& group) {
    const SearchLocation& first = *group.front();
    Search(first, first, group, searched_rows_[0], false);
    for (const SearchLocation* member : group) {
      // The search already includes the first member's added cost, so only the difference is
      // added. With added costs of 2 and 5, the rows are shifted by 0 and 3.
      row_.DeriveWithAddedCost(searched_rows_[0], (member->AddedCost - first.AddedCost).value);
      Deliver(*member);
    }
  }

  void SolveMixedGroup(const LocationGroup& group) {
    std::vector<SolutionRow::Side> sides;
    for (const EdgeDirection side : kSides) {
      const SearchLocation* foremost = Representative(group, side, run_.request.TravelFromOrigins);
      if (!foremost) continue;
      // A side that no member allows is skipped, so the row is chosen by the number of sides found
      // so far and not by the side itself.
      SolutionRow& row = searched_rows_[sides.size()];
      sides.push_back({side, OneSideOf(*foremost, side), &row});
      // The start is a copy cut down to one side and without added cost. The real origin goes
      // along with it, because IndexOf works only on elements of the run's own list.
      Search(sides.back().start, *foremost, group, row, true);
    }
    for (const SearchLocation* member : group) {
      ++run_.statistics.OriginStats.DeriveSolnCount;
      row_.DeriveSolution(*member, sides);
      Deliver(*member);
    }
  }

  /// From `start`, which lies at `origin`, as far as any member of the group needs; `spread` where the members lie at
  /// other places than the start.
  void Search(const SearchLocation& start, const SearchLocation& origin, const LocationGroup& group, SolutionRow& row,
              bool spread) {
    // Starting from zero, a group whose members want no destinations keeps a target count of 0,
    // and FullOriginSearch returns before it seeds anything.
    OriginSearch::Limits limits{0, 0, nearest_.DestinationListBound()};
    for (const SearchLocation* member : group) {
      // The search must serve the most demanding member, but need not pass the farthest
      // destination cutoff. Member cutoffs of 10 and 30 with a destination maximum of 20 give 20.
      // Deliver later applies each member's own limits.
      limits.cutoff = std::max(limits.cutoff, std::min(member->Cutoff.value, destinations_.MaxDestinationCutoff()));
      limits.target_count = std::max(limits.target_count, member->TargetCount);
    }
    // Each member of a group spread over its edge takes, for each destination, the side of less ordering cost, which
    // may be the one of more impedance: where the search is steered, the nearest from one side are not its nearest.
    if (spread && run_.network.ExactSearch() && run_.network.IsSteered()) limits.target_count = kAllTargets;
    run_.ShowMessage(run_.request.origin_messages, delivered_);
    search_.FullOriginSearch(start, IndexOf(origin), limits);
    row.DeriveDestinationSolution(start, search_, destinations_);
  }

  void Deliver(const SearchLocation& origin) {
    run_.ShowMessage(run_.request.origin_messages, delivered_++);
    // Trimming comes first, so that the bound, the pair table and the result rows all see the same
    // final row. The bound used here is the one from before this row is added.
    row_.ApplyCutoffAndTargetCount(origin, nearest_.DestinationListBound());
    nearest_.Add(row_);
    // All destinations are set, reached or not, and without a pair table the loop does not run at
    // all.
    for (size_t i = 0; pairs_ && i < run_.destinations.size(); ++i) {
      pairs_->Set(IndexOf(origin), i, row_.CostsOf(i)[kImpedance], row_.PathOf(i));
    }
    if (run_.request.ResultRows) StoreOriginRow(origin);
    run_.StepProgressor();
  }

  // Only reached destinations are stored. reached_ and the cost lists run in parallel: if the
  // second of three destinations is not reached, each holds two entries, for the first and the
  // third.
  void StoreOriginRow(const SearchLocation& origin) {
    const SearchRequest& request = run_.request;
    reached_.clear();
    for (std::vector<double>& list : reached_costs_) list.clear();
    for (size_t i = 0; i < run_.destinations.size(); ++i) {
      if (!row_.IsReached(i)) continue;
      reached_.push_back(RowOf(*request.DestinationRowIndex, run_.destinations[i]));
      // From kImpedance on, the row must hold one value for each network attribute, in the order
      // of the lists.
      const double* values = row_.CostsOf(i) + kImpedance;
      for (std::vector<double>& list : reached_costs_) list.push_back(*values++);
    }
    request.ResultRows->SetOriginCosts(RowOf(*request.OriginRowIndex, origin), reached_, reached_costs_,
                                       RowOverlap::kPossible);
  }

  // Takes the position from the address, so the argument must refer into run_.origins. A copy of
  // an origin would give a meaningless index.
  size_t IndexOf(const SearchLocation& origin) const { return &origin - run_.origins.data(); }

  SearchRun& run_;
  const DestinationSet& destinations_;
  PairTable* pairs_;
  OriginSearch search_;
  NearestOrigins nearest_;
  SolutionRow searched_rows_[2];
  SolutionRow row_;
  size_t delivered_ = 0;
  std::vector<uint32_t> reached_;
  CostLists reached_costs_;
};

}  // namespace

void SearchFromOrigins(SearchRun& run, const DestinationSet& destinations, const FoundOrigins* found_origins,
                       PairTable* pairs) {
  // Declared first, so that the time includes setting up the stage as well as the searches.
  const Stopwatch::Lap timing(run.statistics.timers.SearchFromOrigins);
  run.log.Line("");
  run.log.Stamped("SearchFromOrigins");
  OriginStage(run, destinations, found_origins, pairs).Run();
}

}  // namespace kovu::astar
