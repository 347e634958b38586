/*
 * Runs the solver on seeded random problems and holds its results against independent ones:
 * check_solution(), a full route evaluation, a second run or a freshly built move search.
 * for_constructed_solutions() loads and constructs solutions for the tests that look at later
 * stages; the other tests build their own Solve. A Solve is driven in the order load, construct,
 * improve, postprocess, or by run() alone. The loops over seeds trace them, so a failure names the
 * one to replay. Some tests also count what they met, so that they cannot pass on problems that
 * lack it.
 */
#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/travexor/vrp/general/random_problem.h"
#include "tests/travexor/vrp/general/solution_checker.h"
#include "travexor/vrp/general/order_inserter.h"
#include "travexor/vrp/search/exchange.h"
#include "travexor/vrp/search/single_intra.h"
#include "travexor/vrp/search/transfer.h"
#include "travexor/vrp/search/two_opt.h"

namespace VRP::Testing {
namespace {

using namespace General;

/// Calls `test` with the constructed solution of each problem whose routes are feasible as loaded, which most are.
template <typename Test>
void for_constructed_solutions(unsigned first_seed, unsigned count, Test test) {
  unsigned solved = 0;
  // An ASSERT inside the callable only leaves that callable, so the loop itself looks for failures
  // and stops before the next seed.
  for (unsigned seed = first_seed; seed < first_seed + count && !testing::Test::HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto input = random_problem(seed);
    Solve solve(*input);
    ASSERT_EQ(solve.load(), Status::kOk);
    if (std::ranges::any_of(solve.solution().export_routes().routes, &Route_export::violations)) continue;
    const Status status = solve.construct();
    // Construction may leave out an order that is bound to a route, and must then say so; with
    // none left out it must report success.
    ASSERT_EQ(status, solve.folder().has_route_fixed_unassigned() ? Status::kRouteFixedOrderLeft : Status::kOk);
    test(*input, solve);
    ++solved;
  }
  // Keeps the skip above from hiding too much: with 100 seeds more than 75 must get here. An early
  // stop after a failure can trip this as well.
  EXPECT_GT(solved, count * 3 / 4);
}

TEST(RandomProblems, EveryStageLeavesASolutionThatTheCheckerAccepts) {
  std::map<Stop_kind, int> visits;
  for_constructed_solutions(0, 100, [&](const Test_problem& input, Solve& solve) {
    check_solution(input.problem, solve.solution());
    const Solution_objective constructed = solve.folder().solution_objective();
    ASSERT_EQ(solve.improve(), Status::kOk);
    ASSERT_EQ(solve.postprocess(), Status::kOk);
    check_solution(input.problem, solve.solution());
    // Asked this way round, an equal objective passes and only a worse one fails.
    EXPECT_FALSE(solve.folder().comparator().better(constructed, solve.folder().solution_objective()));
    for (const Route_export& route : solve.solution().export_routes().routes) {
      for (const Stop_export& stop : route.stops) ++visits[stop.kind];
    }
  });
  EXPECT_GT(visits[Stop_kind::kOrder], 1000);
  EXPECT_GT(visits[Stop_kind::kBreak], 50);
  EXPECT_GT(visits[Stop_kind::kRenewal], 25);
}

TEST(RandomProblems, SingleToursSatisfyTheChecker) {
  // With seed 2527 the last resequencing proposes an infeasible route, which is not taken: that route may start from
  // 0, which the sequencers read as no earliest start, while its schedule cannot start before 0. The solvers' times
  // all lie well after 0.
  for (unsigned seed = 2500; seed < 2600 && !HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto input = random_tour_problem(seed);
    Solve solve(*input);
    // Guards the premise: the problem must count as a plain single tour, or the run would test
    // something else.
    ASSERT_TRUE(solve.folder().is_simple_tsptw());
    check_solution(input->problem, solve.run().solution());
    EXPECT_GT(solve.solution().summary().assigned_order_count, 0);
  }
}

TEST(RandomProblems, LocalOrdersModesServeEveryOrder) {
  // The tours that the mode solves for each route know nothing of anchors, so a route that holds an anchored order
  // keeps its sequence from them.
  for (const int mode : {1, 104}) {
    for (const int32_t anchored : {0, 4}) {
      for (unsigned seed = 0; seed < 3; ++seed) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << anchored << " anchored, seed " << seed);
        const auto input = random_local_problem(seed, 90);
        // With 4 anchored, orders 1 and 3 must come first and 2 and 4 last, so they need at least
        // two routes.
        for (int32_t id = 1; id <= anchored; ++id)
          input->problem.find_order(id)->anchor_rule = id % 2 ? Anchor_rule::kFirst : Anchor_rule::kLast;
        input->overrides.values = {
            {L"OptimizeForLocalOrders", mode}, {L"VrpNListMinCount", 12}, {L"VrpInsertionCandidateCount", 10}};
        Solve solve(*input);
        check_solution(input->problem, solve.run().solution());
        // check_solution() also accepts orders reported as unassigned, so the count is what shows
        // that none was left over.
        EXPECT_EQ(solve.solution().summary().assigned_order_count, 90);
      }
    }
  }
}

/// Pre-assigns the solved routes to a fresh copy of the problem as the solver feeds a solution back: every routed
/// order and every renewal in route order, and the breaks taken unless they are left to the loader.
std::unique_ptr<Test_problem> fed_back(unsigned seed, const Solution& solution, bool with_breaks) {
  auto input = random_problem(seed);
  input->loads.clear();
  // Orders left unassigned would otherwise keep the pre-assignment that the generator gave them,
  // although loads no longer lists them.
  for (const auto& [id, order] : input->problem.orders()) {
    input->problem.find_order(id)->set_assignment_rule(Assignment_rule::kFree, {}, {});
  }
  for (const Route_export& route : solution.export_routes().routes) {
    if (route.order_count == 0) continue;
    std::vector<Load_item>& items = input->loads[route.route_id];
    for (const Stop_export& stop : route.stops) {
      if (stop.kind == Stop_kind::kDepot || (stop.kind == Stop_kind::kBreak && !with_breaks)) continue;
      if (stop.kind == Stop_kind::kOrder) {
        // The sequence number is the place in items, which counts renewals and kept breaks too:
        // order 5, a renewal and order 8 give 0 and 2. Only the rising order matters to the
        // checker, not the gap.
        input->problem.find_order(stop.id)->set_assignment_rule(Assignment_rule::kPreserveRouteAndSequence,
                                                                route.route_id, static_cast<int32_t>(items.size()));
      }
      items.push_back({stop.kind, stop.id});
    }
  }
  return input;
}

// Splits at white space and ends each kept word with one space, so "3 B 7" becomes "3 7 ". Both
// sides of a comparison have to pass through it.
std::string without_breaks(const std::string& stops) {
  std::string kept;
  std::istringstream words(stops);
  for (std::string word; words >> word;) {
    if (word != "B") kept += word + ' ';
  }
  return kept;
}

TEST(RandomProblems, ASolutionFedBackWithItsRenewalsComesOutTheSame) {
  int renewing = 0;
  int breaks_placed = 0;
  for (unsigned seed = 0; seed < 150 && !HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto input = random_problem(seed);
    Solve solve(*input);
    if (solve.load() != Status::kOk) continue;
    if (std::ranges::any_of(solve.solution().export_routes().routes, &Route_export::violations)) continue;
    if (solve.construct() != Status::kOk || solve.improve() != Status::kOk || solve.postprocess() != Status::kOk) {
      continue;
    }
    const auto given = fed_back(seed, solve.solution(), true);
    // Only loaded, never constructed or improved: the loader alone has to rebuild stops, cost and
    // time.
    Solve same(*given);
    ASSERT_EQ(same.load(), Status::kOk);
    // Left without its breaks, a route has them placed again where they fall due, renewals or not, unless placing
    // them one after another finds no room.
    const auto left = fed_back(seed, solve.solution(), false);
    Solve placed(*left);
    ASSERT_EQ(placed.load(), Status::kOk);
    for (const Route_export& route : solve.solution().export_routes().routes) {
      SCOPED_TRACE("route " + std::to_string(route.route_id));
      const Route_export loaded = same.solution().export_route(route.route_id);
      EXPECT_EQ(loaded.violations, 0);
      EXPECT_EQ(same.stops(route.route_id), solve.stops(route.route_id));
      EXPECT_NEAR(loaded.cost, route.cost, 1e-6);
      EXPECT_NEAR(loaded.total_time.value, route.total_time.value, 1e-6);

      const bool renewed = std::ranges::count(route.stops, Stop_kind::kRenewal, &Stop_export::kind) > 0;
      renewing += renewed;
      const Violation_flags flags = placed.solution().route_violations(route.route_id);
      EXPECT_TRUE(flags == 0 || flags == Violation::kCannotInsertBreak) << flags;
      if (flags) continue;
      breaks_placed += renewed && !input->problem.find_route(route.route_id)->breaks.empty();
      EXPECT_EQ(without_breaks(placed.stops(route.route_id)), without_breaks(solve.stops(route.route_id)));
    }
    // check_solution() demands that no route has a violation, so a solution with an unplaced break
    // cannot go through it.
    if (!std::ranges::any_of(placed.solution().export_routes().routes, &Route_export::violations)) {
      check_solution(left->problem, placed.solution());
    }
  }
  EXPECT_GT(renewing, 40);
  EXPECT_GT(breaks_placed, 15);
}

TEST(RandomProblems, TheSameInputGivesTheSameRoutes) {
  const auto first = random_local_problem(7, 40);
  const auto second = random_local_problem(7, 40);
  Solve a(*first);
  Solve b(*second);
  a.run();
  b.run();
  for (const auto& [id, route] : first->problem.routes()) EXPECT_EQ(a.stops(id), b.stops(id));
}

/// Tries the stop everywhere, incrementally and by a full evaluation. Capacities are not the evaluator's concern.
void compare_evaluations(const Route_record& route, const Route_sequence& sequence, const Stop& stop, int last) {
  Insertion_evaluator evaluator(route, sequence);
  for (int position = 1; position <= last; ++position) {
    Route_sequence changed = sequence;
    changed.insert_stop(position, stop);
    const Violation_flags full = changed.evaluate() & ~Violation::kCapacities;
    Route_evaluation quick{.stats = changed.order_stats()};
    // Only whether there is a violation is compared, not which one. After a violation the quick
    // figures are not looked at.
    ASSERT_EQ(evaluator.try_position(stop, position, kInfiniteCost, quick) == 0, full == 0) << "position " << position;
    if (full) continue;
    EXPECT_NEAR(quick.objective.value, route.evaluation_of(changed).objective.value, 1e-6);
    EXPECT_NEAR(quick.totals.stem_time, changed.totals().stem_time, 1e-6);
  }
}

/// Also with the loads: what the inserter accepts is feasible, and a lone order is refused only where it is not.
void compare_insertions(const Route_record& route, Order_record& order) {
  Order_inserter inserter(route, route.sequence(), order);
  for (int position = 1; position < route.sequence().size(); ++position) {
    const std::optional<Insertion> insertion = inserter.insert_order_at(position);
    // A pair can fail through either partner, so its refusal says nothing certain about this
    // position and is not checked.
    if (!insertion && order.pair_first) continue;
    Route_sequence changed = route.sequence();
    // A refused lone order is put in at the bare position, to show that the full evaluation
    // refuses it as well.
    changed.insert_order(order, insertion ? insertion->placement : Placement{.position = position});
    ASSERT_EQ(insertion.has_value(), changed.evaluate() == 0 && changed.anchors_hold()) << "position " << position;
    if (!insertion) continue;
    EXPECT_NEAR(insertion->evaluation.objective.value, route.evaluation_of(changed).objective.value, 1e-6);
  }
}

TEST(RandomProblems, IncrementalEvaluationEqualsTheFullOne) {
  for_constructed_solutions(100, 150, [](const Test_problem&, Solve& solve) {
    ASSERT_EQ(solve.folder().open_routes(), Status::kOk);
    for (const Route_record& route : solve.folder().routes()) {
      const Route_sequence& sequence = route.sequence();
      for (const auto& [id, renewal] : route.definition().renewals) {
        compare_evaluations(route, sequence, Stop::of_renewal(renewal), sequence.size() - 1);
      }
      for (Order_record& order : solve.folder().orders()) {
        // Pairs are tried through their second order, which leads to the first by pair_first; the
        // first order itself is skipped, or the pair would be tried twice.
        if (order.route == &route || order.pair_second || route.max_order_check(order, 0)) continue;
        SCOPED_TRACE("order " + std::to_string(order.id()));
        compare_evaluations(route, sequence, Stop::of_order(order), sequence.size() - 1);
        compare_insertions(route, order);
        if (!order.pair_first) continue;
        Route_sequence with_second = sequence;
        // The second order goes right before the end depot, and the first is then tried up to that
        // index. In a route of 4 stops the second lands at 3, and positions 1 to 3 for the first
        // all precede it.
        with_second.insert_stop(sequence.size() - 1, Stop::of_order(order));
        if (with_second.evaluate()) continue;
        compare_evaluations(route, with_second, Stop::of_order(*order.pair_first), sequence.size() - 1);
      }
    }
  });
}

/// Bars the stops of the last few moves unless a move sets a record, as the tabu search does.
struct Recent_moves final : Search_heuristic {
  explicit Recent_moves(const Folder& in) : folder(in), record(in.solution_objective()) {}

  bool is_barred(int label) const {
    return std::ranges::any_of(moves, [&](const Change_record& move) { return std::ranges::count(move, label) > 0; });
  }
  // A move passes when none of its labels is barred, or when it beats the best objective so far in
  // spite of that.
  bool is_admissible(const Change_record& changes, const Solution_objective& objective) const override {
    return std::ranges::none_of(changes, [&](int label) { return is_barred(label); }) ||
           folder.comparator().better(objective, record);
  }
  void run_heuristic(Greedy_nbr_hood&) override {}

  const Folder& folder;
  Solution_objective record;
  std::deque<Change_record> moves;
};

// Starts from the worst objective and also asks for worsening moves, so an empty move means that
// no admissible one was found. The forwarding reference lets walk() pass lasting categories and
// temporaries alike.
template <typename Category>
Best_move best_of(Category&& category) {
  Best_move best{Solution_objective::worst()};
  category.find_moves(/*improving_only=*/false, best);
  return best;
}

void expect_same(const Solution_objective& a, const Solution_objective& b) {
  EXPECT_EQ(a.assigned_order_count, b.assigned_order_count);
  EXPECT_NEAR(a.total_revenue, b.total_revenue, 1e-6);
  EXPECT_NEAR(a.objective_value, b.objective_value, 1e-6);
}

/// Takes the best move of each category in turn.
void walk(Folder& folder) {
  constexpr Move_scope kAll{.between_routes = true, .from_pool = true};
  std::vector<Route_record*> routes;
  for (Route_record& route : folder.routes()) routes.push_back(&route);
  Neighborhood around(folder, routes, {});
  Recent_moves recent(folder);
  // transfer and exchange live through the whole walk, so what they cache must survive the commits
  // of the other categories.
  Transfer transfer(around, recent, kAll);
  Exchange exchange(around, recent, kAll);
  for (int step = 0; step < 24 && !testing::Test::HasFailure(); ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // The four searches come before the commit, so their objectives refer to the same solution.
    Best_move bests[] = {best_of(transfer), best_of(exchange), best_of(Single_intra(around, recent)),
                         best_of(Two_opt(around, recent))};
    // A new object has nothing cached; a stale entry in the lasting one shows as a different best
    // objective.
    expect_same(bests[0].objective, best_of(Transfer(around, recent, kAll)).objective);
    expect_same(bests[1].objective, best_of(Exchange(around, recent, kAll)).objective);

    Best_move& taken = bests[step % 4];
    if (taken.move) {
      ASSERT_TRUE(around.commit_move(*taken.move));
      expect_same(taken.objective, folder.solution_objective());
      if (folder.comparator().better(taken.objective, recent.record)) recent.record = taken.objective;
    }
    // An empty record is pushed when there is no move, so bans run out by steps: the searches see
    // the last three at most.
    recent.moves.push_back(taken.move ? taken.move->changes : Change_record{});
    if (recent.moves.size() <= 3) continue;
    // Has to happen before the pop, which destroys the labels. The exchange is told which labels
    // drop out, because its earlier results were found under the old bans.
    for (const int label : recent.moves.front()) exchange.on_tabu_expired(label);
    recent.moves.pop_front();
  }
}

TEST(RandomProblems, MovesGiveWhatTheyPromiseAndCachesNeverGoStale) {
  // Seed 1015 has a swap that is tabu through a stop other than its two orders.
  for_constructed_solutions(1000, 60, [](const Test_problem& input, Solve& solve) {
    Folder& folder = solve.folder();
    for (Order_record& order : folder.orders()) {
      // check_solution() insists on assigned routes and sequences, so these flags have to keep the
      // moves off them before the walk starts.
      order.resequence_allowed = order.definition->assignment_rule != Assignment_rule::kPreserveRouteAndSequence;
      order.route_fixed = order.definition->assignment_rule == Assignment_rule::kPreserveRoute;
    }
    ASSERT_EQ(folder.open_routes(), Status::kOk);
    walk(folder);
    check_solution(input.problem, solve.solution());
  });
}

}  // namespace
}  // namespace VRP::Testing
