/*
 * Sets up and keeps the working state with which the engine solves one problem. `initialize` has
 * to come first: it derives the objective, the settings and the special cases of the problem, then
 * creates the order and route records that the lookups search. The routes carry their own
 * evaluations and `solution_` is the sum of them, so a change to a route shows there only after
 * `summarize_solution`.
 */
#include "travexor/vrp/general/folder.h"

#include <algorithm>
#include <limits>
#include <ranges>
#include <utility>

#include "travexor/vrp/general/local_orders_check.h"
#include "travexor/vrp/model/out_of_memory.h"

namespace VRP::General {
namespace {

constexpr double kBreakWeight = 0.5;
constexpr double kDefaultSeparationFactor = 0.2;

// The order of the tests matters. An earliest-only window beside a hard one still gives `kHard`,
// while hard and soft kinds together fall through to `kGeneral`. Earliest-only windows alone give
// `kSoft` at a violation weight of 1, but `kGeneral` at 0.5.
Time_window_mode choose_time_window_mode(uint32_t mask, double violation_weight) {
  constexpr uint32_t kHardKinds = Time_window::kHard | Time_window::kTwoHard;
  constexpr uint32_t kSoftKinds = Time_window::kSoftUnlimited | Time_window::kSoftLimited |
                                  Time_window::kTwoSoftUnlimited | Time_window::kTwoSoftLimited;
  constexpr uint32_t kUnboundedSingleKinds = Time_window::kEarliestOnly | Time_window::kSoftUnlimited;
  if (mask == 0) return Time_window_mode::kNone;
  if ((mask & kHardKinds) && !(mask & kSoftKinds)) return Time_window_mode::kHard;
  if (!(mask & ~kUnboundedSingleKinds) && violation_weight >= 1) return Time_window_mode::kSoft;
  return Time_window_mode::kGeneral;
}

/// The problem's one route, when only the sequence of the orders on it is left to decide.
const Route* lone_tour(const Problem& problem) {
  if (problem.routes().size() != 1 || problem.objective_weights().spatial_clustering || problem.uses_specialties()) {
    return nullptr;
  }
  const Route& route = problem.routes().begin()->second;
  const bool plain_orders = std::ranges::all_of(problem.orders() | std::views::values, [](const Order& order) {
    return is_zero(order.dropoff) && is_zero(order.pickup) && !order.pair && order.anchor_rule == Anchor_rule::kNone;
  });
  const bool plain_route = route.breaks.empty() && !route.zone && route.renewals.empty();
  // The tour has to hold every order, so 12 orders on a route that takes at most 10 give null. The
  // result points into the problem and lives as long as it does.
  return plain_orders && plain_route && std::ssize(problem.orders()) <= route.max_order_count ? &route : nullptr;
}

bool suits_simple_tsp(const Problem& problem, const Route& route) {
  const Workday& day = route.workday;
  return route.start_depot->time_window.is_open() && route.end_depot->time_window.is_open() &&
         day.max_total_time.value == kInfinity && day.max_total_travel_time.value == kInfinity &&
         day.max_total_distance.value == kInfinity &&
         std::ranges::all_of(problem.orders() | std::views::values, [](const Order& order) {
           // Infinite values mean that the order sets no limit; a single finite one makes the
           // timing matter and rules the plain tour out.
           return order.time_window.is_open() && order.inbound_arrive_time == -kInfinity &&
                  order.outbound_depart_time == kInfinity;
         });
}

bool suits_simple_tsptw(const Problem& problem, const Route& route) {
  return !route.start_depot->time_window.has_gap() && !route.end_depot->time_window.has_gap() &&
         std::ranges::none_of(problem.orders() | std::views::values,
                              [](const Order& order) { return order.time_window.has_gap() || order.revenue > 0; });
}

template <typename Records>
auto* find_route_in(Records& routes, int32_t id) {
  const auto id_of = [](const Route_record& route) { return route.definition().id; };
  // The search relies on ascending IDs and stops at the first ID that is not smaller, hence the
  // test for equality. Among routes 2, 5 and 9, a search for 6 stops at 9 and gives null.
  const auto found = std::ranges::lower_bound(routes, id, {}, id_of);
  return found != routes.end() && id_of(*found) == id ? &*found : nullptr;
}

}  // namespace

Status_report Folder::initialize(Solver_overrides& overrides) {
  const auto unnumbered = [](const auto& entry) { return entry.second.index < 0; };
  // A negative index marks an entry that was never numbered. The refusal comes before any member
  // is touched.
  if (std::ranges::any_of(problem_.orders(), unnumbered) || std::ranges::any_of(problem_.routes(), unnumbered)) {
    return {Status::kRefused};
  }
  return catch_out_of_memory(
      [&] {
        // The objective comes first because the time window mode depends on its violation weight,
        // and `price_zones` writes into it.
        read_objective(overrides);
        Status_report report = read_settings(problem_, overrides, settings_);
        no_capacities_ = problem_.capacity_count() == 0;
        time_window_mode_ = choose_time_window_mode(problem_.time_window_mask(), objective_.violation_weight);
        const Route* tour = lone_tour(problem_);
        is_simple_tsp_ = tour && suits_simple_tsp(problem_, *tour);
        is_simple_tsptw_ = tour && suits_simple_tsptw(problem_, *tour);
        price_zones();
        // Comes last because each route record is given this folder, whose objective and settings
        // are filled by now. The records are created even when `report` carries a failure.
        create_records();
        return report;
      },
      Status_report{Status::kOutOfMemory});
}

Status_report Folder::set_settings(const Engine_settings& settings) {
  if (!settings.is_valid()) return {Status::kInvalidArgument};
  if (settings.local_orders) {
    std::vector<std::wstring> reasons = local_orders_incompatibilities(problem_);
    if (!reasons.empty()) return {Status::kUnsupportedProblem, std::move(reasons)};
  }
  // Reached only after both checks, so refused settings leave the earlier ones in force. The zones
  // are priced again because `local_orders` may have changed.
  settings_ = settings;
  price_zones();
  return {};
}

void Folder::read_objective(Solver_overrides& overrides) {
  const Objective_weights& weights = problem_.objective_weights();
  // Replaces the whole objective, so fields not named here return to their defaults. That includes
  // the zone price, which `price_zones` has to set afterwards.
  objective_ = {.spatial_clustering = weights.spatial_clustering,
                .violation_weight = weights.violation_weight,
                .transit_weight = weights.transit_weight,
                .zone_weight = weights.zone_weight,
                .break_weight = kBreakWeight,
                .time_penalty_cost = problem_.penalty_costs().time_penalty_cost,
                .time_tolerance = problem_.time_tolerance()};
  overrides.get_bool(L"VrpUnpaidStemTime", objective_.unpaid_stem_time);
  overrides.get_bool(L"VrpUnpaidStemDistance", objective_.unpaid_stem_distance);
  if (!weights.spatial_clustering || problem_.orders().empty()) return;
  double factor = kDefaultSeparationFactor;
  overrides.get_double(L"VrpClusterSeparationFactor", factor, 0, std::numeric_limits<double>::max());
  const Distance_calc& calc = problem_.distance_calc();
  // The size of the box that holds every location, from its west side to its east side.
  const auto [min, max] = calc.extent();
  // With the default factor of 0.2, a box with a Manhattan length of 40 gives a separation of 8.
  // Without clustering or orders this point is not reached and the field keeps its default.
  objective_.cluster_separation = factor * calc.manhattan_length(max.x - min.x, max.y - min.y);
}

void Folder::price_zones() {
  // Reads the price from the problem rather than from `objective_`, so turning `local_orders` off
  // again brings back the full price.
  objective_.distance_penalty_cost = settings_.local_orders ? 0 : problem_.penalty_costs().distance_penalty_cost;
}

void Folder::create_records() {
  orders_.clear();
  routes_.clear();
  for (const auto& [id, order] : problem_.orders()) orders_.emplace_back(order);
  // The third argument is the number of records so far, which makes it the position of the new
  // record in `routes_`.
  for (const auto& [id, route] : problem_.routes()) routes_.emplace_back(*this, route, std::ssize(routes_));
  // Pairs are linked only once `orders_` is complete, because a growing vector moves its elements
  // and would leave these pointers dangling. Both orders of a pair must be among the problem's
  // orders.
  for (const Order_pair& pair : problem_.order_pairs()) {
    Order_record* first = find_order(pair.first->id);
    Order_record* second = find_order(pair.second->id);
    first->pair_second = second;
    second->pair_first = first;
  }
}

Order_record* Folder::find_order(int32_t id) {
  const auto found = std::ranges::lower_bound(orders_, id, {}, &Order_record::id);
  return found != orders_.end() && found->id() == id ? &*found : nullptr;
}

Route_record* Folder::find_route(int32_t id) { return find_route_in(routes_, id); }

const Route_record* Folder::find_route(int32_t id) const { return find_route_in(routes_, id); }

std::vector<Order_record*> Folder::collect_free_unassigned() {
  const auto is_free = [](const Order_record& order) { return !order.is_routed() && order.resequence_allowed; };
  std::vector<Order_record*> free;
  for (Order_record& order : orders_) {
    // The first order of a pair is skipped and its second speaks for both. If the first is already
    // routed or may not be resequenced, the second is left out as well, so neither is listed.
    if (is_free(order) && !order.pair_second && (!order.pair_first || is_free(*order.pair_first))) {
      free.push_back(&order);
    }
  }
  return free;
}

bool Folder::has_route_fixed_unassigned() const {
  return std::ranges::any_of(orders_, [](const Order_record& order) {
    return !order.is_routed() && order.definition->assignment_rule == Assignment_rule::kPreserveRoute;
  });
}

bool Folder::has_fixed_sequence_orders() const {
  return std::ranges::any_of(orders_, [](const Order_record& order) {
    return order.definition->assignment_rule == Assignment_rule::kPreserveRouteAndSequence;
  });
}

void Folder::summarize_solution() {
  // Starts from an empty sum, so repeated calls do not count a route twice.
  solution_ = {};
  for (const Route_record& route : routes_) solution_.add(Solution_objective::of(route.evaluation()));
}

void Folder::set_exclude_service_time(bool exclude) {
  objective_.exclude_service_time = exclude;
  sum_route_values();
}

void Folder::set_overtime_knee(double knee) {
  objective_.overtime_knee = knee;
  sum_route_values();
}

void Folder::sum_route_values() {
  // The routes must be valued anew before the summing, which only reads their stored evaluations.
  for (Route_record& route : routes_) route.refresh_objective();
  summarize_solution();
}

Status Folder::open_routes() {
  for (Route_record& route : routes_) {
    // A route with stops is judged by the flags of its last evaluation, an empty one by those of
    // its reset. The first flag ends the loop: routes opened before it stay open and the sum is
    // not renewed.
    if (route.sequence().empty() ? route.reset_empty() : route.last_flags()) return Status::kRefused;
  }
  summarize_solution();
  return Status::kOk;
}

void Folder::close_routes() {
  for (Route_record& route : routes_) {
    // An opened route has depots and perhaps breaks in its sequence, so the test asks for orders
    // and not for an empty sequence.
    if (!route.has_orders()) route.clear_route();
  }
  summarize_solution();
}

void Folder::reset_solution() {
  for (Route_record& route : routes_) route.clear_route();
  summarize_solution();
}

}  // namespace VRP::General
