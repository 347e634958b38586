/*
 * Checks the routing solver from end to end on problems small enough to work out by hand. Most
 * tests place orders along a straight line east of one depot, where a unit of distance takes a
 * unit of time, so the expected arrivals, totals and costs follow from simple sums. The problem,
 * its given stops and its setting overrides are filled in first; a Solve built on them then runs
 * the stages, either one by one from load onwards or all together through run. Results are read
 * back from the solution as stop strings, violation flags, statuses and exported routes. The last
 * tests go below the stages and evaluate a route sequence directly.
 */
#include <algorithm>
#include <numeric>
#include <random>

#include <gmock/gmock.h>

#include "tests/travexor/vrp/general/random_problem.h"
#include "tests/travexor/vrp/general/solution_checker.h"
#include "travexor/vrp/general/insertion_evaluator.h"
#include "travexor/vrp/stages/stages.h"

namespace VRP::Testing {
namespace {

using testing::ElementsAre;
using testing::Key;
using testing::Pair;

/// Orders 1, 2 ... at these distances east of a depot, and route 1 from that depot.
struct Street : Test_problem {
  explicit Street(std::initializer_list<double> distances, double dropoff = 0, double capacity = 1000)
      : home(depot({0, 0})), van(route(home, capacity)) {
    // Each order gets the same dropoff. With the defaults of 0 and 1000 capacity plays no part, so
    // tests about it pass both values.
    for (const double x : distances) order({x, 0}, dropoff);
  }

  // Dereferences the lookup result directly, so the id must belong to an existing order.
  Order& operator[](int32_t id) { return *problem.find_order(id); }
  // Gives every order to the van in the order the problem lists them. Tests that insert a renewal
  // into loads[1] by index must call this first, because the index counts these stops.
  void preassign_all() {
    for (const auto& [id, order] : problem.orders()) preassign((*this)[id], van);
  }

  // Must stay declared before van: members are initialized in declaration order, and van's
  // initializer reads home.
  Depot& home;
  Route& van;
};

// Compares the sequence solver with brute force over all orders of the stops, at most 8! = 40320
// tours.
TEST(Engine, BestSequenceOfUpToEightStopsEqualsEnumeration) {
  std::mt19937 random(1);
  for (int count = 1; count <= 8; ++count) {
    Street street({});
    for (int i = 0; i < count; ++i) street.order({0, 0});
    // Index 0 is the depot and 1 to count are the orders. Each direction draws its own time, so
    // the matrix is asymmetric. The times are whole numbers from 1 to 99, so their sums are exact
    // and can be compared with EXPECT_EQ.
    for (int from = 0; from <= count; ++from) {
      for (int to = 0; to <= count; ++to)
        street.calc.odd_legs[{from, to}] = {Duration{from == to ? 0.0 : 1 + random() % 99}, Distance{0}};
    }
    std::vector<int32_t> tour(count + 2);
    // The last element is left out and keeps its initial 0, which closes the tour at the depot.
    // For count 3 the tour starts as 0 1 2 3 0. The orders must start out ascending, or
    // next_permutation would stop before it had produced every arrangement.
    std::iota(tour.begin(), tour.end() - 1, 0);
    double best = kInfinity;
    do {
      double time = 0;
      for (int i = 0; i <= count; ++i) time += street.calc.get_impedance(tour[i], tour[i + 1]).time;
      best = std::min(best, time);
    } while (std::next_permutation(tour.begin() + 1, tour.end() - 1));

    Solve solve(street);
    ASSERT_EQ(solve.load(), Status::kOk);
    ASSERT_EQ(General::solve_sequence(solve.folder()), Status::kOk);
    ASSERT_EQ(solve.postprocess(), Status::kOk);
    check_solution(street.problem, solve.solution());
    EXPECT_EQ(solve.solution().summary().total_travel_time, best);
  }
}

TEST(Engine, ASingleTourKeepsItsAnchors) {
  Street street({10, 20, 30});
  street[2].anchor_rule = Anchor_rule::kFirst;
  street[3].anchor_rule = Anchor_rule::kLast;
  EXPECT_EQ(Solve(street).run().stops(1), "2 1 3");
}

// Order 3 is reached at 30, just as its window closes. Order 1 follows at 50, inside 45 to 55, and
// order 2 at 60, where the vehicle waits until 70. Going out in order of distance would miss these
// windows.
TEST(Engine, ASingleTourFollowsItsTimeWindows) {
  Street street({10, 20, 30});
  street[3].time_window.set(Duration{0}, Duration{30}, Duration{30});
  street[1].time_window.set(Duration{45}, Duration{55}, Duration{55});
  street[2].time_window.set(Duration{70}, Duration{80}, Duration{80});
  EXPECT_EQ(Solve(street).run().stops(1), "3 1 2");
}

TEST(Engine, ARouteFixedOrderThatDoesNotFitHoldsUpNoOtherAndLeavesCostsWhole) {
  Street street({10, 20}, 1, 5);
  street[1].SetSvcTime(Duration{7});
  // This becomes order 3. Its dropoff of 6 exceeds the capacity of 5, so it cannot fit even into
  // an empty route 1.
  street.order({5, 0}, 6).set_assignment_rule(Assignment_rule::kPreserveRoute, 1, std::nullopt);
  street.problem.set_objective_params({.spatial_clustering = true});
  Solve solve(street);
  ASSERT_EQ(solve.load(), Status::kOk);
  EXPECT_EQ(solve.construct(), Status::kRouteFixedOrderLeft);
  EXPECT_THAT(solve.solution().export_unassigned_orders().orders, ElementsAre(Pair(3, Violation::kCapacities)));
  // Orders 1 and 2 are still served: 40 for the trip to 20 and back plus 7 of service at order 1.
  EXPECT_EQ(solve.solution().summary().total_cost, 47);
}

// Capacity 5 holds either orders 1 and 2, with 4 together, or order 3 alone with 5. Order 3 must
// win through its revenue, although it means one order fewer and a trip of 180 instead of 4.
TEST(Engine, RevenueGoesBeforeTheNumberOfOrders) {
  Street street({1, 2}, 2, 5);
  street.order({90, 0}, 5).set_revenue(1);
  EXPECT_EQ(Solve(street).run().stops(1), "3");
}

// In doubles 0.1 + 0.1 + 0.1 comes to slightly more than 0.3, so a plain comparison with the
// capacity would turn the third order away.
TEST(Engine, FractionalQuantitiesFillAVehicleExactly) {
  Street street({1, 2, 3}, 0.1, 0.3);
  EXPECT_EQ(Solve(street).run().solution().summary().assigned_order_count, 3);
}

// Both orders lie at the depot, so the route has neither length nor duration and the fixed cost of
// 5 is all that remains.
TEST(Engine, ARouteOfNoDurationCostsItsFixedCostUnderClustering) {
  Street street({0, 0});
  street.van.SetCostParams({.fixed_cost = 5});
  street.problem.set_objective_params({.spatial_clustering = true});
  Solve solve(street);
  EXPECT_EQ(solve.run().solution().summary().total_cost, 5);
  EXPECT_EQ(solve.solution().summary().assigned_order_count, 2);
}

// Route 1 starts with all 60 orders and costs 1000 to use, route 2 is idle and costs 900. The
// whole route should move to route 2, unless that one takes only orders assigned to it; then it
// stays on route 1.
TEST(Engine, ARouteGoesToACheaperIdleVehicleOnlyIfThatMayServeIt) {
  for (const bool reserved : {false, true}) {
    // Moving one order at a time would pay both fixed costs, and the route is too long for the tabu search.
    Street street({});
    for (int i = 1; i <= 60; ++i) street.loads[1].push_back({Stop_kind::kOrder, street.order({1.0 * i, 0}, 1).id});
    street.van.SetCostParams({.fixed_cost = 1000});
    Route& cheap = street.route(street.home);
    cheap.SetCostParams({.fixed_cost = 900});
    cheap.serves_only_assigned_orders = reserved;
    Solve solve(street);
    EXPECT_EQ(solve.run().solution().export_route(reserved ? 1 : 2).order_count, 60);
  }
}

TEST(Engine, WithoutRoutesEveryOrderIsUnassigned) {
  Test_problem input;
  input.order({1, 1});
  input.order({2, 2});
  Solve solve(input);
  EXPECT_THAT(solve.run().solution().export_unassigned_orders().orders, ElementsAre(Key(1), Key(2)));
}

// Driving from the depot to the other end depot is 100 long, over the limit of 99 before any order
// is added. Loading already records the violation, and construction then refuses to start.
TEST(Engine, PreprocessingShowsARouteThatIsInfeasibleWhenEmpty) {
  Street street({1});
  street.van.SetEndDepot(street.depot({100, 0}), Duration{0});
  street.van.SetWorkday({.max_total_distance = Distance{99}});
  Solve solve(street);
  solve.load();
  EXPECT_EQ(solve.solution().route_violations(1), Violation::kMaxTotalDistance);
  EXPECT_EQ(solve.construct(), Status::kRefused);
}

// null_memory_resource throws on any allocation. The factory has to turn that into a status and an
// empty handle instead of letting the exception escape.
TEST(Engine, FactoriesAnswerEmptyHandlesWithoutMemory) {
  const Test_problem input;
  const Create_result result =
      General::Engine(std::pmr::null_memory_resource()).create_environment(input.problem, nullptr);
  EXPECT_EQ(result.object, nullptr);
  EXPECT_EQ(result.status, Status::kOutOfMemory);
}

// Answers false as many times as polls_left says and true from then on. With 70, the 71st poll is
// the first to report the interrupt. The counter keeps falling afterwards, so it also shows how
// often the solver asked after being told to stop.
struct Countdown final : Environment::Interrupt {
  bool is_interrupted() const override { return --polls_left < 0; }
  // Mutable because the polling method is const yet has to count.
  mutable int64_t polls_left = 0;
};

TEST(Engine, CancelEndsAStageAtOnceWithASoundSolution) {
  for (const bool while_improving : {false, true}) {
    for (const int polls : {0, 70, 900}) {
      const auto input = random_local_problem(1, 50);
      Countdown cancel;
      // When the improving stage is the one to be cancelled, the budget is first made too large to
      // run out during construction and is set to the real value just before improve.
      cancel.polls_left = while_improving ? INT32_MAX : polls;
      Solve solve(*input, &cancel);
      solve.load();
      EXPECT_EQ(solve.construct(), while_improving ? Status::kOk : Status::kInterrupted);
      if (while_improving) {
        cancel.polls_left = polls;
        EXPECT_EQ(solve.improve(), Status::kInterrupted);
      }
      // A value of -11 means eleven polls were answered with true, the most that is accepted
      // before the solver has returned.
      EXPECT_GT(cancel.polls_left, -12) << "work went on after the cancel";
      check_solution(input->problem, solve.solution());
    }
  }
}

// The second route's capacity of 5 differs from the van's 1000, and order 1 has a time window.
// Both reasons must be reported, in this order, rather than just the first one found.
TEST(Settings, LocalOrdersAreRefusedWithEveryReason) {
  Street street({1});
  street.route(street.home, 5);
  street[1].time_window.set(Duration{0}, Duration{5}, Duration{5});
  street.problem.set_objective_params({.spatial_clustering = true});
  street.overrides.values = {{L"OptimizeForLocalOrders", 1}};
  const Status_report report = Solve(street).initialized();
  EXPECT_EQ(report.status, Status::kUnsupportedProblem);
  EXPECT_THAT(report.messages,
              ElementsAre(L"OptimizeForLocalOrders is not supported because the routes have different Capacities.",
                          L"OptimizeForLocalOrders is not supported because one or more orders has a time window."));
}

TEST(Settings, ValuesOutOfRangeAreIgnoredOrRefused) {
  Street street({1});
  street.problem.set_objective_params({.spatial_clustering = true});
  street.overrides.values = {{L"OptimizeForLocalOrders", 104}, {L"VrpNListMinCount", -5}};
  Solve solve(street);
  EXPECT_EQ(solve.folder().settings().nlist_min_count, General::kUnlimited);
  EXPECT_EQ(solve.folder().settings().insertion_candidate_count, 40);
  EXPECT_FALSE(solve.folder().settings().local_orders);

  // The overrides changed after the first Solve was built, so a new one is needed to read them.
  // This value makes initialization fail instead of being replaced.
  street.overrides.values = {{L"VrpSimpleTSPIterated3OptThreshold", 1}};
  EXPECT_EQ(Solve(street).initialized().status, Status::kInvalidArgument);
}

// Capacity 5 takes two dropoffs of 2, and a third would make 6. The loader therefore renews after
// orders 2 and 4, no earlier than it must.
TEST(Loader, AddsRenewalsAsLateAsPossibleUnlessStopsOtherThanOrdersAreGiven) {
  Street street({10, 20, 30, 40, 50}, 2, 5);
  street.van.add_renewal(street.home, Duration{1});
  street.preassign_all();
  EXPECT_EQ(Solve(street).run().solution().summary().assigned_order_count, 5);
  Solve automatic(street);
  automatic.load();
  EXPECT_EQ(automatic.stops(1), "1 2 R 3 4 R 5");

  // The given stops become 1 R 2 3 4 5. The four orders after the renewal need 8, but once a
  // renewal is given the loader adds none itself. The stage still returns kOk; the failure shows
  // as a violation on a route left empty.
  street.loads[1].insert(street.loads[1].begin() + 1, {Stop_kind::kRenewal, street.home.id});
  Solve given(street);
  EXPECT_EQ(given.load(), Status::kOk);
  EXPECT_EQ(given.solution().route_violations(1), Violation::kCapacities);
  EXPECT_TRUE(given.solution().export_route(1).stops.empty());
}

// The first break falls due after 60 of travel: 30 to order 1, then 30 of the 40 to order 2, hence
// position 0.75. The second starts at 60 + 5 + 60 = 125, on the way home. After it 20 of travel
// remain, so the third is left out. The total is 140 of travel plus two breaks of 5.
TEST(Loader, TakesBreaksOnTheLegWhereTheyFallDueAndSkipsThoseNotNeeded) {
  Street street({30, 70});
  for (int id = 0; id < 3; ++id) {
    street.van.add_break(
        {.id = id, .kind = Break_kind::kMaxTravelTime, .duration = Duration{5}, .limit = Duration{60}});
  }
  street.preassign_all();
  Solve solve(street);
  solve.load();
  EXPECT_EQ(solve.stops(1), "1 B 2 B");
  const Route_export route = solve.solution().export_route(1);
  EXPECT_EQ(route.stops[2].relative_position, 0.75);
  // Stop 0 is the start depot, so index 4 is the second break.
  EXPECT_EQ(route.stops[4].service_start.value, 125);
  EXPECT_EQ(route.total_time.value, 150);
}

TEST(Loader, PlacesBreaksOfARouteWhoseRenewalsAreGiven) {
  // A break due after 25 minutes of travel is taken on the way out; one due after 1000 is not needed.
  for (const auto& [limit, stops] : {std::pair{25.0, "1 2 B R 3"}, std::pair{1000.0, "1 2 R 3"}}) {
    Street street({10, 20, 30}, 2, 5);
    street.van.add_renewal(street.home, Duration{1});
    street.van.add_break(
        {.id = 0, .kind = Break_kind::kMaxTravelTime, .duration = Duration{5}, .limit = Duration{limit}});
    // Order 2 is reached after 20 of travel and the depot lies another 20 away. A limit of 25 thus
    // falls 5 into the return leg, ahead of the renewal, while the whole route travels just 100
    // and never reaches 1000.
    street.preassign_all();
    street.loads[1].insert(street.loads[1].begin() + 2, {Stop_kind::kRenewal, street.home.id});
    Solve solve(street);
    EXPECT_EQ(solve.load(), Status::kOk);
    EXPECT_EQ(solve.solution().route_violations(1), 0) << limit;
    EXPECT_EQ(solve.stops(1), stops);
  }
}

TEST(Loader, PlacesBreaksAfterAGivenRenewalOrRefusesThemWhenTheyDoNotFit) {
  // Out at 0, home to renew from 40 to 41, back at 101.
  Break window{.id = 0, .kind = Break_kind::kTimeWindow, .duration = Duration{5}};
  window.time_window.set(Duration{50}, Duration{60}, Duration{60});
  const Break work{.id = 0, .kind = Break_kind::kMaxWorkTime, .duration = Duration{5}, .limit = Duration{45}};
  const Break travel{.id = 0, .kind = Break_kind::kMaxTravelTime, .duration = Duration{5}, .limit = Duration{25}};
  const struct {
    Break rest;
    double max_total_time;
    const char* stops;
    Violation_flags violations;
  } cases[] = {{window, kInfinity, "1 2 R B 3", 0},
               {work, kInfinity, "1 2 R B 3", 0},
               {travel, 106, "1 2 B R 3", 0},
               {travel, 105.5, "", Violation::kCannotInsertBreak}};
  for (const auto& [rest, max_total_time, stops, violations] : cases) {
    Street street({10, 20, 30}, 2, 5);
    street.van.add_renewal(street.home, Duration{1});
    street.van.add_break(rest);
    ASSERT_EQ(street.van.SetWorkday({.max_total_time = Duration{max_total_time}}), Status::kOk);
    street.preassign_all();
    street.loads[1].insert(street.loads[1].begin() + 2, {Stop_kind::kRenewal, street.home.id});
    Solve solve(street);
    ASSERT_EQ(solve.load(), Status::kOk);
    EXPECT_EQ(solve.solution().route_violations(1), violations) << stops;
    EXPECT_EQ(solve.stops(1), stops);
    // A route whose break could not be placed is left without stops, so there is no schedule to
    // check.
    if (violations) continue;
    const Route_export route = solve.solution().export_route(1);
    EXPECT_EQ(route.total_time.value, 106) << stops;
    // The renewal takes on what order 3 delivers.
    const auto renewal = std::ranges::find(route.stops, Stop_kind::kRenewal, &Stop_export::kind);
    ASSERT_NE(renewal, route.stops.end());
    EXPECT_EQ(renewal->loaded[0], 2) << stops;
    // A break taken before the renewal delays it by its 5, from 40 to 45; a break after it leaves
    // the start at 40.
    EXPECT_EQ(renewal->service_start.value, rest.kind == Break_kind::kMaxTravelTime ? 45 : 40) << stops;
  }
}

// The second stop is in turn a repeated order, an order that does not exist, a break the route
// lacks and a renewal it lacks. These refuse the whole load, unlike broken rules, which are
// reported as violations.
TEST(Loader, RefusesStopsThatTheRouteCannotHave) {
  for (const Load_item item : {Load_item{Stop_kind::kOrder, 1}, Load_item{Stop_kind::kOrder, 9},
                               Load_item{Stop_kind::kBreak, 0}, Load_item{Stop_kind::kRenewal, 1}}) {
    Street street({10});
    street.loads[1] = {{Stop_kind::kOrder, 1}, item};
    EXPECT_EQ(Solve(street).load(), Status::kRefused);
  }
}

TEST(Loader, RefusesARouteThatAlreadyHoldsStopsAndLeavesItAsItWas) {
  Street street({10, 20});
  street.preassign(street[1], street.van);
  Solve solve(street);
  ASSERT_EQ(solve.load(), Status::kOk);
  ASSERT_EQ(solve.construct(), Status::kOk);
  const std::string built = solve.stops(1);
  // Two one-digit ids and a space: construction has added order 2 to the preassigned order 1.
  ASSERT_EQ(built.size(), 3u);

  General::Engine engine(std::pmr::get_default_resource());
  // A second loader and a second solution on the same folder work on the route already built.
  // Setting the stops succeeds; the refusal comes when they are executed.
  const Handle<Loader> again = engine.create_loader(solve.folder());
  const Handle<Solution> view = engine.create_solution(solve.folder());
  ASSERT_EQ(again->set_route_stops(1, {{Stop_kind::kOrder, 2}}), Status::kOk);
  EXPECT_EQ(again->execute(*view), Status::kRefused);
  EXPECT_EQ(solve.stops(1), built);
  check_solution(street.problem, solve.solution());
  // After a reset the same stops load.
  ASSERT_EQ(again->reset(), Status::kOk);
  EXPECT_EQ(again->execute(*view), Status::kOk);
  EXPECT_EQ(solve.stops(1), "2");
}

// Order 1 must be last but order 2 follows it, and two orders exceed the limit of one. Both flags
// must be set together, while the load itself returns kOk.
TEST(Loader, ReportsTheRulesThatGivenStopsBreak) {
  Street street({10, 20});
  street[1].anchor_rule = Anchor_rule::kLast;
  street.van.set_max_num_orders(1);
  street.preassign_all();
  Solve solve(street);
  EXPECT_EQ(solve.load(), Status::kOk);
  EXPECT_EQ(solve.solution().route_violations(1), Violation::kAnchor | Violation::kMaxOrderCount);
}

// Order 1 is not open until 500, so the loaded route runs late. Once order 2 replaces it, the stop
// can be reached after 20, well before its outbound time of 100. Times kept from the old schedule
// would wrongly break that limit.
TEST(RouteEvaluation, AnEarlierScheduleDoesNotCountAgainstAnOutboundTime) {
  Street street({10, 20});
  street[1].time_window.set(Duration{500}, Duration{600}, Duration{600});
  street[2].set_inbound_arrive_outbound_depart_time(Duration{-kInfinity}, Duration{100});
  street.preassign(street[1], street.van);
  Solve solve(street);
  solve.load();
  // Edits a copy, so the folder's own route stays as loaded. Position 0 is the start depot, which
  // makes order 1 position 1.
  General::Route_sequence sequence = solve.folder().routes()[0].sequence();
  sequence.remove_stop(1);
  sequence.insert_stop(1, General::Stop::of_order(*solve.folder().find_order(2)));
  EXPECT_EQ(sequence.evaluate(), 0u);
}

/// A zone that takes every order and counts how often it is asked.
struct Counting_zone final : Route::Zone {
  double penalty_at(Point) const override {
    ++questions;
    return 0;
  }
  mutable int questions = 0;
};

TEST(RouteEvaluation, TryingAnInsertionLeavesTheRestOfTheRouteUnexamined) {
#ifdef TRAVEXOR_VRP_VERIFY_INSERTIONS
  GTEST_SKIP() << "This build checks every trial against evaluating the whole route.";
#endif
  Street street({10, 20, 30, 40, 50, 60, 70, 80});
  Counting_zone zone;
  street.van.zone = &zone;
  street.preassign_all();
  // Created after preassign_all, so it is known to the problem but not part of the route.
  const Order& newcomer = street.order({35, 5});
  Solve solve(street);
  ASSERT_EQ(solve.load(), Status::kOk);
  const General::Route_record& route = solve.folder().routes()[0];
  const General::Route_sequence& sequence = route.sequence();
  const General::Stop stop = General::Stop::of_order(*solve.folder().find_order(newcomer.id));
  General::Insertion_evaluator evaluator(route, sequence);
  // Read after the evaluator is built, so questions asked while loading or preparing do not count.
  // From here on no trial may ask the zone anything, not even about the newcomer.
  const int before = zone.questions;
  // Starts at 1 because nothing can go before the start depot; the last position is just before
  // the final stop.
  for (int position = 1; position < sequence.size(); ++position) {
    General::Route_evaluation trial{.stats = sequence.order_stats()};
    EXPECT_EQ(evaluator.try_position(stop, position, kInfiniteCost, trial), 0u) << "position " << position;
  }
  // Each trial works from what the route keeps of itself; a full evaluation would ask about all eight orders again.
  EXPECT_EQ(zone.questions, before);
}

}  // namespace
}  // namespace VRP::Testing
