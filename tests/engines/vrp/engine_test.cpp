#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include <gmock/gmock.h>

#include "engines/vrp/environment.h"
#include "tests/engines/vrp/md_solve.h"
#include "tests/support/basics/failing_allocations.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/travexor/vrp/general/solution_checker.h"

namespace VRP::Testing {
namespace {

using testing::ElementsAre;
using testing::Pair;

/// A depot at the origin and orders at the given points; route IDs and order IDs count from 1.
struct Town : Test_problem {
  explicit Town(std::initializer_list<Point> points, int dimensions = 1)
      : Test_problem(dimensions), home(depot({0, 0})) {
    for (const Point& at : points) order(at, 1);
  }
  Order& operator[](int32_t id) { return *problem.find_order(id); }
  Route& van(double capacity = 1000) {
    Route& route = this->route(home, capacity);
    route.SetWorkday({.earliest_start = Duration{0}, .latest_start = Duration{0}});
    return route;
  }

  Depot& home;
};

TEST(MediumDensity, TwoVansSplitAStreetOnEachSideOfTheDepot) {
  Town town({{1, 0}, {2, 0}, {3, 0}, {-1, 0}, {-2, 0}, {-3, 0}});
  town.van(3);
  town.van(3);
  Md_solve solve(town);
  ASSERT_EQ(solve.run(), Status::kOk);
  check_solution(town.problem, solve.solution());
  // Each van drives out three blocks and back: 12 in all, by hand.
  EXPECT_DOUBLE_EQ(solve.solution().summary().total_distance, 12);
  const auto served = [&](int32_t route) {
    std::string stops = solve.stops(route);
    std::ranges::sort(stops);
    return stops;
  };
  EXPECT_THAT((std::vector{served(1), served(2)}), testing::UnorderedElementsAre("  123", "  456"));
}

TEST(MediumDensity, WindowsDecideWhoIsLeftOutAndWhoIsLate) {
  Town town({{10, 0}, {0, 10}, {0, -4}});
  town[1].time_window.set(Duration{0}, Duration{5}, Duration{5});  // Hard: 10 blocks away, it cannot be reached by 5.
  town[2].time_window.set(Duration{0}, Duration{5}, Duration{kInfinity});              // Soft: served late by 5.
  town[3].set_inbound_arrive_outbound_depart_time(Duration{-kInfinity}, Duration{6});  // The route cannot be back by 6.
  town.van();
  Md_solve solve(town);
  ASSERT_EQ(solve.run(), Status::kOk);
  check_solution(town.problem, solve.solution());
  EXPECT_EQ(solve.stops(1), "2");
  const Route_export route = solve.solution().export_route(1);
  EXPECT_DOUBLE_EQ(route.stops[1].violation_time.value, 5);
  EXPECT_DOUBLE_EQ(route.violation_time.value, 5);
  const auto unassigned = solve.solution().export_unassigned_orders().orders;
  ASSERT_EQ(unassigned.size(), 2u);
  EXPECT_TRUE(unassigned.at(1) & Violation::kHardTimeWindow);
  EXPECT_TRUE(unassigned.at(3) & Violation::kInboundOutbound);
}

TEST(MediumDensity, TheSecondCapacityNeedsASecondVan) {
  Town town({{1, 0}, {2, 0}}, 2);
  town[1].set_dropoff_qty({0, 3});
  town[2].set_dropoff_qty({0, 3});
  town.van(1000).set_capacity({10, 4});
  town.van(1000).set_capacity({10, 4});
  Md_solve solve(town);
  ASSERT_EQ(solve.run(), Status::kOk);
  check_solution(town.problem, solve.solution());
  EXPECT_EQ(solve.solution().summary().used_route_count, 2);
}

TEST(MediumDensity, AnchorsSpecialtiesAndHardZonesChooseRouteAndPlace) {
  Town town({{-1, 0}, {-2, 0}, {-3, 0}, {8, 0}, {9, 0}});
  town[2].anchor_rule = Anchor_rule::kFirst;
  town[3].anchor_rule = Anchor_rule::kLast;
  town[4].add_specialty(7);
  Route& plain = town.van();
  Route& special = town.van();
  special.add_specialty(7);
  town.zones.emplace_back(5, true);
  plain.zone = &town.zones.back();
  Md_solve solve(town);
  ASSERT_EQ(solve.run(), Status::kOk);
  check_solution(town.problem, solve.solution());
  // 8 blocks against 6 for 1 2 3; one route for all five would drive 26 blocks against 8 + 18.
  EXPECT_EQ(solve.stops(plain.id), "2 1 3");
  EXPECT_EQ(solve.stops(special.id), "4 5");
}

TEST(MediumDensity, InboundTimesDelayTheStartWithinTheWorkday) {
  Town town({{2, 0}});
  town[1].set_inbound_arrive_outbound_depart_time(Duration{50}, Duration{kInfinity});
  town.van().SetWorkday({.earliest_start = Duration{0}, .latest_start = Duration{100}});
  Md_solve solve(town);
  ASSERT_EQ(solve.run(), Status::kOk);
  check_solution(town.problem, solve.solution());
  EXPECT_DOUBLE_EQ(solve.solution().export_route(1).stops.front().service_start.value, 50);
}

TEST(MediumDensity, ARouteThatCannotReachItsEndDepotIsReportedAndUnused) {
  Town town({{1, 0}});
  Depot& far = town.depot({5, 0});
  town.van().SetEndDepot(far, Duration{0});
  town.van();
  town.calc.odd_legs[{town.home.node, far.node}] = Impedance::unreachable();
  Md_solve solve(town);
  ASSERT_EQ(solve.run(), Status::kOk);
  EXPECT_EQ(solve.solution().route_violations(1), Violation::kUnreachable);
  EXPECT_EQ(solve.solution().export_route(1).violations, Violation::kUnreachable);
  EXPECT_EQ(solve.stops(2), "1");
}

TEST(MediumDensity, AnOrderThatNoVanCanLeaveIsLeftOutAsUnreachable) {
  Town town({{1, 0}, {2, 0}});
  town.van();
  Md_solve solve(town);
  // Once the problem is finished, order 2 moves to a side of its street that a van can drive into but not out of, as
  // when the side of an order without U-turns is chosen for it.
  for (const int32_t to : {town.home.node, town[1].node})
    town.calc.odd_legs[{town[2].node, to}] = Impedance::unreachable();
  ASSERT_EQ(solve.run(), Status::kOk);
  EXPECT_EQ(solve.stops(1), "1");
  EXPECT_THAT(solve.solution().export_unassigned_orders().orders, ElementsAre(Pair(2, Violation::kUnreachable)));
}

TEST(MediumDensity, AnOrderThatEachVanRefusesForAReasonOfItsOwnSaysBoth) {
  Town town({{1, 0}});
  // The first van has the order's specialty but cannot drive back from it; the second, from a depot of its own, lacks
  // the specialty.
  town.van().add_specialty(8);
  town.route(town.depot({2, 0})).add_specialty(7);
  town[1].add_specialty(8);
  town.calc.odd_legs[{town[1].node, town.home.node}] = Impedance::unreachable();
  Md_solve solve(town);
  ASSERT_EQ(solve.run(), Status::kOk);
  EXPECT_THAT(solve.solution().export_unassigned_orders().orders,
              ElementsAre(Pair(1, Violation::kUnreachable | Violation::kSpecialty)));
}

TEST(MediumDensity, LoadedRoutesKeepTheirSequenceOrReportWhatTheyBreak) {
  Town town({{3, 0}, {1, 0}, {2, 0}, {-5, 0}, {-6, 0}});
  Route& first = town.van(10);
  Route& small = town.van(1);
  town.preassign(town[1], first);
  town.preassign(town[2], first);
  town.preassign(town[4], small);
  town.preassign(town[5], small);
  Md_solve solve(town);
  ASSERT_EQ(solve.run(), Status::kOk);
  EXPECT_EQ(solve.solution().route_violations(small.id), Violation::kCapacities);
  EXPECT_EQ(solve.solution().route_violations(first.id), 0u);
  // Order 3 may go anywhere, but 1 stays before 2 although 2 1 would be shorter.
  const std::string stops = solve.stops(first.id);
  EXPECT_LT(stops.find('1'), stops.find('2'));
  EXPECT_NE(stops.find('3'), std::string::npos);
}

TEST(MediumDensity, ConstructionSaysSoWhenAnOrderThatKeepsItsRouteDoesNotFit) {
  Town town({{1, 0}, {2, 0}});
  Route& van = town.van(1);
  town.van(10);
  town[1].set_dropoff_qty({2});
  town[1].set_assignment_rule(Assignment_rule::kPreserveRoute, van.id, std::nullopt);
  Md_solve solve(town);
  ASSERT_EQ(solve.preprocess(), Status::kOk);
  ASSERT_EQ(solve.load(), Status::kOk);
  EXPECT_EQ(solve.construct(), Status::kRouteFixedOrderLeft);
  EXPECT_THAT(solve.solution().export_unassigned_orders().orders, ElementsAre(Pair(1, Violation::kCapacities)));
}

TEST(MediumDensity, ConstructionTakesAPlaceThatBreaksNothingOverACheaperOneThatBreaksACapacity) {
  // The far order fills the small van first. The near one would take it over its capacity by so little that even the
  // penalty of construction costs less than the big van's fixed cost: construction alone must put it on the big van.
  Town town({{2, 0}, {1, 0}});
  town[2].set_dropoff_qty({0x1p-20});
  Route& small = town.van(1);
  Route& big = town.van(10);
  ASSERT_EQ(big.SetCostParams({.fixed_cost = 5000}), Status::kOk);
  Md_solve solve(town);
  ASSERT_EQ(solve.preprocess(), Status::kOk);
  ASSERT_EQ(solve.load(), Status::kOk);
  ASSERT_EQ(solve.construct(), Status::kOk);
  check_solution(town.problem, solve.solution());
  EXPECT_EQ(solve.stops(small.id), "1");
  EXPECT_EQ(solve.stops(big.id), "2");
}

/// Counts the costs asked for.
class Counting_calc final : public Impedance_calc {
 public:
  bool is_plain() const override { return true; }
  bool is_same(const Impedance_calc& other) const override { return this == &other; }
  Impedance get_impedance(int32_t, int32_t) const override {
    ++asked;
    return {Duration{1}, Distance{1}};
  }
  mutable int asked = 0;
};

TEST(MediumDensity, PostprocessingPutsBackEveryOrderThatARouteStillHasRoomFor) {
  // Nothing is constructed or searched, as when a search cut short by its time limit ends with room on its routes:
  // postprocessing alone must fill them, and what it leaves out must say why.
  Town town({{1, 0}, {2, 0}, {-1, 0}, {-2, 0}, {3, 0}});
  town[5].set_dropoff_qty({3});
  town.van(2);
  town.van(2);
  Md_solve solve(town);
  ASSERT_EQ(solve.preprocess(), Status::kOk);
  ASSERT_EQ(solve.load(), Status::kOk);
  ASSERT_EQ(solve.postprocess(), Status::kOk);
  check_solution(town.problem, solve.solution());
  EXPECT_EQ(solve.solution().summary().used_route_count, 2);
  EXPECT_THAT(solve.solution().export_unassigned_orders().orders, ElementsAre(Pair(5, Violation::kCapacities)));
}

TEST(MediumDensity, PostprocessingPutsBackAnOrderForWhichItsOwnMovesMadeRoom) {
  // The van with the specialty starts full; moving order 2 to the other van, beside order 3, saves six blocks and
  // leaves room for order 4, which only that van may serve.
  Town town({{1, 0}, {-3, 0}, {-3, 0}, {2, 0}});
  Route& special = town.van(2);
  Route& plain = town.van(2);
  special.add_specialty(7);
  town[4].add_specialty(7);
  town.loads[special.id] = {{Stop_kind::kOrder, 1}, {Stop_kind::kOrder, 2}};
  town.loads[plain.id] = {{Stop_kind::kOrder, 3}};
  Md_solve solve(town);
  ASSERT_EQ(solve.preprocess(), Status::kOk);
  ASSERT_EQ(solve.load(), Status::kOk);
  ASSERT_EQ(solve.postprocess(), Status::kOk);
  check_solution(town.problem, solve.solution());
  EXPECT_THAT(solve.stops(special.id), testing::AnyOf("1 4", "4 1"));
  EXPECT_THAT(solve.solution().export_unassigned_orders().orders, testing::IsEmpty());
}

TEST(MediumDensity, PostprocessingPutsBackAnOrderThatKeepsItsRouteBeforeOthersTakeItsRoom) {
  // The van has room for one order: the one that must keep the van beats the free one, though it comes later.
  Town town({{1, 0}, {2, 0}});
  Route& van = town.van(1);
  town[2].set_assignment_rule(Assignment_rule::kPreserveRoute, van.id, std::nullopt);
  Md_solve solve(town);
  ASSERT_EQ(solve.preprocess(), Status::kOk);
  ASSERT_EQ(solve.load(), Status::kOk);
  ASSERT_EQ(solve.postprocess(), Status::kOk);
  check_solution(town.problem, solve.solution());
  EXPECT_EQ(solve.stops(van.id), "2");
  EXPECT_THAT(solve.solution().export_unassigned_orders().orders, ElementsAre(Pair(1, Violation::kCapacities)));
}

TEST(MediumDensity, AVanWithRoomForFewerOrdersServesTheRevenueFirst) {
  // Plans rank by the revenue that they serve before the orders they serve and their cost: the van takes the order
  // that pays, though the others lie nearer and are more, and postprocessing alone puts it first too.
  for (const bool search : {true, false}) {
    SCOPED_TRACE(search ? "solved" : "put back");
    Town town({{1, 0}, {1, 0}, {5, 0}});
    town[3].set_dropoff_qty({2});
    town[3].set_revenue(100);
    town.van(2);
    Md_solve solve(town);
    if (search) {
      ASSERT_EQ(solve.run(), Status::kOk);
    } else {
      ASSERT_EQ(solve.preprocess(), Status::kOk);
      ASSERT_EQ(solve.load(), Status::kOk);
      ASSERT_EQ(solve.postprocess(), Status::kOk);
    }
    check_solution(town.problem, solve.solution());
    EXPECT_EQ(solve.stops(1), "3");
  }
}

TEST(MediumDensity, ARevenueFarBelowOneSteersTheSearchAsAnyOtherDoes) {
  // One order of revenue among orders of none ranks the same whatever the amount, so the plans agree. Priced per unit
  // of revenue, an amount near the least double overflowed: leaving out an order cost not a number, and the search
  // could not move.
  const auto solve = [](double revenue) {
    Town town(
        {{1, 5}, {2, -3}, {-1, 4}, {3, 3}, {-2, -2}, {4, -1}, {-3, 1}, {5, 2}, {-4, -4}, {2, 2}, {-1, -1}, {6, 0}});
    town[1].set_revenue(revenue);
    town.van(5);
    town.van(5);
    town.overrides.values[L"VrpMdIterations"] = 300;
    Md_solve solve(town);
    EXPECT_EQ(solve.run(), Status::kOk);
    check_solution(town.problem, solve.solution());
    const Solution_summary summary = solve.solution().summary();
    EXPECT_TRUE(std::isfinite(summary.objective_value)) << revenue;
    return std::tuple(solve.stops(1), solve.stops(2), summary.total_distance, summary.objective_value);
  };
  EXPECT_EQ(solve(1e-310), solve(1));
}

TEST(MediumDensity, RefusesBreaksPairsAndSecondWindowsBeforeReadingACost) {
  Counting_calc calc;
  Problem problem(std::pmr::get_default_resource(), true, 1);
  Depot& depot = *problem.add_depot(0);
  depot.set_location(0);
  Route& route = *problem.add_route(1, calc);
  route.SetStartDepot(depot, Duration{0});
  route.SetEndDepot(depot, Duration{0});
  Medium_density::Engine engine(std::pmr::get_default_resource());
  EXPECT_TRUE(engine.incompatibilities(problem).empty());

  route.add_break(
      {.duration = Duration{5}, .time_window = {.earliest = 10, .latest = 20, .hard_latest = 20, .kind = 2}});
  Order& pickup = *problem.add_order(1);
  Order& delivery = *problem.add_order(2);
  pickup.set_pickup_qty({1});
  delivery.set_dropoff_qty({1});
  ASSERT_EQ(problem.add_order_pair(&pickup, &delivery, Duration{kInfinity}), Status::kOk);
  delivery.time_window = {.earliest = 0, .latest = 50, .hard_latest = 50, .gap_start = 10, .gap_end = 20};
  delivery.time_window.classify();
  EXPECT_EQ(engine.incompatibilities(problem).size(), 3u);
  EXPECT_EQ(calc.asked, 0);
  EXPECT_EQ(engine.create_environment(problem, nullptr).status, Status::kUnsupportedProblem);
}

TEST(MediumDensity, SolvesAgainAfterTheLoaderClearsTheRoutes) {
  Town town({{1, 0}, {2, 2}, {3, -1}, {-2, 4}, {-3, -3}, {5, 5}});
  town.van(3);
  town.van(3);
  Md_solve solve(town);
  ASSERT_EQ(solve.run(), Status::kOk);
  const std::string first = solve.stops(1) + "|" + solve.stops(2);
  for (Status (Md_solve::*stage)() :
       {&Md_solve::load, &Md_solve::construct, &Md_solve::improve, &Md_solve::postprocess}) {
    ASSERT_EQ((solve.*stage)(), Status::kOk);
  }
  check_solution(town.problem, solve.solution());
  EXPECT_EQ(solve.stops(1) + "|" + solve.stops(2), first);
}

TEST(MediumDensity, NeverDrivesALegThatTheMatrixLacks) {
  // Ten orders on a ring; only the legs to the next order, to the depot and from it exist.
  Test_problem ring;
  Depot& home = ring.depot({0, 0});
  for (int i = 0; i < 10; ++i) ring.order({std::cos(i * 0.628) * 10, std::sin(i * 0.628) * 10}, 1);
  ring.route(home, 6);
  ring.route(home, 6);
  for (int from = 1; from <= 10; ++from) {
    for (int to = 1; to <= 10; ++to) {
      if (to != from && to != from % 10 + 1) ring.calc.odd_legs[{from, to}] = Impedance::unreachable();
    }
  }
  Md_solve solve(ring);
  ASSERT_EQ(solve.run(), Status::kOk);
  check_solution(ring.problem, solve.solution());
  EXPECT_EQ(solve.solution().summary().assigned_order_count, 10);
  for (const Route_export& route : solve.solution().export_routes().routes) {
    for (const Stop_export& stop : route.stops) EXPECT_LT(stop.leg_travel_time.value, 1e6);
  }
}

/// Once armed, cancels on its second question; remembers who asked. Construction asks too, every 2 ms, so a loaded
/// machine must not make it the one cancelled.
class Cancel_later final : public Environment::Interrupt {
 public:
  bool is_interrupted() const override {
    askers.insert(std::this_thread::get_id());
    return armed && ++asked > 1;
  }
  std::atomic<bool> armed = false;
  mutable std::atomic<int> asked = 0;
  mutable std::set<std::thread::id> askers;
};

TEST(MediumDensity, ACancelStopsTheSearchAndIsAskedOnlyByTheCallingThread) {
  Town town({{1, 0}, {2, 2}, {3, -1}, {-2, 4}, {-3, -3}, {5, 5}, {6, 1}, {-7, 2}});
  town.van(4);
  town.van(4);
  Md_overrides overrides;
  overrides.texts[L"VrpMdParallel"] = L"ThreadCount=4";
  overrides.numbers[L"VrpMdIterations"] = 1e9;
  Cancel_later cancel;
  Md_solve solve(town, &cancel, &overrides);
  ASSERT_EQ(solve.initialized().status, Status::kOk);
  ASSERT_EQ(solve.preprocess(), Status::kOk);
  ASSERT_EQ(solve.load(), Status::kOk);
  ASSERT_EQ(solve.construct(), Status::kOk);
  cancel.armed = true;
  EXPECT_EQ(solve.improve(), Status::kInterrupted);
  EXPECT_THAT(cancel.askers, ElementsAre(std::this_thread::get_id()));
  check_solution(town.problem, solve.solution());
}

/// A search on four threads, of a town whose plan construction has made, that runs out of memory or of threads.
class SearchOutOfMemory : public testing::Test {
 protected:
  void SetUp() override {
    town_.van(4);
    overrides_.texts[L"VrpMdParallel"] = L"ThreadCount=4";
    solve_.emplace(town_, nullptr, &overrides_);
    ASSERT_EQ(solve_->initialized().status, Status::kOk);
    ASSERT_EQ(solve_->preprocess(), Status::kOk);
    ASSERT_EQ(solve_->load(), Status::kOk);
    ASSERT_EQ(solve_->construct(), Status::kOk);
  }

  /// The search says why, and leaves the plan whole.
  void ExpectFailure(Status improved, Status expected) {
    EXPECT_EQ(improved, expected);
    EXPECT_EQ(solve_->postprocess(), Status::kOk);
    check_solution(town_.problem, solve_->solution());
  }

  Town town_{{1, 0}, {2, 2}, {3, -1}, {-2, 4}};
  Md_overrides overrides_;
  std::optional<Md_solve> solve_;
};

// The threads share one search, so that it cannot go on with fewer: it says that a thread could not start, not that
// memory ran out, whether none starts or only the first.
TEST_F(SearchOutOfMemory, WhenItsThreadsCannotStart) {
  Status improved;
  {
    const kovu::test::NoNewThreads no_threads;
    improved = solve_->improve();
  }
  ExpectFailure(improved, Status::kThreadNotStarted);
  {
    const kovu::test::FewNewThreads one(1);
    improved = solve_->improve();
  }
  ExpectFailure(improved, Status::kThreadNotStarted);
}

#ifdef KOVU_FAILS_ALLOCATIONS
// A thread's state is one allocation of the size of its task, a table of its functions and five pointers: that of the
// second thread fails while the first one runs.
TEST_F(SearchOutOfMemory, WhenTheStateOfAThreadCannotBeAllocated) {
  constexpr size_t kThreadStateSize = 6 * sizeof(void*);
  kovu::test::failing_thread = std::this_thread::get_id();
  kovu::test::allocations_before_failure = 1;
  kovu::test::fail_allocation_of = kThreadStateSize;
  const Status improved = solve_->improve();
  const bool failed = kovu::test::fail_allocation_of == 0;
  kovu::test::fail_allocation_of = 0;
  kovu::test::allocations_before_failure = 0;
  kovu::test::failing_thread = std::thread::id();
  EXPECT_TRUE(failed) << "the thread's state was asked for";
  ExpectFailure(improved, Status::kOutOfMemory);
}
#endif

TEST(MediumDensity, ReadsTheThreadCountFromText) {
  using Medium_density::parse_parallel_setting;
  EXPECT_EQ(parse_parallel_setting(L"ThreadCount=4"), 4);
  EXPECT_EQ(parse_parallel_setting(L" ThreadCount = 2 ; Other=x"), 2);
  EXPECT_EQ(parse_parallel_setting(L""), 1);
  for (const wchar_t* bad :
       {L"ThreadCount=four", L"ThreadCount=0", L"ThreadCount=", L"ThreadCount", L"ThreadCount=99999"}) {
    EXPECT_EQ(parse_parallel_setting(bad), std::nullopt) << testing::PrintToString(std::wstring(bad));
  }
  Town town({{1, 0}});
  town.van();
  Md_overrides overrides;
  overrides.texts[L"VrpMdParallel"] = L"ThreadCount=four";
  Md_solve solve(town, nullptr, &overrides);
  EXPECT_EQ(solve.initialized().status, Status::kInvalidArgument);
}

TEST(MediumDensity, ExportsDepotsAndOrdersWithTheGoodsTheyLoadAndUnload) {
  Town town({{1, 0}, {2, 0}});
  town[1].set_dropoff_qty({4});
  town[2].set_pickup_qty({3});
  town[2].set_dropoff_qty({0});
  town.van();
  Md_solve solve(town);
  ASSERT_EQ(solve.run(), Status::kOk);
  const Route_export route = solve.solution().export_route(1);
  ASSERT_EQ(route.stops.size(), 4u);
  EXPECT_EQ(route.stops[0].kind, Stop_kind::kDepot);
  EXPECT_EQ(route.stops[3].kind, Stop_kind::kDepot);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(route.stops[i].sequence, i + 1);
  EXPECT_EQ(route.stops[0].loaded[0], 4);
  EXPECT_EQ(route.stops[3].unloaded[0], 3);
  const Stop_export& first_order = route.stops[1].id == 1 ? route.stops[1] : route.stops[2];
  EXPECT_EQ(first_order.unloaded[0], 4);
  EXPECT_DOUBLE_EQ(route.distance.value, 4);
}

TEST(MediumDensity, ARoutePaysItsFixedCostTimeOvertimeAndDistance) {
  Town town({{3, 0}});
  town[1].SetSvcTime(Duration{1});
  Route& van = town.van();
  van.SetWorkday({.earliest_start = Duration{0}, .latest_start = Duration{0}, .overtime_start = Duration{4}});
  van.SetCostParams(
      {.fixed_cost = 10, .cost_per_unit_time = 2, .cost_per_unit_overtime = 5, .cost_per_unit_distance = 3});
  Md_solve solve(town);
  ASSERT_EQ(solve.run(), Status::kOk);
  // 7 units of time, 3 of them overtime, and 6 blocks: 10 + 2 * 7 + (5 - 2) * 3 + 3 * 6.
  const Route_export route = solve.solution().export_route(van.id);
  EXPECT_DOUBLE_EQ(route.total_time.value, 7);
  EXPECT_DOUBLE_EQ(route.cost, 51);
}

TEST(MediumDensity, TheCheaperOfTwoVansGetsTheWork) {
  Town town({{3, 0}, {4, 0}});
  Route& dear = town.van();
  dear.SetCostParams({.cost_per_unit_time = 1, .cost_per_unit_overtime = 1, .cost_per_unit_distance = 5});
  Route& cheap = town.van();
  cheap.SetCostParams({.cost_per_unit_time = 1, .cost_per_unit_overtime = 1, .cost_per_unit_distance = 1});
  Md_solve solve(town);
  ASSERT_EQ(solve.run(), Status::kOk);
  EXPECT_EQ(solve.stops(dear.id), "");
  EXPECT_THAT(solve.stops(cheap.id), testing::AnyOf("1 2", "2 1"));
}

}  // namespace
}  // namespace VRP::Testing
