/*
 * Takes strings of orders out of a plan and greedily puts orders back, one at a time, wherever the
 * price rises least. A run first ruins the plan, then gathers all orders without a route, sorts
 * them and hands them to the recreate step. For each order that step lists a few routes, prices
 * the places in them and inserts the order before turning to the next, so later orders see the
 * routes as earlier ones left them. Both steps mark the routes they have seen in one shared stamp
 * array, which works only if the mark is raised before each use.
 */
#include "engines/vrp/ruin_recreate.h"

#include <algorithm>
#include <cmath>

namespace VRP::Medium_density {
namespace {

constexpr double kBlinkRate = 0.01;

double uniform(Random& random) { return std::uniform_real_distribution<double>(0, 1)(random); }

// Both ends are included, so low must not exceed high.
int uniform_int(Random& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

}  // namespace

// Scans the listed routes place by place and keeps the lowest rise in total price, penalties
// included. Equal rises keep the place found first. If no place qualifies, the result still has
// route -1 and a delta of kForbidden.
Insertion best_insertion(const Plan& plan, int client, const std::vector<int>& routes, Random* random,
                         double blink_rate, bool only_feasible) {
  const Instance& instance = plan.instance();
  const Segment leaf = Segment_builder::of_client(instance.clients[client]);
  Insertion best;
  for (int r : routes) {
    const Route_state& route = plan.route(r);
    if (route.frozen || !instance.allows(route.vehicle, client)) continue;
    const Segment_builder& join = plan.builder(r);
    // The zone cost depends on the vehicle and not on the place, so it is worked out once per
    // route.
    const double zone = route.zone_cost + instance.zone_cost(route.vehicle, client);
    const double before = route.price.total();
    const Vehicle& vehicle = instance.vehicles[route.vehicle];
    const bool bounded = has_price_floor(instance, vehicle);
    const Outline leaf_outline = leaf;
    // A route of n orders has n + 1 places: p = 0 is right after the start depot and p = n right
    // before the end depot.
    for (int p = 0; p <= route.size(); ++p) {
      if (random && uniform(*random) < blink_rate) continue;
      // A place whose travel and service alone cost more than the best so far is not priced in full.
      if (bounded && best.delta < kForbidden) {
        const double floor = price_floor(
            vehicle, join.outline(join.join(route.prefix[p], leaf_outline), route.suffix[p], route.end_depot));
        // The floor bounds the whole route's price, so the old price comes off before it is
        // compared with a delta. The slack keeps rounding in the floor from ruling out a place
        // that is really cheaper.
        if (floor - floor_slack(floor) - before >= best.delta) continue;
      }
      const Route_price price = plan.price_of(r, join.join(route.prefix[p], leaf, route.suffix[p]), zone);
      if (price.cost == kForbidden || (only_feasible && !price.feasible())) continue;
      const double delta = price.total() - before;
      if (delta < best.delta) best = {r, p, delta, price.feasible()};
    }
  }
  return best;
}

// A route is listed already when its stamp equals the mark, so a new mark empties the set without
// clearing the array. The caller must pass a mark not yet in the array, and one stamp per route.
void candidate_routes(const Plan& plan, int client, std::vector<int>& routes, std::vector<int>& stamp, int mark) {
  routes.clear();
  const auto add = [&](int r) {
    if (r >= 0 && stamp[r] != mark) stamp[r] = mark, routes.push_back(r);
  };
  for (int other : plan.instance().neighbours[client]) add(plan.route_of(other));
  const Instance& instance = plan.instance();
  for (int r = 0; r < static_cast<int>(plan.routes().size()); ++r) {
    const Route_state& route = plan.route(r);
    if (route.size() == 0 && !route.frozen && instance.allows(route.vehicle, client)) {
      add(r);
      break;
    }
  }
  // An order whose neighbours are all unassigned, or on routes that cannot take it (they lack its specialty, say, or
  // keep out of its zone), still needs somewhere to go: the route that may serve it can be far away or full.
  const auto may_serve = [&](int r) { return !plan.route(r).frozen && instance.allows(plan.route(r).vehicle, client); };
  // This also holds for an empty list. The fallback adds frozen and unsuitable routes too, which
  // best_insertion skips.
  if (std::ranges::none_of(routes, may_serve)) {
    for (int r = 0; r < static_cast<int>(plan.routes().size()); ++r) add(r);
  }
}

Ruin_recreate::Ruin_recreate(const Instance& instance, double mean_removed, int max_string)
    : instance_(instance), mean_removed_(mean_removed), max_string_(max_string), stamp_(instance.vehicle_count(), -1) {}

std::vector<int> Ruin_recreate::run(Plan& plan, Random& random, const std::function<bool()>& stop) {
  std::vector<int> removed = ruin(plan, random);
  std::vector<int> waiting = plan.unassigned();
  sort_for_insertion(plan, waiting, random);
  // This must follow the sort, whose shuffle would undo the order it sets.
  instance_.put_first_what_matters(waiting);
  recreate(plan, waiting, &random, false, stop);
  return removed;
}

std::vector<int> Ruin_recreate::ruin(Plan& plan, Random& random) {
  std::vector<int> removed;
  const int n = instance_.client_count();
  if (n == 0) return removed;
  int routed = 0;
  int used = 0;
  for (const Route_state& route : plan.routes()) {
    routed += route.frozen ? 0 : route.size();
    used += !route.frozen && route.size() > 0;
  }
  if (used == 0) return removed;
  const double mean_length = static_cast<double>(routed) / used;
  const double longest = std::min<double>(max_string_, mean_length);
  // With a mean of 10 removed and strings of at most 10, this is 40 / 11 - 1, about 2.64, so the
  // next line draws 1 to 3 strings.
  const double most_strings = 4 * mean_removed_ / (1 + longest) - 1;
  const int strings = static_cast<int>(std::floor(uniform(random) * most_strings)) + 1;

  int seed = uniform_int(random, 0, n - 1);
  for (int tries = 0; plan.route_of(seed) < 0 && tries < n; ++tries) seed = (seed + 1) % n;
  if (plan.route_of(seed) < 0) return removed;

  ++mark_;
  int ruined = 0;
  std::vector<int> order{seed};
  order.insert(order.end(), instance_.neighbours[seed].begin(), instance_.neighbours[seed].end());
  for (int client : order) {
    if (ruined >= strings) break;
    const int r = plan.route_of(client);
    // Each route loses at most one string, and orders already cut have no route any more.
    if (r < 0 || stamp_[r] == mark_ || plan.route(r).frozen) continue;
    stamp_[r] = mark_;
    ++ruined;
    const Route_state& route = plan.route(r);
    const int size = route.size();
    const int length = uniform_int(random, 1, std::max(1, static_cast<int>(std::min<double>(size, longest))));
    const int at = plan.position_of(client);
    // The string always covers the client. With 8 orders, the client at 5 and a length of 4, the
    // draw gives a start from 2 to 5, and the clamp turns 5 into 4 so that the string ends with
    // the route.
    const int start = std::clamp(at - uniform_int(random, 0, length - 1), 0, size - length);
    // A copy, because removing orders changes the list being read.
    std::vector<int> cut(route.clients.begin() + start, route.clients.begin() + start + length);
    for (int victim : cut) {
      if (plan.is_locked(victim)) continue;
      plan.remove(victim);
      removed.push_back(victim);
    }
  }
  return removed;
}

void Ruin_recreate::sort_for_insertion(const Plan& plan, std::vector<int>& clients, Random& random) const {
  const Instance& instance = plan.instance();
  const auto depot_distance = [&](int c) {
    const Vehicle& vehicle = instance.vehicles.front();
    return instance.matrix_of(0).distance(vehicle.start_place, instance.clients[c].place);
  };
  const auto demand = [&](int c) {
    double sum = 0;
    for (int d = 0; d < instance.dimensions; ++d)
      sum += instance.clients[c].delivery[d] + instance.clients[c].pickup[d];
    return sum;
  };
  // Shuffling before the stable sorts leaves ties in random order.
  std::ranges::shuffle(clients, random);
  // Of 11 equally likely values, 4 keep the shuffle, 4 put large demand first, 2 put far orders
  // first and 1 puts near orders first.
  const int choice = uniform_int(random, 0, 10);
  if (instance.vehicles.empty()) return;
  if (choice < 4) return;
  if (choice < 8) {
    std::ranges::stable_sort(clients, [&](int a, int b) { return demand(a) > demand(b); });
  } else if (choice < 10) {
    std::ranges::stable_sort(clients, [&](int a, int b) { return depot_distance(a) > depot_distance(b); });
  } else {
    std::ranges::stable_sort(clients, [&](int a, int b) { return depot_distance(a) < depot_distance(b); });
  }
}

std::vector<int> Ruin_recreate::recreate(Plan& plan, std::vector<int> clients, Random* random, bool only_feasible,
                                         const std::function<bool()>& stop) {
  std::vector<int> left;
  for (auto next = clients.begin(); next != clients.end(); ++next) {
    // Every order that the plan leaves out is tried again, so with a fleet too small for the orders a single pass
    // can take seconds.
    if (stop && stop()) {
      left.insert(left.end(), next, clients.end());
      break;
    }
    const int client = *next;
    candidate_routes(plan, client, routes_, stamp_, ++mark_);
    const Insertion best = best_insertion(plan, client, routes_, random, random ? kBlinkRate : 0, only_feasible);
    // An order goes in only if that costs less than leaving it out. Unless only_feasible is set,
    // the place may break a relaxed constraint, whose penalty is already in the delta.
    const bool worth =
        best.route >= 0 && best.delta < instance_.cost_of_leaving_out(client) && (best.feasible || !only_feasible);
    if (worth) {
      plan.insert(best.route, best.position, client);
    } else {
      left.push_back(client);
    }
  }
  return left;
}

}  // namespace VRP::Medium_density
