// The classic search on New York: its speed, and what the hierarchy gains and loses against the exact search.

#include <fmt/core.h>

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "tests/support/streets/real_streets.h"
#include "travexor/search/hybrid_rows.h"
#include "travexor/search/multi_astar_search.h"

namespace kovu::bench {
namespace {

// Solves the same 40 places in New York with an exact search and with searches over the road
// hierarchy, then compares the cost matrices pair by pair. The exact matrix comes first, is held
// against known costs, and then serves as the yardstick for the forward variants. Both searches
// live as long as the bench, each on a network view of its own, so barriers set for one check have
// to be cleared before the next. Cost errors add up in one counter that decides the exit status,
// while speeds and percentages are reported without entering it.
constexpr size_t kPlaces = 40;
// The known costs are compared for the first 10 rows of the matrix, 10 x 40 = 400 pairs. It must
// not exceed kPlaces, as it bounds indexes into both the places and the matrix.
constexpr size_t kKnownOrigins = 10;
constexpr double kTolerance = 1e-9;

class ClassicSearchBench {
 public:
  /// Returns the number of faults.
  int Run() {
    SearchEverything();
    SearchNearby();
    const Matrix exact = Solve(exact_, {});
    CheckKnownCosts(exact);
    Compare("hierarchy", exact, {});
    Compare("hierarchy up to level 4", exact, {.TopHierarchyLevel = 4});
    Compare("hierarchy with paths", exact, {.KeepPairPaths = true});
    // Reverse travel costs differ wherever streets are one-way, so this variant needs an exact
    // matrix of its own. Compare also reads the exact search's statistics as they stand, which
    // makes this solve the one it divides by.
    Compare("hierarchy, reverse", Solve(exact_, {.TravelFromOrigins = false}), {.TravelFromOrigins = false});
    CheckInvariance(Compare("hierarchy, input-invariant", exact, {.InputInvariantSearch = true}));
    CheckDetours();
    return faults_;
  }

 private:
  using Matrix = std::vector<double>;

  // Both kinds of star carry the one-way restriction, so the hierarchy is the only thing that can
  // make their costs differ.
  Ref<ForwardStar> NewStar(bool hierarchical) const {
    const Ref<ForwardStar> star = network_->CreateForwardStar();
    star->AddRestriction(network_->schema().Attribute(L"Oneway").id);
    if (hierarchical) star->SetHierarchyAttribute(network_->schema().HierarchyAttribute()->id);
    return star;
  }

  // LocationID equals the position in places_, and Solve relies on that when it turns a location
  // back into a result row.
  std::vector<SearchLocation> Locate() const {
    std::vector<SearchLocation> locations;
    for (uint32_t i = 0; i < kPlaces; ++i) {
      const Edge edge = network_->EdgeAt(1, places_[i].street_oid, places_[i].position);
      locations.push_back({.LocationID = i, .EID = edge.Id(), .PercentAlong = edge.FractionAt(places_[i].position)});
    }
    return locations;
  }

  void Expect(std::string_view what, int faults) {
    Report(what, faults, "pairs", 0);
    faults_ += faults;
  }

  /// Between all places, unless the request names some.
  Matrix Solve(MultiAStarSearch& search, SearchRequest request) const {
    // A request without origins has its destinations replaced as well, so one that names its own
    // places has to name both sides.
    if (request.origins.empty()) request.origins = request.destinations = locations_;
    HybridRows rows;
    rows.Setup({L"Minutes"}, -1);
    RowIndex index;
    // Rows are registered for all 40 places even when the request holds a single pair, because a
    // location keeps its number from the whole list: a leg from place 17 still looks up row 17.
    for (int32_t i = 0; i < std::ssize(locations_); ++i) {
      rows.AddOriginIndex({1, i});
      index[i] = rows.AddDestinationIndex({1, i});
    }
    // The request is a copy, so these pointers to locals end with the call and never reach the
    // caller's request.
    request.ResultRows = &rows;
    request.OriginRowIndex = request.DestinationRowIndex = &index;
    search.Solve(request);
    Matrix costs;
    for (const SearchLocation& from : request.origins) {
      for (const SearchLocation& to : request.destinations) {
        // Costs lie row by row: with 40 destinations, origin 2 to destination 5 is entry 2 * 40 +
        // 5 = 85. A pair without a route becomes kNoCost, so the matrix has no gaps.
        costs.push_back(rows.GetCost(from.LocationID, to.LocationID, 0).value_or(kNoCost));
      }
    }
    return costs;
  }

  void SearchEverything() {
    constexpr int kRuns = 5;
    // A search goes on to the last edge for a destination that one can only leave.
    const Ref<ForwardStar> star = NewStar(false);
    const Junction cut_off = star->JunctionById(1);
    // Closes each way into the junction, on a star made for this test alone, so that the barriers
    // do not touch the exact star.
    for (int32_t i = 0; i < cut_off.EdgeCount(); ++i) star->Block(cut_off.EdgeLeaving(i).Opposite());
    const SearchLocation nowhere{.ElementType = ElementType::kJunction, .EID = cut_off.Id()};
    MultiAStarSearch search(*star, settings_, {});
    const double seconds = Seconds([&] {
      for (int i = 0; i < kRuns; ++i) search.Solve({{&locations_[i], 1}, {&nowhere, 1}});
    });
    ReportSweeps(
        fmt::format("exact search of all New York ({} edges)", search.statistics().OriginStats.ScannedEdgeCount),
        seconds / kRuns, 10);
  }

  void SearchNearby() {
    const double seconds = Seconds([&] {
      for (const SearchLocation& place : locations_) {
        // The target is the junction at the end of the place's own edge, so the time shows what a
        // solve costs when there is hardly any distance to cover.
        const SearchLocation corner{.ElementType = ElementType::kJunction,
                                    .EID = network_->EdgeById(place.EID).ToJunction().Id()};
        exact_.Solve({.origins = {&place, 1}, .destinations = {&corner, 1}, .KeepPairPaths = true});
      }
    });
    ReportSweeps("exact search to the next corner", seconds / kPlaces, 0.05);
  }

  void CheckKnownCosts(const Matrix& exact) {
    const test::KnownCosts known("new-york");
    int wrong = 0;
    for (size_t i = 0; i < kKnownOrigins * kPlaces; ++i) {
      const auto cost = known.Between(L"Driving Time", places_[i / kPlaces].name, places_[i % kPlaces].name);
      // A pair that is missing from the known costs must have no route in the exact search either;
      // a cost there counts as wrong.
      wrong += cost ? std::abs(exact[i] - *cost) > test::KnownCosts::Tolerance(*cost) : exact[i] != kNoCost;
    }
    Expect("exact costs that differ from the known ones", wrong);
  }

  Matrix Compare(std::string_view what, const Matrix& exact, const SearchRequest& request) {
    const Matrix costs = Solve(hierarchical_, request);
    int below = 0;
    int reached = 0;
    int missed = 0;
    double excess = 0;
    for (size_t i = 0; i < costs.size(); ++i) {
      // A hierarchy may lead to a dearer route but never to a cheaper one than the exact search,
      // so anything below is an error. A cost where the exact search finds no route counts here
      // too.
      below += costs[i] < exact[i] - kTolerance;
      // Without an exact route there is nothing to miss, and a cost of 0, as from a place to
      // itself, cannot be divided by.
      if (exact[i] == kNoCost || exact[i] == 0) continue;
      ++(costs[i] == kNoCost ? missed : reached);
      // A route of 12 against an exact 10 adds 0.2, which is 20% in the mean.
      if (costs[i] < kNoCost) excess += costs[i] / exact[i] - 1;
    }
    const SearchStatistics& statistics = hierarchical_.statistics();
    const double scanned = statistics.OriginStats.ScannedEdgeCount + statistics.DestStats.ScannedEdgeCount;
    Expect(fmt::format("{}: below exact", what), below);
    Report(fmt::format("{}: mean excess", what), 100 * excess / reached, "%", 10);
    Report(fmt::format("{}: pairs missed", what), 100.0 * missed / (reached + missed), "%", 10);
    Report(fmt::format("{}: edges scanned, of exact", what),
           100 * scanned / exact_.statistics().OriginStats.ScannedEdgeCount, "%", 33);
    return costs;
  }

  void CheckInvariance(const Matrix& together) {
    int changed = 0;
    // 13 shares no factor with 40, so the sample moves through the columns: entries 0, 13, 26 and
    // 39 are in row 0, and 52 is row 1, column 12.
    for (size_t i = 0; i < together.size(); i += 13) {
      const SearchRequest alone{.origins = {&locations_[i / kPlaces], 1},
                                .destinations = {&locations_[i % kPlaces], 1},
                                .InputInvariantSearch = true};
      // Compared without a tolerance: the other inputs must not change even the last digit.
      changed += Solve(hierarchical_, alone).front() != together[i];
    }
    Expect("input-invariant costs that change with the other inputs", changed);
  }

  /// Blocks a top-level road in the middle of each of some routes.
  void CheckDetours() {
    int blocked = 0;
    int lost = 0;
    for (size_t i = 0; i + 1 < kPlaces; ++i) {
      const SearchRequest leg{
          .origins = {&locations_[i], 1}, .destinations = {&locations_[i + 1], 1}, .KeepPairPaths = true};
      hierarchical_.Solve(leg);
      std::vector<PathElement> path = hierarchical_.PairPath(0, 0);
      // Keeps the steps on the top level only; a route without any is skipped and not counted as
      // blocked.
      std::erase_if(path, [&](const PathElement& step) {
        return upper_star_->Value(step.edge, upper_star_->hierarchy_attribute()) > 1;
      });
      if (path.empty()) continue;
      const Edge road = path[path.size() / 2].edge;
      // Both stars get the same barrier, since the two costs can be compared only on the same
      // network. They are cleared before the next leg, which would otherwise meet the barriers of
      // earlier ones.
      for (ForwardStar* star : {exact_star_.get(), upper_star_.get()}) star->Block(road, 0.5, 0.5);
      const double best = Solve(exact_, leg).front();
      const double found = Solve(hierarchical_, leg).front();
      ++blocked;
      // A detour dearer than the best still counts as found; only one that is too cheap, or absent
      // although the exact search has one, is lost.
      lost += found < best - kTolerance || (found == kNoCost && best != kNoCost);
      for (ForwardStar* star : {exact_star_.get(), upper_star_.get()}) star->ClearBarriers();
    }
    Expect(fmt::format("detours not found, of {} round a barrier on a top-level road", blocked), lost);
  }

  // The members are initialized in this order and each builds on those above it: places on the
  // network, locations on both, searches on their stars. Reordering them would read members not
  // yet made.
  const Ref<NetworkDataset> network_ =
      test::RealStreets::CreateNetwork(NewYorkCopy("classic_search"), NewYorkTemplate());
  const std::vector<test::RealPlace> places_ = test::RealStreets::LocatePlaces(*network_);
  const std::vector<SearchLocation> locations_ = Locate();
  const MultiAStarSettings settings_{.AttributeIDs = {network_->schema().Attribute(L"Minutes").id},
                                     .HierMaxAttrValHint = HierarchyHintOf(network_->schema().hierarchy_level_maxima)};
  const Ref<ForwardStar> exact_star_ = NewStar(false);
  const Ref<ForwardStar> upper_star_ = NewStar(true);
  MultiAStarSearch exact_{*exact_star_, settings_, {}};
  MultiAStarSearch hierarchical_{*upper_star_, settings_, {}};
  int faults_ = 0;
};

}  // namespace
}  // namespace kovu::bench

int main() { return kovu::bench::ClassicSearchBench().Run() == 0 ? 0 : 1; }
