/*
 * Tests the solver for the order of stops on one route, along with three of its building blocks.
 * solve() makes a new solver for each call, so no state passes between calls, and time_of() adds
 * up a tour independently of the solver. Small towns are compared with full enumeration; larger
 * ones are checked for properties of the result, such as completeness, repeatability and local
 * optimality. Tours carry both ends of the route, with no_node for an open end.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "tests/travexor/vrp/tsp/one_route.h"
#include "travexor/vrp/tsp/backward_node_insertion.h"
#include "travexor/vrp/tsp/greedy_algo.h"
#include "travexor/vrp/tsp/simple_tsp_solver.h"

namespace VRP::General {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::UnorderedElementsAreArray;

struct Solved {
  // The stops without the two ends, so the tour must hold at least these two entries.
  std::vector<int32_t> inner() const { return {tour.begin() + 1, tour.end() - 1}; }

  Tour tour;
  double time;
  std::wstring diagnostics;
};

// The budget is a travel time to aim for. With 0 the search goes on past the first local optimum,
// and with infinity it stops there.
Solved solve(const One_route& town, const std::vector<int32_t>& locations, double budget = 0) {
  Simple_TSP_solver solver(town.context());
  EXPECT_EQ(solver.prepare(), Status::kOk);
  Solved solved;
  solved.time = solver.solve(locations, solved.tour, budget);
  solved.diagnostics = solver.write_diagnostics(L"test");
  return solved;
}

double time_of(const One_route& town, const Tour& tour) {
  double total = 0;
  for (size_t i = 1; i < tour.size(); ++i) {
    // A leg to or from an open end costs nothing.
    if (tour[i - 1] != no_node && tour[i] != no_node) total += town.times[tour[i - 1]][tour[i]];
  }
  return total;
}

/// Gives the route a round trip, two different ends or open ends; returns the nodes that are no end.
std::vector<int32_t> vary_ends(One_route& town, int variant) {
  constexpr std::pair<int32_t, int32_t> kEnds[] = {{0, 0}, {0, 1}, {0, no_node}, {no_node, 0}, {no_node, no_node}};
  std::tie(town.start.node, town.end.node) = kEnds[variant % std::size(kEnds)];
  std::vector<int32_t> nodes = town.order_nodes();
  // Node 1 is the end in one of the variants, so its order is left out in all of them.
  nodes.erase(nodes.begin());
  return nodes;
}

TEST(SimpleTsp, EqualsEnumerationUpToEightStops) {
  std::mt19937 random(1);
  for (int round = 0; round < 40; ++round) {
    One_route town(2 + round % 8);
    town.randomize_times(random, 100);
    const std::vector<int32_t> nodes = vary_ends(town, round);
    // The nodes start in ascending order, which next_permutation needs to pass through every
    // arrangement; eight nodes make 40320 of them.
    Tour tour{town.start.node};
    tour.insert(tour.end(), nodes.begin(), nodes.end());
    tour.push_back(town.end.node);
    double best = kInfinity;
    do {
      best = std::min(best, time_of(town, tour));
    } while (std::next_permutation(tour.begin() + 1, tour.end() - 1));

    const Solved solved = solve(town, nodes);
    // Whole travel times make the sums exact, so equality can be asked for.
    EXPECT_EQ(solved.time, best) << round;
    EXPECT_EQ(time_of(town, solved.tour), best) << round;
    EXPECT_THAT(solved.inner(), UnorderedElementsAreArray(nodes));
  }
}

TEST(SimpleTsp, EverySettingGivesTheSameCompleteTourEachTime) {
  std::mt19937 random(2);
  for (int round = 0; round < 40; ++round) {
    One_route town(18 + round % 7);
    town.randomize_times(random, 30);
    const std::vector<int32_t> nodes = vary_ends(town, round);
    // The construction alternates while the ends repeat every five rounds, so ten rounds pair each
    // construction with each kind of ends.
    town.settings.simple_tsp_construction_algo = round % 2;
    town.settings.three_opt_apply_first_improving = random() % 2;
    town.settings.three_opt_use_dont_look_bits = random() % 2;
    town.settings.three_opt_partial_gain_filter = random() % 3;
    town.settings.three_opt_tabu_tenure = random() % 3;
    town.settings.iterated_three_opt_tabu_tenure = random() % 6;
    town.settings.iterated_three_opt_loop_factor = 1;

    const Solved solved = solve(town, nodes);
    EXPECT_EQ(solved.tour.front(), town.start.node);
    EXPECT_EQ(solved.tour.back(), town.end.node);
    EXPECT_THAT(solved.inner(), UnorderedElementsAreArray(nodes)) << round;
    EXPECT_EQ(solved.time, time_of(town, solved.tour));
    // A second solver with the same input must return the very same tour, not just one as short.
    EXPECT_EQ(solve(town, nodes).tour, solved.tour);
  }
}

TEST(SimpleTsp, UnfilteredThreeOptLeavesNoImprovingExchange) {
  std::mt19937 random(3);
  for (int round = 0; round < 5; ++round) {
    One_route town(20);
    town.randomize_times(random, 100);
    town.settings.three_opt_partial_gain_filter = 0;
    town.settings.three_opt_use_dont_look_bits = false;
    // An infinite budget ends the search at its first local optimum, which is the tour to be
    // examined.
    const Solved solved = solve(town, vary_ends(town, round), kInfinity);
    const int size = static_cast<int>(solved.tour.size());
    for (int a = 1; a < size; ++a) {
      for (int b = a + 1; b < size; ++b) {
        for (int c = b + 1; c < size; ++c) {
          Tour changed = solved.tour;
          // Swaps the neighboring stretches from a to b and from b to c without reversing either.
          // As c stops at the last index, both ends of the tour stay in place.
          std::rotate(changed.begin() + a, changed.begin() + b, changed.begin() + c);
          ASSERT_GE(time_of(town, changed), solved.time) << round;
        }
      }
    }
  }
}

TEST(SimpleTsp, KicksRunOnlyWhenTheBudgetIsWithinReach) {
  std::mt19937 random(4);
  const One_route town(random_points(random, 80));
  const double first_optimum = solve(town, town.order_nodes(), kInfinity).time;
  const double best = solve(town, town.order_nodes()).time;
  // If kicks gained less than half a percent here, the last check could not be met.
  ASSERT_LT(best, first_optimum * 0.995);
  // The first optimum already meets this budget, so nothing more is tried.
  EXPECT_EQ(solve(town, town.order_nodes(), first_optimum + 1).time, first_optimum);
  // This budget is nearly 6 percent below the first optimum, too far for the kicks to be started.
  EXPECT_EQ(solve(town, town.order_nodes(), first_optimum / 1.06).time, first_optimum);
  // Half a percent is near enough: the kicks run and get below the budget.
  EXPECT_LT(solve(town, town.order_nodes(), first_optimum * 0.995).time, first_optimum * 0.995);
}

TEST(SimpleTsp, LocationsAtTheDepotsComeFirstAndLast) {
  One_route town({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  town.end.node = 3;
  EXPECT_THAT(solve(town, {}).tour, ElementsAre(0, 3));
  // Nodes 0 and 3 are given as stops as well as being the ends, so each appears twice in the tour,
  // at no extra time.
  const Solved solved = solve(town, {3, 2, 0, 1});
  EXPECT_THAT(solved.tour, ElementsAre(0, 0, 1, 2, 3, 3));
  EXPECT_EQ(solved.time, 3);
}

TEST(SimpleTsp, LeavesOutANodeThatCannotBeReached) {
  std::mt19937 random(5);
  for (const int count : {6, 16, 30}) {
    One_route town(count);
    town.randomize_times(random, 50);
    // Only the legs into node 4 are infinite; those out of it stay finite, so the solver has to
    // notice the one direction.
    for (auto& row : town.times) row[4] = kInfinity;
    const Solved solved = solve(town, town.order_nodes());
    EXPECT_EQ(solved.inner().size(), count - 1);
    EXPECT_THAT(solved.tour, Not(Contains(4)));
    EXPECT_EQ(solved.time, time_of(town, solved.tour));
  }
}

TEST(SimpleTsp, RefusesAnUnknownConstruction) {
  One_route town(1);
  // The known constructions are 0 and 1.
  town.settings.simple_tsp_construction_algo = 2;
  EXPECT_EQ(Simple_TSP_solver(town.context()).prepare(), Status::kRefused);
}

TEST(SimpleTsp, DiagnosticsNestTheSearchAboveLevelOne) {
  std::mt19937 random(6);
  // The first of the 21 points is the depot, which leaves the 20 input nodes expected below.
  One_route town(random_points(random, 21));
  const std::wstring plain = solve(town, town.order_nodes()).diagnostics;
  EXPECT_THAT(plain, HasSubstr(LR"({"Component": "Simple_TSP", "Caller": "test", "InputNodeCount": 20, )"));
  EXPECT_THAT(plain, Not(HasSubstr(L"Diagnostics")));
  town.settings.diagnostic_level = 3;
  const std::wstring nested = solve(town, town.order_nodes()).diagnostics;
  for (const wchar_t* part : {LR"("Iterated3OptCount": 147)", L"Iterated_3opt iteration 0 (champion)",
                              L"Iterated_3opt iteration 147", L"UniqueTourCount", L"TotalAppliedMoveCount"}) {
    EXPECT_THAT(nested, HasSubstr(part));
  }
}

// The legs 0 to 1, 1 to 2 and 3 to 4 are all of length 1. Taking the first two would finish the
// path with nodes 3 and 4 left out, so the leg into the end has to wait.
TEST(GreedyAlgo, DoesNotJoinTheEndsBeforeEveryNodeIsOnThePath) {
  One_route town({{0, 0}, {1, 0}, {2, 0}, {1, 5}, {2, 5}});
  town.end.node = 2;
  Tour tour;
  Simple_TSP::Greedy_algo(town.context()).construct(std::vector{1, 3, 4}, tour);
  EXPECT_THAT(tour, ElementsAre(0, 1, 3, 4, 2));
}

TEST(TspNeighborLists, KeepTiesAtTheCutAndPlaceTheEnd) {
  // From node 1, node 2 is at distance 1, the depot at 1.5, and nodes 3 and 4 both at 2. With two
  // neighbors asked for, the cut falls on that tie and both are kept; the depot is placed by its
  // distance without using up one of the two.
  const One_route town({{0, 1.5}, {0, 0}, {1, 0}, {0, -2}, {-2, 0}, {9, 0}});
  Simple_TSP::Tsp_neighbor_lists lists(town.context(), 2);
  lists.build(town.order_nodes());
  std::vector<int32_t> nodes;
  for (const auto& entry : lists.of(1)) nodes.push_back(entry.node);
  EXPECT_THAT(nodes, ElementsAre(2, 0, 3, 4));
}

TEST(BackwardNodeInsertion, ServesAStopOnTheWayOut) {
  const One_route town({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  Backward_node_insertion pass(town.context());
  // Driving out to 3, back to 0 and then to 2 and 1 takes 3 + 3 + 2 + 1 + 1 = 10. Serving 1 and 2
  // on the way out brings it to 6.
  Tour tour{0, 3, 0, 2, 1, 0};
  const auto result = pass.improve_sequence(tour);
  EXPECT_THAT(tour, ElementsAre(0, 0, 1, 2, 3, 0));
  EXPECT_TRUE(result.improved);
  EXPECT_EQ(result.travel_time, 6);
  // A second pass over the improved tour finds nothing more to gain.
  EXPECT_FALSE(pass.improve_sequence(tour).improved);
}

}  // namespace
}  // namespace VRP::General
