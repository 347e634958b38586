/*
 * Recomputes an exported solution from the problem's definitions and compares it with what the
 * solver reports. check_solution() gives the routes with stops to a Route_checker, which goes over
 * the stop list several times, once for each concern: legs, clock, orders, breaks, loads and
 * limits with cost. Afterwards the totals are compared and the orders counted, so that each one
 * turns up exactly once, routed or unassigned. Nearly all checks are EXPECTs, so one run can show
 * many differences.
 */
#include "tests/travexor/vrp/general/solution_checker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace VRP::Testing {
namespace {

constexpr double kSlack = 1e-6;

double arrival(const Stop_export& stop) { return stop.service_start.value - stop.wait_time.value; }
double departure(const Stop_export& stop) { return stop.service_start.value + stop.service_time.value; }

// Works on one route that has at least one stop, as front() and back() are read without a test. It
// holds references into the problem and the export, and visits_ points at the export's stops, so
// both must outlive it unchanged.
class Route_checker {
 public:
  Route_checker(const Problem& problem, const Route_export& exported)
      : problem_(problem), route_(problem.routes().at(exported.route_id)), exported_(exported), stops_(exported.stops) {
    for (const Stop_export& stop : stops_) {
      if (stop.kind == Stop_kind::kOrder) visits_.push_back(&stop);
    }
  }

  void check() const {
    SCOPED_TRACE("route " + std::to_string(route_.id));
    check_legs();
    check_clock();
    for (const Stop_export& stop : stops_) check_visit(stop);
    check_orders();
    check_breaks();
    for (int d = 0; d < problem_.capacity_count(); ++d) check_load(d);
    check_limits_and_cost();
  }

 private:
  const Order& order_at(const Stop_export& stop) const { return problem_.orders().at(stop.id); }

  template <class Amount>
  double sum(Amount Stop_export::*field) const {
    double total = 0;
    for (const Stop_export& stop : stops_) total += (stop.*field).value;
    return total;
  }

  // A break divides a leg, so travel is added up until the next stop with a place: 12 before a
  // break and 8 after it must match a leg of 20.
  void check_legs() const {
    EXPECT_EQ(stops_.front().id, route_.start_depot->id);
    EXPECT_EQ(stops_.back().id, route_.end_depot->id);
    int32_t from = -1;
    Impedance driven;
    for (const Stop_export& stop : stops_) {
      EXPECT_GE(stop.leg_travel_time.value, 0);
      driven = {Duration{driven.time + stop.leg_travel_time.value},
                Distance{driven.distance + stop.leg_distance.value}};
      if (stop.kind == Stop_kind::kBreak) continue;
      const int32_t to = stop.kind == Stop_kind::kOrder ? order_at(stop).node : problem_.depots().at(stop.id).node;
      // There is no leg before the first stop, where from is -1, nor to or from a depot with a
      // negative node. Both must show zero travel.
      const Impedance leg = from < 0 || to < 0 ? Impedance{} : route_.impedance_calc->get_impedance(from, to);
      EXPECT_NEAR(driven.time, leg.time, kSlack);
      EXPECT_NEAR(driven.distance, leg.distance, kSlack);
      from = to;
      driven = {};
    }
  }

  void check_clock() const {
    for (size_t i = 1; i < stops_.size(); ++i) {
      EXPECT_GE(stops_[i].wait_time.value, 0);
      EXPECT_NEAR(arrival(stops_[i]), departure(stops_[i - 1]) + stops_[i].leg_travel_time.value, kSlack)
          << "stop " << i;
    }
    // A route may stand before a depot that opens after its latest start.
    const double latest = std::max(route_.workday.latest_start.value, route_.start_depot->time_window.earliest);
    EXPECT_GE(arrival(stops_.front()), route_.workday.earliest_start.value - kSlack);
    EXPECT_LE(arrival(stops_.front()), latest + kSlack);
  }

  void check_visit(const Stop_export& stop) const {
    if (stop.kind == Stop_kind::kBreak) return;
    // Compares addresses, not ids, since a route may start and end at the same depot with
    // different service times. The end depot's value is the default that orders and renewals
    // replace.
    double service = &stop == &stops_.front() ? route_.start_depot_service_time : route_.end_depot_service_time;
    if (stop.kind == Stop_kind::kOrder) service = order_at(stop).service_time;
    if (stop.kind == Stop_kind::kRenewal) service = route_.renewals.at(stop.id).service_time;
    EXPECT_EQ(stop.service_time.value, service);
    const Time_window& window =
        stop.kind == Stop_kind::kOrder ? order_at(stop).time_window : problem_.depots().at(stop.id).time_window;
    check_window(stop, window);
    // Lateness against the soft end is allowed but has to be reported: with latest at 100, a start
    // at 112 shows 12.
    EXPECT_NEAR(stop.violation_time.value, std::max(stop.service_start.value - window.latest, 0.0), kSlack);
  }

  static void check_window(const Stop_export& stop, const Time_window& window) {
    EXPECT_GE(stop.service_start.value, window.earliest - kSlack) << "stop " << stop.sequence;
    EXPECT_LE(stop.service_start.value, window.hard_latest + kSlack) << "stop " << stop.sequence;
    EXPECT_FALSE(stop.service_start.value > window.gap_start + kSlack &&
                 stop.service_start.value < window.gap_end - kSlack);
  }

  void check_orders() const {
    EXPECT_EQ(std::ssize(visits_), exported_.order_count);
    EXPECT_LE(std::ssize(visits_), route_.max_order_count);
    int last_sequence = -1;
    for (const Stop_export* stop : visits_) {
      const Order& order = order_at(*stop);
      SCOPED_TRACE("order " + std::to_string(order.id));
      EXPECT_TRUE(std::ranges::includes(route_.specialties, order.specialties));
      EXPECT_FALSE(route_.zone && std::isinf(route_.zone->penalty_at(order.location)));
      EXPECT_EQ(order.assigned_route.value_or(route_.id), route_.id);
      // Anchors count among orders only, so a break or renewal may still stand before the first or
      // after the last.
      EXPECT_TRUE(order.anchor_rule != Anchor_rule::kFirst || stop == visits_.front());
      EXPECT_TRUE(order.anchor_rule != Anchor_rule::kLast || stop == visits_.back());
      EXPECT_GE(arrival(stops_.front()), order.inbound_arrive_time - kSlack);
      EXPECT_LE(departure(stops_.back()), order.outbound_depart_time + kSlack);
      if (order.pair) check_pair(*order.pair);
      if (order.assignment_rule != Assignment_rule::kPreserveRouteAndSequence) continue;
      // Sequence numbers must rise but may have gaps; starting from -1 lets 0 pass.
      EXPECT_GT(*order.assigned_sequence, last_sequence);
      last_sequence = *order.assigned_sequence;
    }
  }

  // Runs for both partners. An order that is not on the route gives end(), and the ASSERT fails
  // before that is dereferenced: a missing first is never less than second.
  void check_pair(const Order_pair& pair) const {
    const auto first = std::ranges::find(visits_, pair.first->id, &Stop_export::id);
    const auto second = std::ranges::find(visits_, pair.second->id, &Stop_export::id);
    ASSERT_TRUE(first < second && second != visits_.end());
    EXPECT_LE(arrival(**second) - departure(**first), pair.max_transit_time + kSlack);
  }

  // Breaks must be taken in the order of their definition. Travel time starts again at zero after
  // each, whereas work time runs on and adds the service of stops, breaks included, but no
  // waiting.
  void check_breaks() const {
    size_t taken = 0;
    double driven = 0;
    double worked = 0;
    for (const Stop_export& stop : stops_) {
      driven += stop.leg_travel_time.value;
      worked += stop.leg_travel_time.value;
      if (stop.kind == Stop_kind::kBreak) {
        const Break& rest = route_.breaks.at(taken++);
        EXPECT_EQ(stop.id, rest.id);
        EXPECT_EQ(stop.service_time, rest.duration);
        check_window(stop, rest.time_window);
        EXPECT_LE(rest.kind == Break_kind::kMaxWorkTime ? worked : driven, rest.limit.value + kSlack);
        driven = 0;
      }
      worked += stop.service_time.value;
    }
    if (taken < route_.breaks.size()) {
      // Only the first break not taken is examined. A time window break may not be left out; the
      // others may if the route ends within their limit. Service at the end depot comes after the
      // last chance for a break, so it is taken off the work time again.
      const Break& skipped = route_.breaks[taken];
      EXPECT_NE(skipped.kind, Break_kind::kTimeWindow);
      const double elapsed =
          skipped.kind == Break_kind::kMaxWorkTime ? worked - stops_.back().service_time.value : driven;
      EXPECT_LE(elapsed, skipped.limit.value + kSlack);
    } else if (taken > 0 && route_.breaks.back().kind == Break_kind::kMaxTravelTime) {
      EXPECT_LE(driven, route_.breaks.back().final_limit.value + kSlack);
    }
  }

  // for_orders is what was loaded for deliveries, for_depot what was picked up on the way, and
  // within_pairs what travels from one partner to the other. A stop at a depot or for renewal must
  // find for_orders at 0, takes off for_depot and loads anew, while pair goods stay on board.
  // Loading 9 fits drop-offs of 4 and 5 before the next renewal; loading 10 would fail there.
  void check_load(int dimension) const {
    double for_orders = 0;
    double for_depot = 0;
    double within_pairs = 0;
    for (const Stop_export& stop : stops_) {
      if (stop.kind == Stop_kind::kOrder) {
        const Order& order = order_at(stop);
        (order.pair ? within_pairs : for_orders) -= order.dropoff[dimension];
        (order.pair ? within_pairs : for_depot) += order.pickup[dimension];
      } else if (stop.kind != Stop_kind::kBreak) {
        EXPECT_NEAR(for_orders, 0, kSlack);
        EXPECT_NEAR(stop.unloaded[dimension], for_depot, kSlack);
        for_orders = stop.loaded[dimension];
        for_depot = 0;
      }
      EXPECT_GE(for_orders, -kSlack);
      EXPECT_LE(for_orders + for_depot + within_pairs, route_.capacities[dimension] + kSlack);
    }
  }

  void check_limits_and_cost() const {
    const Workday& day = route_.workday;
    const double duration = departure(stops_.back()) - arrival(stops_.front());
    const double distance = sum(&Stop_export::leg_distance);
    EXPECT_NEAR(exported_.total_time.value, duration, kSlack);
    EXPECT_NEAR(exported_.distance.value, distance, kSlack);
    EXPECT_NEAR(exported_.travel_time.value, sum(&Stop_export::leg_travel_time), kSlack);
    EXPECT_NEAR(exported_.wait_time.value, sum(&Stop_export::wait_time), kSlack);
    EXPECT_NEAR(exported_.violation_time.value, sum(&Stop_export::violation_time), kSlack);
    EXPECT_LE(duration, day.max_total_time.value + kSlack);
    EXPECT_LE(exported_.travel_time.value, day.max_total_travel_time.value + kSlack);
    EXPECT_LE(distance, day.max_total_distance.value + kSlack);

    double paid = duration;
    for (const Stop_export& stop : stops_) {
      if (stop.kind != Stop_kind::kBreak) continue;
      if (!std::ranges::find(route_.breaks, stop.id, &Break::id)->is_paid) paid -= stop.service_time.value;
    }
    // Paid time of 230 with overtime from 200 is 200 regular and 30 overtime. Unpaid breaks are
    // already taken off, so they do not bring overtime nearer.
    const double regular = std::min(paid, day.overtime_start.value);
    const Cost_params& rates = route_.costs;
    EXPECT_NEAR(exported_.cost,
                rates.fixed_cost + regular * rates.cost_per_unit_time +
                    (paid - regular) * rates.cost_per_unit_overtime + distance * rates.cost_per_unit_distance,
                kSlack);
  }

  const Problem& problem_;
  const Route& route_;
  const Route_export& exported_;
  const std::vector<Stop_export>& stops_;
  std::vector<const Stop_export*> visits_;
};

}  // namespace

void check_solution(const Problem& problem, const Solution& solution) {
  std::map<int32_t, int> mentions;
  double cost = 0;
  for (const Route_export& route : solution.export_routes().routes) {
    EXPECT_EQ(route.violations, 0u);
    cost += route.cost;
    // A route without stops has no front() or back() to check, but its cost still counts.
    if (!route.stops.empty()) Route_checker(problem, route).check();
    for (const Stop_export& stop : route.stops) {
      if (stop.kind == Stop_kind::kOrder) ++mentions[stop.id];
    }
  }
  EXPECT_NEAR(solution.summary().total_cost, cost, kSlack);
  // Has to come before the unassigned orders enter the map, as its size here is the number of
  // different routed orders.
  EXPECT_EQ(solution.summary().assigned_order_count, std::ssize(mentions));
  for (const auto& [id, violations] : solution.export_unassigned_orders().orders) {
    ++mentions[id];
    EXPECT_NE(problem.orders().at(id).assignment_rule, Assignment_rule::kPreserveRouteAndSequence);
  }
  // An order that never came up gets 0 here; one routed twice, or both routed and unassigned, gets
  // 2.
  for (const auto& [id, order] : problem.orders()) EXPECT_EQ(mentions[id], 1) << "order " << id;
}

}  // namespace VRP::Testing
