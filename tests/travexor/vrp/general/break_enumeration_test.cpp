#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/travexor/vrp/general/solution_checker.h"
#include "tests/travexor/vrp/general/test_problem.h"

namespace VRP::Testing {
namespace {

constexpr double kSlack = 1e-6;

/// The cheapest route over every subset and sequence of the orders when the route's two maximum-time breaks may be
/// taken anywhere on its legs: with travel breaks the driving before the first, between the two and after the second
/// keeps to the limits; with work breaks each starts before its limit of work, breaks included. A break falls due only
/// where the route would run past its allowance before it ends. Gives the most orders served and, for that many, the
/// smallest cost.
std::pair<int, double> best_route(const Test_problem& input, const Route& route, Break_kind kind, double first_limit,
                                  double second_limit, double first_duration, double second_duration) {
  std::vector<const Order*> orders;
  for (const auto& [id, order] : input.problem.orders()) orders.push_back(&order);
  std::pair<int, double> best{0, 0};
  for (unsigned set = 1; set < 1u << orders.size(); ++set) {
    std::vector<const Order*> visits;
    double service = 0;
    for (size_t i = 0; i < orders.size(); ++i) {
      if (set & (1u << i)) {
        visits.push_back(orders[i]);
        service += orders[i]->service_time;
      }
    }
    std::ranges::sort(visits);  // The permutations follow the order of the pointers.
    do {
      double travel = 0;
      int32_t from = route.start_depot->node;
      for (const Order* order : visits) {
        travel += route.impedance_calc->get_impedance(from, order->node).time;
        from = order->node;
      }
      travel += route.impedance_calc->get_impedance(from, route.end_depot->node).time;
      double breaks = 0;
      if (kind == Break_kind::kMaxTravelTime) {
        if (travel > first_limit + 2 * second_limit + kSlack) continue;
        if (travel > first_limit + kSlack) breaks += first_duration;
        if (travel > first_limit + second_limit + kSlack) breaks += second_duration;
      } else {
        const double work = travel + service;
        if (work > first_limit + kSlack) breaks += first_duration;
        if (work + breaks > second_limit + kSlack) breaks += second_duration;
      }
      const double cost = travel + service + breaks;
      if (cost > route.workday.max_total_time.value + kSlack) continue;
      const int served = static_cast<int>(visits.size());
      if (served > best.first || (served == best.first && cost < best.second)) best = {served, cost};
    } while (std::ranges::next_permutation(visits).found);
  }
  return best;
}

TEST(MaxTimeBreaks, RoutesKeepTheLimitsAndMissTheCheapestRouteRarely) {
  for (const Break_kind kind : {Break_kind::kMaxTravelTime, Break_kind::kMaxWorkTime}) {
    int misses = 0;
    for (unsigned seed = 0; seed < 80 && !testing::Test::HasFailure(); ++seed) {
      SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + ", seed " + std::to_string(seed));
      unsigned state = seed * 7919u + 3;
      const auto pick = [&](unsigned count) {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 16) % count);
      };
      Test_problem input;
      const Depot& home = input.depot({0, 0});
      Route& van = input.route(home);
      for (int i = 0; i < 5; ++i) input.order({pick(13), pick(13)}).SetSvcTime(Duration{pick(4)});
      const double first_limit = 8 + pick(20);
      const double first_duration = 2 + pick(5);
      const double second_duration = 2 + pick(5);
      const double second_limit =
          kind == Break_kind::kMaxTravelTime ? 8 + pick(20) : first_limit + first_duration + 1 + pick(20);
      if (pick(2) == 1) {
        ASSERT_EQ(van.SetWorkday({.max_total_time = Duration{40 + 3 * pick(13)}}), Status::kOk);
      }
      ASSERT_EQ(
          van.add_break({.id = 0, .kind = kind, .duration = Duration{first_duration}, .limit = Duration{first_limit}}),
          Status::kOk);
      // The solver gives the last travel break its own limit for the drive to the end.
      ASSERT_EQ(van.add_break({.id = 1,
                               .kind = kind,
                               .duration = Duration{second_duration},
                               .limit = Duration{second_limit},
                               .final_limit = Duration{kind == Break_kind::kMaxTravelTime ? second_limit : kInfinity}}),
                Status::kOk);

      Solve solve(input);
      solve.run();
      check_solution(input.problem, solve.solution());
      const auto [served, cheapest] =
          best_route(input, van, kind, first_limit, second_limit, first_duration, second_duration);
      const int assigned = solve.solution().summary().assigned_order_count;
      const double cost = solve.solution().export_route(1).cost;
      ASSERT_LE(assigned, served);
      if (assigned == served) {
        EXPECT_GE(cost, cheapest - kSlack) << solve.stops(1);
      }
      if (assigned < served || cost > cheapest + kSlack) {
        ++misses;
      }
    }
    // The engine is a heuristic: it misses 3 of these routes with travel breaks and 1 with work breaks.
    EXPECT_LE(misses, kind == Break_kind::kMaxTravelTime ? 4 : 2) << static_cast<int>(kind);
  }
}

}  // namespace
}  // namespace VRP::Testing
