// The classic search on random towns, against the plain Dijkstra and against itself.

#include <array>
#include <functional>
#include <random>

#include "tests/support/streets/random_streets.h"
#include "tests/travexor/search/town_search.h"
#include "travexor/search/hybrid_rows.h"

namespace kovu::test {
namespace {

// An absolute tolerance for costs summed along different routes through the code, whose rounding
// may differ in the last digits.
constexpr double kTolerance = 1e-6;

using Matrix = std::vector<std::vector<double>>;

/// A town, rules, and clustered origins and destinations.
class Problem {
 public:
  /// `adapt` may change the map before its network is built.
  Problem(int seed, const RandomMapOptions& options, size_t count,
          const std::function<void(StreetMap&, std::mt19937&)>& adapt = {})
      : random(seed), town(MapOf(random, options, adapt)), rules(RandomRules(random, town.map())) {
    // An avoided toll can make the lightest way to a junction the later one, so that no one label there is the best.
    if (rules.time && rules.toll_usage > 0) rules.toll_usage.reset();
    // Every draw comes from the one generator, so a seed stands for one exact problem. Adding,
    // removing or moving a draw changes all that follow for every seed.
    rules.backward = Chance(0.5);
    while (places.size() < 2 * count)
      places.push_back(places.empty() || Chance(0.5) ? RandomPlace(random, town.map()) : Neighbour());
    // Neighbours are appended after the places they copy. Shuffling spreads them over both halves,
    // so that an origin and a destination can share a street or even a place.
    std::ranges::shuffle(places, random);
    // The first half of places become origins and the second destinations. PlainCost relies on
    // this split to find the place behind an index.
    origins = LocationsOf(town, {places.begin(), places.begin() + count});
    destinations = LocationsOf(town, {places.begin() + count, places.end()});
  }

  bool Chance(double odds) { return std::bernoulli_distribution(odds)(random); }
  double Real(double high) { return std::uniform_real_distribution<double>(0, high)(random); }
  // An unset toll_usage compares less than any number, so this is false without a toll rule.
  bool IsSteered() const { return rules.toll_usage > 0; }

  // About three in ten locations get an added cost of up to one street's worth. The others are set
  // to 0, which overwrites an earlier value.
  void AddCosts(std::vector<SearchLocation>& locations) {
    for (SearchLocation& location : locations) location.AddedCost = ImpedanceUnits{Chance(0.3) ? Real(Unit()) : 0};
  }

  /// Roughly what one street costs.
  double Unit() const { return rules.impedance == MapCost::kMeters ? 100 : 2; }

  // The request only views the origins and destinations. The problem must outlive it, and later
  // changes to cutoffs, target counts or added costs show through without a new request.
  SearchRequest Request() const {
    return {.origins = origins,
            .destinations = destinations,
            .TravelFromOrigins = !rules.backward,
            .StartTime = TimeOfDay{rules.time.value_or(0)}};
  }

  // The reference answer for one pair, computed on the map itself without the network or the
  // search under test.
  double PlainCost(size_t origin, size_t destination) const {
    const MapPlace& from = places[origin];
    const MapPlace& to = places[origins.size() + destination];
    MapRules shifted = rules;
    // The origin's added cost passes before travel begins, so it moves the clock: 1440 minutes
    // make a day, and 7.2 minutes shift it by 0.005. Backward travel is timed by its arrival at
    // the origin, so the shift goes to earlier times. The destination's added cost shifts nothing.
    if (rules.time) *shifted.time += (rules.backward ? -1 : 1) * origins[origin].AddedCost.value / 1440;
    const auto answer =
        rules.backward ? PlainDijkstra(town.map(), shifted, to, from) : PlainDijkstra(town.map(), shifted, from, to);
    // The plain search knows nothing of added costs, so both are put on top of its answer. A pair
    // without a path stays kNoCost whatever its added costs.
    return answer ? answer->cost + origins[origin].AddedCost.value + destinations[destination].AddedCost.value
                  : kNoCost;
  }

  // The declaration order matters: members are initialized in this order, town draws from random,
  // and rules needs both.
  std::mt19937 random;
  TestNetwork town;
  MapRules rules;
  std::vector<MapPlace> places;
  std::vector<SearchLocation> origins;
  std::vector<SearchLocation> destinations;

 private:
  // Static because it runs while town is still being initialized, so it must not touch the
  // members. The map is complete once adapt has returned.
  static StreetMap MapOf(std::mt19937& random, const RandomMapOptions& options,
                         const std::function<void(StreetMap&, std::mt19937&)>& adapt) {
    StreetMap map = RandomStreetMap(random, options);
    if (adapt) adapt(map, random);
    return map;
  }

  // Gives a place on the same street as a known one, or the known place itself. Searches then meet
  // pairs within one street and pairs at distance zero.
  MapPlace Neighbour() {
    // There must be at least one place already, or the remainder is taken by zero. The constructor
    // tests for an empty list before calling.
    const MapPlace& known = places[random() % places.size()];
    MapPlace place = RandomPlace(random, town.map());
    // A junction has no street to share, so if either place is one the known place is repeated.
    // Otherwise that happens one time in five.
    if (known.node >= 0 || place.node >= 0 || Chance(0.2)) return known;
    place.street = known.street;
    return place;
  }
};

/// Solves into a cost matrix and answers the impedances. Where paths are kept, each must add up to both its costs.
Matrix Solve(MultiAStarSearch& search, const TownSearch& setup, SearchRequest request) {
  // The request is a copy, so the pointers to the local rows and indexes set below do not reach
  // the caller's.
  HybridRows rows;
  rows.Setup({L"Impedance", L"Meters"}, -1);
  // These map a LocationID to its row in the matrix. Rows are numbered in the order of the
  // request, so a request for a single location uses row 0 whatever its ID.
  RowIndex origin_rows;
  RowIndex destination_rows;
  for (const SearchLocation& each : request.origins)
    origin_rows[each.LocationID] = rows.AddOriginIndex({1, int32_t(each.LocationID)});
  for (const SearchLocation& each : request.destinations) {
    destination_rows[each.LocationID] = rows.AddDestinationIndex({1, int32_t(each.LocationID)});
  }
  request.ResultRows = &rows;
  request.OriginRowIndex = &origin_rows;
  request.DestinationRowIndex = &destination_rows;
  search.Solve(request);

  Matrix costs(request.origins.size());
  for (uint32_t o = 0; o < request.origins.size(); ++o) {
    for (uint32_t d = 0; d < request.destinations.size(); ++d) {
      // A pair missing from the matrix becomes kNoCost, so unreached pairs can be sorted and
      // compared like the rest.
      const double cost = costs[o].emplace_back(rows.GetCost(o, d, 0).value_or(kNoCost));
      if (!request.KeepPairPaths) continue;
      const std::vector<PathElement> path = search.PairPath(o, d);
      // Compared without tolerance: the cost of the pair and the cost in the matrix must be the
      // same number, not two sums of the same path.
      EXPECT_EQ(search.PairCost(o, d).value, cost);
      EXPECT_EQ(path.empty(), cost == kNoCost);
      if (path.empty()) continue;
      // A path runs in the direction of travel, so it starts at the destination when travel is not
      // from the origins.
      const bool from_junction =
          (request.TravelFromOrigins ? request.origins[o] : request.destinations[d]).IsJunction();
      const auto walk = [&](int attribute) {
        return WalkPath(*setup.star, path, from_junction, setup.settings.AttributeIDs[attribute]);
      };
      // Metres hold no added cost, so the walk must match them as it is, with or without a start
      // time.
      EXPECT_NEAR(walk(1), *rows.GetCost(o, d, 1), kTolerance) << o << " to " << d;
      // With a start time the check of the impedance below is passed over, and only the metres are
      // compared.
      if (request.StartTime.days > 0) continue;
      EXPECT_NEAR(walk(0) + request.origins[o].AddedCost.value + request.destinations[d].AddedCost.value, cost,
                  kTolerance)
          << o << " to " << d;
    }
  }
  return costs;
}

// Uses a new search for each call, so that nothing kept from an earlier solve can affect the
// result.
Matrix Solve(const TownSearch& setup, const SearchRequest& request) {
  MultiAStarSearch search(*setup.star, setup.settings, {});
  return Solve(search, setup, request);
}

// The shape of expected decides what is compared. A failed ASSERT leaves only this function, which
// is why the loops over seeds also test HasFailure.
void ExpectEqual(const Matrix& actual, const Matrix& expected) {
  for (size_t o = 0; o < expected.size(); ++o) {
    for (size_t d = 0; d < expected[o].size(); ++d)
      ASSERT_NEAR(actual[o][d], expected[o][d], kTolerance) << o << " to " << d;
  }
}

/// The least `count` costs.
std::vector<double> Nearest(std::vector<double> costs, size_t count) {
  // Sorting puts kNoCost last, so a row with too few reached targets is filled up with it: the
  // nearest 2 of {5, 2, 9} are {2, 5}. Comparing costs and not destinations lets a tie be settled
  // either way. A count beyond the row takes all of it.
  std::ranges::sort(costs);
  costs.resize(std::min(count, costs.size()));
  return costs;
}

// Needs at least one row, since the width is read from the first.
Matrix Transposed(const Matrix& matrix) {
  Matrix result(matrix.front().size());
  for (const std::vector<double>& row : matrix) {
    for (size_t i = 0; i < row.size(); ++i) result[i].push_back(row[i]);
  }
  return result;
}

TEST(ExactSearch, AgreesWithThePlainDijkstra) {
  int64_t evictions = 0;
  for (int seed = 0; seed < 120 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    // Turn delays come with even seeds and traffic with every third, so six seeds in a row cover
    // all four combinations.
    Problem problem(seed, {.turn_delays = seed % 2 == 0, .traffic = seed % 3 == 0}, 8);
    problem.AddCosts(problem.origins);
    problem.AddCosts(problem.destinations);
    Matrix expected(problem.origins.size());
    for (size_t o = 0; o < problem.origins.size(); ++o) {
      for (size_t d = 0; d < problem.destinations.size(); ++d) expected[o].push_back(problem.PlainCost(o, d));
    }
    const TownSearch setup(problem.town, problem.rules);
    // One search serves all four modes, so state left over from one solve would show in the next.
    // Every fifth seed allows the adjacency cache no megabytes, to force evictions, and the count
    // at the end proves that they took place.
    MultiAStarSearch search(*setup.star, setup.settings, {.MaxAdjacenciesCacheSizeInMB = seed % 5 == 0 ? 0 : 16});
    // The mode is two flags: bit 0 keeps the paths and bit 1 makes the search input invariant, so
    // mode 3 does both. The expected costs are the same for all.
    for (int mode = 0; mode < 4; ++mode) {
      SearchRequest request = problem.Request();
      request.KeepPairPaths = mode & 1;
      request.InputInvariantSearch = mode & 2;
      ExpectEqual(Solve(search, setup, request), expected);
      evictions += search.statistics().OriginStats.FStarStats.EjectCacheCount;
    }
  }
  EXPECT_GT(evictions, 0);
}

// These towns are large enough for a search to stop early.
constexpr RandomMapOptions kCity{.columns = 26, .rows = 26, .turn_delays = true};

TEST(ExactSearch, ReverseIsForwardTransposed) {
  for (int seed = 0; seed < 10 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    Problem problem(seed, kCity, 12);
    const TownSearch setup(problem.town, problem.rules);
    // The roles are swapped and travel runs towards the origins, so each trip is the same drive in
    // both solves and only the side it is searched from differs. Row and column change places,
    // hence the transposing. Neither request names a start time.
    ExpectEqual(Solve(setup, {problem.destinations, problem.origins, false}),
                Transposed(Solve(setup, {problem.origins, problem.destinations, true})));
  }
}

TEST(ExactSearch, CutoffsAndTargetCountsOnlyRemovePairs) {
  for (int seed = 0; seed < 45 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomMapOptions options = kCity;
    options.traffic = seed % 4 == 0;
    Problem problem(seed, options, 24);
    // Tolls avoided or preferred steer the search, and still the nearest and those within a cutoff go by cost.
    if (!problem.rules.time && seed % 3 != 2) problem.rules.toll_usage = seed % 2 ? 4.0 : 0.25;
    problem.AddCosts(problem.origins);
    problem.AddCosts(problem.destinations);
    const TownSearch setup(problem.town, problem.rules);
    SearchRequest request = problem.Request();
    request.InputInvariantSearch = seed % 2;
    // Solved while no location has a cutoff or a target count yet. The limits set below reach the
    // next solve through the same request.
    Matrix expected = Solve(setup, request);

    // Target counts go to one side only: the destinations for every third seed, otherwise the
    // origins.
    const bool by_destination = seed % 3 == 0;
    for (auto* side : {&problem.origins, &problem.destinations}) {
      for (SearchLocation& location : *side) {
        // Cutoffs range from 0 to about thirty streets, so some shut out nearly everything and
        // others hardly bind.
        if (problem.Chance(0.3)) location.Cutoff = ImpedanceUnits{problem.Real(30 * problem.Unit())};
        // The comparison holds for exactly one of the two sides. Counts run from 0 to 4, and 0
        // asks for no targets at all.
        if (by_destination == (side == &problem.destinations)) location.TargetCount = problem.random() % 5;
      }
    }
    for (const SearchLocation& origin : problem.origins) {
      for (const SearchLocation& destination : problem.destinations) {
        double& cost = expected[origin.LocationID][destination.LocationID];
        // The tighter cutoff of the two ends decides, and a cost equal to it is kept. Added costs
        // are already part of the cost compared.
        if (cost > std::min(origin.Cutoff, destination.Cutoff).value) cost = kNoCost;
      }
    }
    Matrix actual = Solve(setup, request);
    // Turns the side with the target counts into the rows. The pair is built in full before either
    // matrix is assigned.
    if (by_destination) std::tie(actual, expected) = std::pair(Transposed(actual), Transposed(expected));
    for (const SearchLocation& each : by_destination ? problem.destinations : problem.origins) {
      const std::vector<double>& row = actual[each.LocationID];
      // Only the nearest costs are compared, since pairs beyond the target count may or may not
      // have been found.
      ExpectEqual({Nearest(row, each.TargetCount)}, {Nearest(expected[each.LocationID], each.TargetCount)});
      // When the origins carry the counts, a row may hold no more pairs than asked for. Nothing of
      // the kind is asked of destinations.
      EXPECT_TRUE(by_destination || std::ssize(row) - std::ranges::count(row, kNoCost) <= each.TargetCount);
    }
  }
}

// Where tolls are preferred, no way costs more to order than its impedance: a steered search within a cutoff, or for
// the nearest, need go no farther than an unsteered one.
TEST(ExactSearch, SteeredSearchesStillStopAtTheirLimits) {
  int compared = 0;
  // Has no upper bound on the seed: it goes on until six towns without a start time have been
  // compared.
  for (int seed = 0; compared < 6; ++seed) {
    SCOPED_TRACE(seed);
    Problem problem(seed, kCity, 24);
    if (problem.rules.time) continue;
    problem.rules.toll_usage = 0.25;
    const TownSearch setup(problem.town, problem.rules);
    // Sets the same limits on every origin, overwriting those of the call before, and answers the
    // loops of a new search, so that runs do not share counts.
    const auto loops = [&](double cutoff, int32_t count) {
      for (SearchLocation& origin : problem.origins) {
        origin.Cutoff = ImpedanceUnits{cutoff};
        origin.TargetCount = count;
      }
      MultiAStarSearch search(*setup.star, setup.settings, {});
      Solve(search, setup, problem.Request());
      return search.statistics().OriginStats.LoopCount;
    };
    // The yardstick, with neither a cutoff nor a target count in force.
    const int64_t whole = loops(kNoCost, kAllTargets);
    // A cutoff of about one street in a town of 26 by 26 must save more than half of the loops.
    EXPECT_LT(loops(problem.Unit(), kAllTargets), whole / 2) << "within a cutoff";
    // Destinations that may be reached from either side of their streets do not bound it, so it gains less.
    EXPECT_LT(loops(kNoCost, 1), whole * 3 / 4) << "the nearest";
    ++compared;
  }
}

// Tolls on streets alone, and streets against their one-way direction or under a bridge too low, each avoided or
// preferred instead of closed, so that up to three factors meet on one street: the search is bounded by the cutoffs
// and by the nearest found, and must still keep the rows of the search that goes everywhere.
TEST(ExactSearch, SearchesSteeredAlongStreetsKeepTheRowsOfTheWholeSearch) {
  int64_t whole_loops = 0;
  // Loops are summed over all seeds, so a single town may gain little as long as the total falls
  // below three quarters.
  int64_t bounded_loops = 0;
  for (int seed = 0; seed < 120 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomMapOptions options = kCity;
    options.traffic = seed % 4 == 0;
    // Runs before the network is built. Tolls are cleared from junctions and turns and dealt
    // afresh to about four streets in ten, so steering acts along streets alone.
    Problem problem(seed, options, 24, [](StreetMap& map, std::mt19937& random) {
      for (MapNode& node : map.nodes) node.toll = false;
      for (MapTurn& turn : map.turns) turn.toll = false;
      for (MapStreet& street : map.streets) street.toll = std::bernoulli_distribution(0.4)(random);
    });
    MapRules& rules = problem.rules;
    // Switches off the rules that would close streets or steer by tolls. The same matters come
    // back below as restrictions with factors.
    rules.one_ways = false;
    rules.vehicle_height.reset();
    rules.toll_usage.reset();
    problem.AddCosts(problem.origins);
    // Destinations that cost much to reach ask the nearest found to lie that much nearer.
    for (SearchLocation& destination : problem.destinations)
      destination.AddedCost = ImpedanceUnits{problem.Chance(0.5) ? problem.Real(4 * problem.Unit()) : 0};
    TownSearch setup(problem.town, rules);
    // Above every bridge, so that every street is avoided or preferred, or only the low bridges.
    problem.town->SetParameterValues(
        std::vector<NetworkParameterValue>{{L"Height", L"Vehicle Height", seed % 2 ? 100.0 : 4.0}});
    // The factors above 1 avoid a street and the 0.4 prefers it.
    const std::array factors{1.5, 3.0, 6.0, 0.4};
    const auto steer = [&](std::wstring_view name, double factor) {
      setup.settings.Restrictions.push_back({problem.town.AttributeId(name), factor});
    };
    // Each restriction draws its own factor, so one may be preferred while another is avoided in
    // the same town.
    for (const wchar_t* name : {L"Toll", L"Oneway", L"Height"}) steer(name, factors[problem.random() % factors.size()]);
    SearchRequest request = problem.Request();
    request.InputInvariantSearch = seed % 5 == 0;
    const auto solve = [&](int64_t& loops) {
      MultiAStarSearch search(*setup.star, setup.settings, {});
      Matrix costs = Solve(search, setup, request);
      loops += search.statistics().OriginStats.LoopCount;
      return costs;
    };
    // The whole search must run before the cutoffs and target counts are set, because both solves
    // read the same locations.
    Matrix expected = solve(whole_loops);

    const bool by_destination = seed % 3 == 1;
    for (auto* side : {&problem.origins, &problem.destinations}) {
      for (SearchLocation& location : *side) {
        if (problem.Chance(0.6)) location.Cutoff = ImpedanceUnits{problem.Real(12 * problem.Unit())};
        // Counts run from 1 to 4 here, so each location on the counted side asks for at least one
        // target.
        if (by_destination == (side == &problem.destinations)) location.TargetCount = 1 + problem.random() % 4;
      }
    }
    for (const SearchLocation& origin : problem.origins) {
      for (const SearchLocation& destination : problem.destinations) {
        double& cost = expected[origin.LocationID][destination.LocationID];
        // Cuts the whole search's costs by hand, as the bounded search should do on its own.
        if (cost > std::min(origin.Cutoff, destination.Cutoff).value) cost = kNoCost;
      }
    }
    Matrix actual = solve(bounded_loops);
    if (by_destination) std::tie(actual, expected) = std::pair(Transposed(actual), Transposed(expected));
    for (const SearchLocation& each : by_destination ? problem.destinations : problem.origins) {
      SCOPED_TRACE(each.LocationID);
      ExpectEqual({Nearest(actual[each.LocationID], each.TargetCount)},
                  {Nearest(expected[each.LocationID], each.TargetCount)});
    }
  }
  // The bounds are in force.
  EXPECT_LT(bounded_loops, whole_loops * 3 / 4);
}

TEST(HierarchicalSearch, FindsTruePathsThatAreNeverBelowExact) {
  int reached = 0;
  int missed = 0;
  int64_t transitions = 0;
  for (int seed = 0; seed < 24 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    Problem problem(seed, {.columns = 14, .rows = 14, .turn_delays = seed % 2 == 0, .traffic = seed % 4 == 0}, 10);
    // A steered search does not go by cost alone, so its exact result would be no lower bound for
    // the hierarchical one.
    if (problem.IsSteered()) problem.rules.toll_usage.reset();
    TownSearch setup(problem.town, problem.rules);
    SearchRequest request = problem.Request();
    // Must be solved before UseHierarchy changes the settings that both solves share.
    const Matrix exact = Solve(setup, request);
    setup.UseHierarchy();
    // The remainder is taken first, so the factor is 0, one or two streets' worth of cost.
    setup.settings.HierMinCostsFactor = seed % 3 * problem.Unit();
    // Seeds 1, 7, 13 and 19 stop at level 1, the others at level 2.
    request.TopHierarchyLevel = seed % 6 == 1 ? 1 : 2;
    MultiAStarSearch search(*setup.star, setup.settings, {});
    for (int mode = 0; mode < 4; ++mode) {
      request.KeepPairPaths = mode & 1;
      request.InputInvariantSearch = mode & 2;
      const Matrix costs = Solve(search, setup, request);
      transitions += search.statistics().DestStats.TransitionCount;
      for (size_t o = 0; o < costs.size(); ++o) {
        for (size_t d = 0; d < costs[o].size(); ++d) {
          // Leaving out streets can only make a path dearer. A pair the hierarchy misses is
          // kNoCost and passes here, but a pair that the exact search cannot reach must not be
          // found.
          ASSERT_GE(costs[o][d], exact[o][d] - kTolerance) << "mode " << mode << ": " << o << " to " << d;
          // Counts only the pairs that have a path at all, so unreachable ones do not weigh on the
          // share of misses.
          if (exact[o][d] < kNoCost) ++(costs[o][d] < kNoCost ? reached : missed);
        }
      }
    }
  }
  // Without a single change of level the searches would never have used the hierarchy, and the
  // comparison would prove nothing about it.
  EXPECT_GT(transitions, 0);
  // Levels are dealt at random here, so the upper ones hang together badly.
  EXPECT_GT(reached, 10 * missed);
}

TEST(HierarchicalSearch, InputInvariantCostsIgnoreTheOtherInputs) {
  for (int seed = 0; seed < 24 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    Problem problem(seed, {.columns = 14, .rows = 14, .turn_delays = seed % 2 == 0}, 7);
    problem.AddCosts(problem.origins);
    TownSearch setup(problem.town, problem.rules);
    setup.UseHierarchy();
    setup.settings.HierMinCostsFactor = seed % 3 * problem.Unit();
    MultiAStarSearch search(*setup.star, setup.settings, {});
    SearchRequest request = problem.Request();
    request.InputInvariantSearch = true;
    // Paths are kept for two seeds in four, since keeping them must not change the costs either.
    request.KeepPairPaths = seed % 4 >= 2;
    const Matrix together = Solve(search, setup, request);
    for (const SearchLocation& origin : problem.origins) {
      for (const SearchLocation& destination : problem.destinations) {
        // A view of one element, so the same search solves this pair alone and keeps its state
        // from the solves before.
        request.origins = {&origin, 1};
        request.destinations = {&destination, 1};
        // Compared without tolerance, as the other inputs must not alter even the rounding. The
        // single pair sits at row and column 0, while the joint matrix is indexed by LocationID.
        ASSERT_EQ(Solve(search, setup, request)[0][0], together[origin.LocationID][destination.LocationID]);
      }
    }
  }
}

}  // namespace
}  // namespace kovu::test
