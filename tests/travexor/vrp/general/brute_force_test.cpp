#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/travexor/vrp/general/solution_checker.h"
#include "tests/travexor/vrp/general/test_problem.h"

namespace VRP::Testing {
namespace {

constexpr double kSlack = 1e-6;

/// What one route costs when it visits its orders in a given sequence.
struct Drive {
  double value = 0;  ///< Cost plus penalties.
  double cost = 0;
  double start = 0;
  std::vector<const Renewal*> renewals{};  ///< Before each order, and last before the end depot.
  size_t break_gap = 0;                    ///< The leg where the route's time-window break is taken.
};

/// The best routes of a small problem, found by trying every assignment of orders to routes, every sequence and every
/// whole start time. It knows only the problem's plain fields: every route starts at its start depot, goods for
/// orders outside pairs are loaded there and at renewals, each stop is served as soon as it is reached and its window
/// opens, and the route value is its cost plus the penalties for violations, excess transit times and zones.
class Brute_force {
 public:
  Brute_force(const Problem& problem, const Objective_weights& weights) : problem_(problem), weights_(weights) {
    for (const auto& [id, order] : problem.orders()) orders_.push_back(&order);
    for (const auto& [id, route] : problem.routes()) routes_.push_back(&route);
  }

  /// The route's sequence served from a start at its start depot; none when it breaks a rule. A renewal in `gaps`
  /// [i] is visited before the i-th order, or before the end depot for the last entry.
  /// A route's one time-window break is taken on the leg before the `break_gap`-th order (or the end depot), as soon
  /// as its window allows: the driver drives on while it is closed.
  std::optional<Drive> drive(const Route& route, std::span<const Order* const> visits, double start,
                             std::span<const Renewal* const> gaps = {}, size_t break_gap = 0) const {
    if (visits.empty()) return Drive{0, 0, start};
    const auto renewal_before = [&](size_t i) { return i < gaps.size() ? gaps[i] : nullptr; };
    if (std::ssize(visits) > route.max_order_count || !keeps_assignments(route, visits)) return std::nullopt;
    const int dimensions = problem_.capacity_count();
    Quantities load{};
    double zone_cost = 0;
    double inbound = -kInfinity;
    double outbound = kInfinity;
    // Goods for orders outside pairs, loaded at the start depot and at each renewal for the orders up to the next.
    const auto load_for_segment = [&](size_t first) {
      for (size_t i = first; i < visits.size() && (i == first || !renewal_before(i)); ++i) {
        for (int d = 0; d < dimensions && !visits[i]->pair; ++d) load[d] += visits[i]->dropoff[d];
      }
    };
    load_for_segment(0);
    for (const Order* order : visits) {
      if (!std::ranges::includes(route.specialties, order->specialties)) return std::nullopt;
      if (route.zone) zone_cost += route.zone->penalty_at(order->location);
      inbound = std::max(inbound, order->inbound_arrive_time);
      outbound = std::min(outbound, order->outbound_depart_time);
    }
    if (std::isinf(zone_cost) || start < inbound) return std::nullopt;
    const auto fits = [&] {
      for (int d = 0; d < dimensions; ++d) {
        if (load[d] > route.capacities[d] + kSlack) return false;
      }
      return true;
    };
    if (!fits()) return std::nullopt;

    double clock = start + route.start_depot_service_time;
    double travel = 0;
    double distance = 0;
    double violation = 0;
    int32_t from = route.start_depot->node;
    std::vector<double> departures(visits.size());
    std::vector<double> arrivals(visits.size());
    const Break* rest = route.breaks.empty() ? nullptr : &route.breaks.front();
    size_t legs = 0;
    double unpaid = 0;
    bool rest_late = false;
    const auto go_to = [&](int32_t to) {
      const Impedance leg = route.impedance_calc->get_impedance(from, to);
      travel += leg.time;
      distance += leg.distance;
      from = to;
      if (!rest || legs++ != break_gap) return clock + leg.time;
      const Time_window& window = rest->time_window;
      const double begin = std::max(clock, window.earliest - leg.time);  // Leaving the previous stop.
      rest_late = begin > window.hard_latest + kSlack;
      violation += std::max(begin - window.latest, 0.0);
      if (!rest->is_paid) unpaid += rest->duration.value;
      return begin + leg.time + rest->duration.value;
    };
    Quantities picked{};
    const auto renew = [&](const Renewal& renewal, size_t next) {
      clock = go_to(renewal.depot->node) + renewal.service_time;
      for (int d = 0; d < dimensions; ++d) load[d] -= picked[d];
      picked = {};
      load_for_segment(next);
      return fits();
    };
    for (size_t i = 0; i < visits.size(); ++i) {
      const Order& order = *visits[i];
      if (i > 0 && renewal_before(i) && !renew(*renewal_before(i), i)) return std::nullopt;
      arrivals[i] = go_to(order.node);
      if (std::isinf(arrivals[i])) return std::nullopt;
      const double service = std::max(arrivals[i], order.time_window.earliest);
      if (service > order.time_window.hard_latest + kSlack) return std::nullopt;
      violation += std::max(service - order.time_window.latest, 0.0);
      clock = departures[i] = service + order.service_time;
      for (int d = 0; d < dimensions; ++d) {
        load[d] += order.pickup[d] - order.dropoff[d];
        if (!order.pair) picked[d] += order.pickup[d];
      }
      if (!fits()) return std::nullopt;
    }
    if (renewal_before(visits.size()) && !renew(*renewal_before(visits.size()), visits.size())) return std::nullopt;
    const double end = go_to(route.end_depot->node) + route.end_depot_service_time;
    if (std::isinf(end) || end > outbound + kSlack || rest_late) return std::nullopt;

    double excess_transit = 0;
    for (size_t second = 0; second < visits.size(); ++second) {
      const Order_pair* pair = visits[second]->pair;
      if (!pair || pair->second != visits[second]) continue;
      const size_t first = std::ranges::find(visits, pair->first) - visits.begin();
      if (first >= second) return std::nullopt;
      const double transit = arrivals[second] - departures[first];
      if (transit > pair->max_transit_time + kSlack) return std::nullopt;
      // Beyond the direct drive, transit time costs more the longer it gets.
      const double direct = route.impedance_calc->get_impedance(pair->first->node, pair->second->node).time;
      const double excess = transit - direct;
      if (direct == 0) {
        excess_transit += transit;
      } else if (excess > 0) {
        excess_transit += excess * std::sqrt(excess / (direct / 4));
      }
    }

    const Workday& day = route.workday;
    const double total = end - start;
    if (total > day.max_total_time.value + kSlack || travel > day.max_total_travel_time.value + kSlack ||
        distance > day.max_total_distance.value + kSlack) {
      return std::nullopt;
    }
    const Cost_params& rates = route.costs;
    const double paid = total - unpaid;
    const double regular = std::min(paid, day.overtime_start.value);
    Drive result{.start = start};
    result.cost = rates.fixed_cost + regular * rates.cost_per_unit_time +
                  (paid - regular) * rates.cost_per_unit_overtime + distance * rates.cost_per_unit_distance;
    const Penalty_costs& penalties = problem_.penalty_costs();
    result.value = result.cost +
                   penalties.time_penalty_cost *
                       (violation * weights_.violation_weight + excess_transit * weights_.transit_weight) +
                   penalties.distance_penalty_cost * zone_cost * weights_.zone_weight;
    return result;
  }

  /// The cheapest whole start of the sequence with these renewals.
  std::optional<Drive> best_start(const Route& route, std::span<const Order* const> visits,
                                  std::span<const Renewal* const> gaps, size_t break_gap = 0) const {
    std::optional<Drive> best;
    for (double start = route.workday.earliest_start.value; start <= route.workday.latest_start.value; ++start) {
      std::optional<Drive> driven = drive(route, visits, start, gaps, break_gap);
      if (driven && (!best || driven->value < best->value - kSlack)) best = std::move(driven);
    }
    if (best) {
      best->renewals.assign(gaps.begin(), gaps.end());
      best->break_gap = break_gap;
    }
    return best;
  }

  /// The cheapest whole start of the sequence, with renewals between orders wherever they help. Routes have at most
  /// one depot of renewal.
  std::optional<Drive> best_drive(const Route& route, std::span<const Order* const> visits) const {
    const Renewal* renewal = route.renewals.empty() ? nullptr : &route.renewals.begin()->second;
    const unsigned gap_count = renewal && visits.size() > 1 ? static_cast<unsigned>(visits.size()) - 1 : 0;
    std::vector<const Renewal*> gaps(visits.size() + 1);
    std::optional<Drive> best;
    for (unsigned renewals = 0; renewals < (1u << gap_count); ++renewals) {
      for (unsigned gap = 0; gap < gap_count; ++gap) gaps[gap + 1] = renewals & (1u << gap) ? renewal : nullptr;
      for (size_t break_gap = 0; break_gap <= (route.breaks.empty() ? 0 : visits.size()); ++break_gap) {
        std::optional<Drive> driven = best_start(route, visits, gaps, break_gap);
        if (driven && (!best || driven->value < best->value - kSlack)) best = std::move(driven);
      }
    }
    return best;
  }

  /// The most orders served, and for that many the smallest total value, with the stops that give it, by route in the
  /// order of route IDs.
  std::pair<int, double> optimum(std::vector<std::vector<Load_item>>& sequences) const {
    const int count = static_cast<int>(orders_.size());
    const unsigned all = (1u << count) - 1;
    // The cheapest sequence of each set of orders on each route.
    std::vector<std::vector<std::optional<Drive>>> cheapest(routes_.size(), std::vector<std::optional<Drive>>(all + 1));
    std::vector<std::vector<std::vector<const Order*>>> cheapest_visits(
        routes_.size(), std::vector<std::vector<const Order*>>(all + 1));
    for (size_t r = 0; r < routes_.size(); ++r) {
      for (unsigned set = 0; set <= all; ++set) {
        std::vector<const Order*> visits;
        for (int i = 0; i < count; ++i) {
          if (set & (1u << i)) visits.push_back(orders_[i]);
        }
        std::ranges::sort(visits);  // The permutations follow the order of the pointers.
        do {
          const std::optional<Drive> driven = best_drive(*routes_[r], visits);
          if (driven && (!cheapest[r][set] || driven->value < cheapest[r][set]->value - kSlack)) {
            cheapest[r][set] = driven;
            cheapest_visits[r][set] = visits;
          }
        } while (std::ranges::next_permutation(visits).found);
      }
    }
    unsigned required = 0;
    for (int i = 0; i < count; ++i) {
      if (orders_[i]->assignment_rule == Assignment_rule::kPreserveRouteAndSequence) required |= 1u << i;
    }
    std::pair<int, double> best{-1, kInfinity};
    std::vector<unsigned> sets(routes_.size());
    std::vector<unsigned> best_sets;
    const auto assign = [&](auto& self, size_t r, unsigned left, double value) -> void {
      if (r == routes_.size()) {
        const int served = count - std::popcount(left);
        if ((left & required) == 0 && (served > best.first || (served == best.first && value < best.second))) {
          best = {served, value};
          best_sets = sets;
        }
        return;
      }
      for (unsigned set = left;; set = (set - 1) & left) {
        sets[r] = set;
        if (cheapest[r][set]) self(self, r + 1, left & ~set, value + cheapest[r][set]->value);
        if (set == 0) break;
      }
    };
    assign(assign, 0, all, 0);
    sequences.assign(routes_.size(), {});
    for (size_t r = 0; r < best_sets.size(); ++r) {
      const std::vector<const Order*>& visits = cheapest_visits[r][best_sets[r]];
      const std::vector<const Renewal*>& renewals = cheapest[r][best_sets[r]]->renewals;
      const Drive& driven = *cheapest[r][best_sets[r]];
      for (size_t i = 0; i <= visits.size(); ++i) {
        if (i < renewals.size() && renewals[i]) sequences[r].push_back({Stop_kind::kRenewal, renewals[i]->depot->id});
        if (!routes_[r]->breaks.empty() && !visits.empty() && driven.break_gap == i)
          sequences[r].push_back({Stop_kind::kBreak, routes_[r]->breaks.front().id});
        if (i < visits.size()) sequences[r].push_back({Stop_kind::kOrder, visits[i]->id});
      }
    }
    return best;
  }

  /// The best value that moving one order (with its partner) of the routes to its best positions in another route
  /// gives, the rest kept in sequence; each route at its best start.
  double best_transfer(const std::vector<std::vector<const Order*>>& routes) const {
    const auto value_of = [&](size_t r, const std::vector<const Order*>& visits) {
      const std::optional<Drive> driven = best_drive(*routes_[r], visits);
      return driven ? driven->value : kInfinity;
    };
    std::vector<double> values;
    for (size_t r = 0; r < routes.size(); ++r) values.push_back(value_of(r, routes[r]));
    double best = kInfinity;
    for (size_t from = 0; from < routes.size(); ++from) {
      for (const Order* order : routes[from]) {
        if (order->pair && order->pair->first == order) continue;  // It moves with its second order.
        const Order* partner = order->pair ? order->pair->first : nullptr;
        std::vector<const Order*> rest;
        std::ranges::copy_if(routes[from], std::back_inserter(rest),
                             [&](const Order* other) { return other != order && other != partner; });
        const double without = value_of(from, rest);
        for (size_t to = 0; to < routes.size(); ++to) {
          if (to == from) continue;
          double others = without;
          for (size_t r = 0; r < routes.size(); ++r) others += r == from || r == to ? 0 : values[r];
          const size_t size = routes[to].size();
          for (size_t at = 0; at <= size; ++at) {
            for (size_t partner_at = 0; partner_at <= (partner ? at : 0); ++partner_at) {
              std::vector<const Order*> target = routes[to];
              target.insert(target.begin() + static_cast<std::ptrdiff_t>(at), order);
              if (partner) target.insert(target.begin() + static_cast<std::ptrdiff_t>(partner_at), partner);
              best = std::min(best, others + value_of(to, target));
            }
          }
        }
      }
    }
    return best;
  }

 private:
  /// Assigned routes, kept sequences, anchors and whole pairs.
  static bool keeps_assignments(const Route& route, std::span<const Order* const> visits) {
    int32_t sequence = -1;
    for (const Order* order : visits) {
      if (order->assigned_route.value_or(route.id) != route.id) return false;
      if (order->anchor_rule == Anchor_rule::kFirst && order != visits.front()) return false;
      if (order->anchor_rule == Anchor_rule::kLast && order != visits.back()) return false;
      if (order->pair && (std::ranges::count(visits, order->pair->first) == 0 ||
                          std::ranges::count(visits, order->pair->second) == 0)) {
        return false;
      }
      if (order->assignment_rule != Assignment_rule::kPreserveRouteAndSequence) continue;
      if (*order->assigned_sequence <= sequence) return false;
      sequence = *order->assigned_sequence;
    }
    return true;
  }

  const Problem& problem_;
  Objective_weights weights_;
  std::vector<const Order*> orders_;
  std::vector<const Route*> routes_;
};

/// Two or three routes and four to seven orders on a street grid, whose legs keep the triangle inequality as a
/// street network's shortest paths do: the problem checks each order against each route by driving to it alone.
class Small_problem {
 public:
  /// Every kind of rule that the brute force knows. The seed decides which kinds of time window occur: none, soft,
  /// hard or mixed.
  explicit Small_problem(unsigned seed) : random_(seed), windows_(seed % 4) {
    std::vector<Depot*> depots{&input.depot(point())};
    if (chance(40)) depots.push_back(&input.depot(point()));
    for (int i = pick(2, 3); i > 0; --i) add_route(depots);
    for (int i = pick(4, 7); i > 0;) {
      if (i >= 2 && chance(20)) {
        add_pair();
        i -= 2;
      } else {
        add_order();
        --i;
      }
    }
    weights = {.transit_weight = number(0, 1), .zone_weight = number(1, 3)};
    // Renewals and breaks multiply the sequences by the ways to place them, so only small problems get them.
    if (input.problem.orders().size() <= 5) {
      for (const auto& [id, route] : input.problem.routes()) {
        if (!chance(40)) continue;
        Route& renewed = *input.problem.find_route(id);
        renewed.add_renewal(*depots[pick(0, std::ssize(depots) - 1)], Duration{number(0, 4)});
        const double capacity = number(3, 7);
        renewed.set_capacity({capacity, capacity});
      }
    }
    if (windows_ != 0 && input.problem.orders().size() <= 6) {
      for (const auto& [id, route] : input.problem.routes()) {
        if (!route.renewals.empty() || !chance(35)) continue;
        Break rest{.duration = Duration{number(2, 8)}, .is_paid = chance(50)};
        const double earliest = number(15, 50);
        const double latest = earliest + number(0, 25);
        rest.time_window.set(Duration{earliest}, Duration{latest},
                             Duration{windows_ == 1 ? kInfinity : latest + (chance(50) ? 0 : number(1, 20))});
        input.problem.find_route(id)->add_break(rest);
      }
    }
    input.problem.set_objective_params(weights);
  }

  /// Equal vehicles from one depot that deliver in one dimension, as the limited neighbour lists of
  /// `OptimizeForLocalOrders` require. Spatial clustering is on but weighs nothing.
  Small_problem(unsigned seed, int32_t local_orders) : random_(seed), windows_(0) {
    const Depot& depot = input.depot(point());
    const double capacity = number(6, 14);
    const double start = number(10, 20);
    const Workday day{Duration{start}, Duration{start}, Duration{limit(15, 60, 30)}, Duration{limit(40, 120, 25)}};
    const Cost_params costs{number(0, 30), number(1, 2), number(2, 4), number(0, 2)};
    const int32_t max_orders = chance(25) ? pick(2, 3) : Route::kMaxOrderCount;
    for (int i = pick(2, 3); i > 0; --i) {
      Route& route = input.route(depot, capacity);
      route.SetWorkday(day);
      route.SetCostParams(costs);
      route.set_max_num_orders(max_orders);
    }
    for (int i = pick(4, 7); i > 0; --i) input.order(point(), number(0, 5)).SetSvcTime(Duration{number(0, 5)});
    weights = {.spatial_clustering = true, .transit_weight = 0, .zone_weight = 0};
    input.problem.set_objective_params(weights);
    input.overrides.values = {{L"OptimizeForLocalOrders", local_orders}};
  }

  bool has_soft_windows() const { return windows_ == 1; }
  /// The local-orders mode searches with a cost that evens out the routes' durations.
  bool balances_routes() const {
    const auto mode = input.overrides.values.find(L"OptimizeForLocalOrders");
    return mode != input.overrides.values.end() && mode->second == 1;
  }

  Test_problem input{2};
  Objective_weights weights;

 private:
  int pick(int low, int high) { return low + static_cast<int>(random_() % (high - low + 1)); }
  double number(int low, int high) { return pick(low, high); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  double limit(int low, int high, int percent) { return chance(percent) ? number(low, high) : kInfinity; }
  Point point() { return {number(0, 12), number(0, 12)}; }

  void add_route(const std::vector<Depot*>& depots) {
    Route& route = input.route(*depots[pick(0, std::ssize(depots) - 1)], number(4, 14));
    route.SetStartDepot(*route.start_depot, Duration{number(0, 3)});
    route.SetEndDepot(*depots[pick(0, std::ssize(depots) - 1)], Duration{number(0, 3)});
    const double start = number(10, 20);
    route.SetWorkday({Duration{start}, Duration{start + (chance(40) ? number(1, 12) : 0)}, Duration{limit(15, 60, 30)},
                      Duration{limit(40, 120, 25)}, Duration{limit(25, 70, 20)}, Distance{limit(25, 70, 20)}});
    route.SetCostParams({number(0, 30), number(1, 2), number(2, 4), number(0, 2)});
    if (chance(25)) route.set_max_num_orders(pick(1, 3));
    if (chance(50)) route.add_specialty(1);
    if (chance(20)) route.zone = &input.zones.emplace_back(number(4, 9), chance(50));
  }

  Order& add_visit() {
    Order& order = input.order(point());
    order.SetSvcTime(Duration{number(0, 5)});
    if (windows_ != 0 && chance(60)) {
      const double earliest = number(10, 70);
      const double latest = earliest + number(5, 40);
      double hard = kInfinity;
      if (windows_ == 2) hard = latest;
      if (windows_ == 3 && chance(70)) hard = latest + (chance(50) ? 0 : number(1, 20));
      order.time_window.set(Duration{earliest}, Duration{latest}, Duration{hard});
    }
    if (chance(6))
      order.set_inbound_arrive_outbound_depart_time(Duration{number(10, 25)}, Duration{limit(60, 120, 70)});
    return order;
  }

  void add_order() {
    Order& order = add_visit();
    order.set_dropoff_qty({chance(70) ? number(0, 5) : 0, number(0, 3)});
    if (chance(30)) order.set_pickup_qty({number(0, 5), number(0, 3)});
    if (chance(15)) order.add_specialty(1);
    if (chance(12)) order.anchor_rule = chance(50) ? Anchor_rule::kFirst : Anchor_rule::kLast;
    const int routes = static_cast<int>(input.problem.routes().size());
    if (chance(8)) order.set_assignment_rule(Assignment_rule::kPreserveRoute, pick(1, routes), std::nullopt);
    if (chance(8)) input.preassign(order, *input.problem.find_route(pick(1, routes)));
  }

  void add_pair() {
    Order& first = add_visit();
    Order& second = add_visit();
    first.pickup = second.dropoff = {number(1, 4), number(0, 2)};
    input.problem.add_order_pair(&first, &second, Duration{limit(10, 40, 60)});
  }

  std::mt19937 random_;
  unsigned windows_;
};

/// The engine's routes driven again at the engine's own start times: each must keep every rule and cost what the
/// engine says, and unless the problem has soft windows no other start may be cheaper. Gives the routes' orders, by
/// route in the order of route IDs.
std::vector<std::vector<const Order*>> check_routes(const Brute_force& brute_force, const Problem& problem,
                                                    const Solution& solution, bool soft_windows) {
  std::vector<std::vector<const Order*>> routes;
  double value = 0;
  for (const auto& [id, route] : problem.routes()) {
    const Route_export exported = solution.export_route(id);
    std::vector<const Order*>& visits = routes.emplace_back();
    std::vector<const Renewal*> gaps(exported.stops.size());
    size_t break_gap = 0;
    for (const Stop_export& stop : exported.stops) {
      if (stop.kind == Stop_kind::kOrder) visits.push_back(&problem.orders().at(stop.id));
      if (stop.kind == Stop_kind::kRenewal) gaps[visits.size()] = &route.renewals.at(stop.id);
      if (stop.kind == Stop_kind::kBreak) break_gap = visits.size();
    }
    if (exported.stops.empty()) continue;
    const double start = exported.stops.front().service_start.value - exported.stops.front().wait_time.value;
    const std::optional<Drive> driven = brute_force.drive(route, visits, start, gaps, break_gap);
    EXPECT_TRUE(driven) << "route " << id << " breaks a rule";
    if (!driven) continue;
    EXPECT_NEAR(exported.cost, driven->cost, kSlack) << "route " << id;
    if (!soft_windows) {
      EXPECT_GE(brute_force.best_start(route, visits, gaps, break_gap)->value, driven->value - kSlack)
          << "route " << id;
    }
    value += driven->value;
  }
  EXPECT_NEAR(solution.summary().objective_value, value, kSlack);
  return routes;
}

/// Solves each problem, checks the answer against the rules and the brute force's optimum, and hands the optimum
/// back to the engine as kept sequences, which it must take and value as the brute force does. Counts the answers
/// that are worse than the optimum.
///
/// With soft windows a route starts as late as no stop waits and none is late, which is not always the cheapest
/// start; there the brute force's values are only bounds.
template <typename Make>
void count_misses(unsigned seeds, Make make, int& misses) {
  for (unsigned seed = 0; seed < seeds && !testing::Test::HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::unique_ptr<Small_problem> small = make(seed);
    Solve solve(small->input);
    ASSERT_EQ(solve.initialized().status, Status::kOk);
    const Status loaded = solve.load();
    const Brute_force brute_force(small->input.problem, small->weights);
    std::vector<std::vector<Load_item>> optimum;
    const auto [served, best] = brute_force.optimum(optimum);
    // A kept sequence that breaks a rule; the loader refuses it.
    ASSERT_EQ(loaded == Status::kOk, served >= 0);
    if (served < 0) continue;
    // A break that even an empty route cannot take makes the route unusable, which the solver reports.
    if (std::ranges::any_of(solve.solution().export_routes().routes, &Route_export::violations)) continue;

    EXPECT_THAT(solve.construct(), testing::AnyOf(Status::kOk, Status::kRouteFixedOrderLeft));
    ASSERT_EQ(solve.improve(), Status::kOk);
    ASSERT_EQ(solve.postprocess(), Status::kOk);
    check_solution(small->input.problem, solve.solution());
    const std::vector<std::vector<const Order*>> routes =
        check_routes(brute_force, small->input.problem, solve.solution(), small->has_soft_windows());
    const Solution_summary summary = solve.solution().summary();
    ASSERT_LE(summary.assigned_order_count, served);
    if (summary.assigned_order_count == served) {
      EXPECT_GE(summary.objective_value, best - kSlack);
    }
    // The search ends where no transfer of one order gains by the engine's own values.
    if (!small->has_soft_windows() && !small->balances_routes()) {
      EXPECT_GE(brute_force.best_transfer(routes), summary.objective_value - kSlack);
    }
    if (summary.assigned_order_count < served || summary.objective_value > best + kSlack) ++misses;

    const std::unique_ptr<Small_problem> fixed = make(seed);
    fixed->input.loads.clear();
    fixed->input.overrides.values.clear();  // The local-orders modes take no pre-assigned orders.
    size_t index = 0;
    for (const auto& [id, route] : fixed->input.problem.routes()) {
      for (const Load_item& item : optimum[index]) {
        if (item.kind != Stop_kind::kOrder) {
          fixed->input.loads[id].push_back(item);
          continue;
        }
        Order& order = *fixed->input.problem.find_order(item.id);
        order.assignment_rule = Assignment_rule::kFree;
        fixed->input.preassign(order, route);
      }
      ++index;
    }
    Solve again(fixed->input);
    ASSERT_EQ(again.load(), Status::kOk);
    EXPECT_THAT(again.construct(), testing::AnyOf(Status::kOk, Status::kRouteFixedOrderLeft));
    ASSERT_EQ(again.improve(), Status::kOk);
    ASSERT_EQ(again.postprocess(), Status::kOk);
    EXPECT_EQ(again.solution().summary().assigned_order_count, served);
    if (small->has_soft_windows()) {
      EXPECT_GE(again.solution().summary().objective_value, best - kSlack);
    } else {
      EXPECT_NEAR(again.solution().summary().objective_value, best, kSlack);
    }
  }
}

TEST(BruteForce, SmallFleetsGetTheBestRoutesThatKeepEveryRule) {
  int misses = 0;
  count_misses(
      200, [](unsigned seed) { return std::make_unique<Small_problem>(seed); }, misses);
  // The engine is a heuristic. It misses the optimum of 25 of these problems, each time where no single transfer
  // gains; a search that loses its way, as one that ignores its tabu list, misses more.
  EXPECT_LE(misses, 26);
}

TEST(BruteForce, LimitedNeighbourListsAndLocalOrdersFindTheBestRoutes) {
  int misses = 0;
  count_misses(
      100, [](unsigned seed) { return std::make_unique<Small_problem>(seed, 104); }, misses);
  EXPECT_LE(misses, 7);  // 5 of these problems
  // The local-orders mode trades cost for routes of even duration, so it often misses the cheapest routes.
  int uneven = 0;
  count_misses(
      100, [](unsigned seed) { return std::make_unique<Small_problem>(seed, 1); }, uneven);
}

}  // namespace
}  // namespace VRP::Testing
