#include "engines/vrp/local_search.h"

#include <algorithm>
#include <cmath>

namespace VRP::Medium_density {
namespace {

/// A move must gain more than this share of the routes' price, so that rounding cannot make the search cycle.
constexpr double kRelativeGain = 1e-10;

/// Moves pair an order with this many of its nearest; ruin reaches further.
constexpr int kMoveNeighbours = 20;

bool gains(double before, double after) { return after < before - kRelativeGain * (1 + std::abs(before)); }

std::vector<int> joined(const std::vector<int>& a, int a_from, int a_to, const std::vector<int>& b, int b_from,
                        int b_to, const std::vector<int>& c, int c_from, int c_to) {
  std::vector<int> result;
  result.reserve((a_to - a_from) + (b_to - b_from) + (c_to - c_from));
  result.insert(result.end(), a.begin() + a_from, a.begin() + a_to);
  result.insert(result.end(), b.begin() + b_from, b.begin() + b_to);
  result.insert(result.end(), c.begin() + c_from, c.begin() + c_to);
  return result;
}

}  // namespace

int Local_search::run(const std::vector<int>& seeds) {
  const int n = plan_.instance().client_count();
  queued_.assign(n, 0);
  queue_.clear();
  for (int client : seeds) {
    if (!queued_[client]) queue_.push_back(client), queued_[client] = 1;
  }
  int moves = 0;
  // A stack: the orders of the latest change are looked at first.
  while (!queue_.empty()) {
    if (stop_ && stop_()) {
      stopped_ = true;
      break;
    }
    const int u = queue_.back();
    queue_.pop_back();
    queued_[u] = 0;
    while (improve(u)) ++moves;
  }
  return moves;
}

const Segment& Local_search::Pieces::moved(const Plan& plan, int r, int i, int length, int target) {
  const int matrix = plan.instance().vehicles[plan.route(target).vehicle].matrix;
  Cached& cached = moved_[length - 1];
  if (!cached.valid || cached.matrix != matrix) cached = {plan.stretch_for(r, i, i + length, target), matrix, true};
  return cached.segment;
}

const Segment& Local_search::Pieces::rest(const Plan& plan, int r, int i, int length) {
  Cached& cached = rest_[length - 1];
  if (!cached.valid) {
    const Route_state& route = plan.route(r);
    cached = {plan.builder(r).join(route.prefix[i], route.suffix[i + length]), 0, true};
  }
  return cached.segment;
}

bool Local_search::improve(int u) {
  const int r = plan_.route_of(u);
  if (r < 0 || plan_.route(r).frozen) return false;
  pieces_ = {};
  const std::vector<int>& near = plan_.instance().neighbours[u];
  for (int k = 0; k < std::min<int>(kMoveNeighbours, std::ssize(near)); ++k) {
    if (try_pair(u, near[k])) return true;
  }
  return try_empty_route(u);
}

bool Local_search::try_pair(int u, int v) {
  const int rv = plan_.route_of(v);
  if (rv < 0 || plan_.route(rv).frozen) return false;
  return rv == plan_.route_of(u) ? try_within(u, v) : try_between(u, v);
}

bool Local_search::fits(int r, int target, int from, int to) const {
  const Route_state& route = plan_.route(r);
  if (route.has_locked(from, to)) return false;
  const int vehicle = plan_.route(target).vehicle;
  for (int i = from; i < to; ++i) {
    if (!plan_.instance().allows(vehicle, route.clients[i])) return false;
  }
  return true;
}

/// Two routes, of u and of v, and what every move between them is priced against.
struct Local_search::Route_pair {
  Route_pair(Local_search& search, int u, int v)
      : search(search),
        plan(search.plan_),
        r1(plan.route_of(u)),
        r2(plan.route_of(v)),
        a(plan.route(r1)),
        b(plan.route(r2)),
        i(plan.position_of(u)),
        j(plan.position_of(v)),
        n1(a.size()),
        n2(b.size()),
        v1(a.vehicle),
        v2(b.vehicle),
        join1(plan.builder(r1)),
        join2(plan.builder(r2)),
        before(a.price.total() + b.price.total()),
        vehicle1(plan.instance().vehicles[v1]),
        vehicle2(plan.instance().vehicles[v2]),
        bounded(has_price_floor(plan.instance(), vehicle1) && has_price_floor(plan.instance(), vehicle2)) {}

  /// Whether the floor of a move's price leaves room for a gain; most moves end here, before any schedule is joined.
  /// Where overtime or lateness is paid less than regular time there is no floor, and every move is priced in full.
  bool promising(const Outline& head1, const Outline& mid1, const Outline& tail1, const Outline& head2,
                 const Outline& mid2, const Outline& tail2) const {
    if (!bounded) return true;
    const double floor = price_floor(vehicle1, join1.outline(join1.join(head1, mid1), tail1, a.end_depot)) +
                         price_floor(vehicle2, join2.outline(join2.join(head2, mid2), tail2, b.end_depot));
    return std::isnan(floor) || gains(before, floor - floor_slack(floor));
  }

  /// Takes the move when the two routes' new bodies cost less than before; `clients` gives their new orders.
  template <class Clients>
  bool attempt(const Segment& body1, double zone1, const Segment& body2, double zone2, Clients&& clients) const {
    const Route_price p1 = plan.price_of(r1, body1, zone1);
    if (p1.cost == kForbidden) return false;
    const Route_price p2 = plan.price_of(r2, body2, zone2);
    if (!gains(before, p1.total() + p2.total())) return false;
    auto [clients1, clients2] = clients();
    return search.commit(r1, std::move(clients1), p1, r2, std::move(clients2), p2);
  }

  Local_search& search;
  Plan& plan;
  const int r1;
  const int r2;
  const Route_state& a;
  const Route_state& b;
  const int i;
  const int j;
  const int n1;
  const int n2;
  const int v1;
  const int v2;
  const Segment_builder& join1;
  const Segment_builder& join2;
  const double before;
  const Vehicle& vehicle1;
  const Vehicle& vehicle2;
  const bool bounded;
};

bool Local_search::try_between(int u, int v) {
  const Route_pair pair(*this, u, v);
  return try_move_or_exchange(pair) || try_two_opt_star(pair);
}

bool Local_search::try_move_or_exchange(const Route_pair& pair) {
  const auto& [search, plan, r1, r2, a, b, i, j, n1, n2, v1, v2, join1, join2, before, vehicle1, vehicle2, bounded] =
      pair;
  // Orders [i, i + length) of the first route go to the second, before or after v.
  for (int length = 1; length <= 2 && i + length <= n1; ++length) {
    if (!fits(r1, r2, i, i + length)) break;
    const Segment& moved = pieces_.moved(plan_, r1, i, length, r2);
    const double moved_zone_old = plan_.zone_cost(r1, i, i + length, v1);
    const double moved_zone_new = plan_.zone_cost(r1, i, i + length, v2);
    const Segment& rest1 = pieces_.rest(plan_, r1, i, length);
    for (int at : {j + 1, j}) {
      if (!pair.promising(a.prefix[i], {}, a.suffix[i + length], b.prefix[at], moved, b.suffix[at])) continue;
      if (pair.attempt(rest1, a.zone_cost - moved_zone_old, join2.join(b.prefix[at], moved, b.suffix[at]),
                       b.zone_cost + moved_zone_new, [&] {
                         return std::pair(joined(a.clients, 0, i, a.clients, i + length, n1, a.clients, 0, 0),
                                          joined(b.clients, 0, at, a.clients, i, i + length, b.clients, at, n2));
                       })) {
        return true;
      }
    }
    // Exchange with one or two orders from v on.
    for (int other = 1; other <= 2 && j + other <= n2; ++other) {
      if (!fits(r2, r1, j, j + other)) break;
      // The outline first: most exchanges end at their floor, before the orders' schedules are joined.
      const Outline back_outline = plan_.outline_for(r2, j, j + other, r1);
      if (!pair.promising(a.prefix[i], back_outline, a.suffix[i + length], b.prefix[j], moved, b.suffix[j + other])) {
        continue;
      }
      const Segment back = plan_.stretch_for(r2, j, j + other, r1);
      const double zone1 = a.zone_cost - moved_zone_old + plan_.zone_cost(r2, j, j + other, v1);
      const double zone2 = b.zone_cost + moved_zone_new - plan_.zone_cost(r2, j, j + other, v2);
      if (pair.attempt(join1.join(a.prefix[i], back, a.suffix[i + length]), zone1,
                       join2.join(b.prefix[j], moved, b.suffix[j + other]), zone2, [&] {
                         return std::pair(joined(a.clients, 0, i, b.clients, j, j + other, a.clients, i + length, n1),
                                          joined(b.clients, 0, j, a.clients, i, i + length, b.clients, j + other, n2));
                       })) {
        return true;
      }
    }
  }
  return false;
}

bool Local_search::try_two_opt_star(const Route_pair& pair) {
  const auto& [search, plan, r1, r2, a, b, i, j, n1, n2, v1, v2, join1, join2, before, vehicle1, vehicle2, bounded] =
      pair;
  // 2-opt*: u is followed by v and the rest of the second route, and the second route's head by u's old tail; then
  // the same with the roles of u and v exchanged.
  for (const auto& [cut1, cut2] : {std::pair(i + 1, j), std::pair(i, j + 1)}) {
    if ((cut1 == n1 && cut2 == n2) || !fits(r1, r2, cut1, n1) || !fits(r2, r1, cut2, n2)) continue;
    const bool same_matrix = vehicle1.matrix == vehicle2.matrix;
    Segment other1;
    Segment other2;
    const Segment& tail1 = same_matrix ? b.suffix[cut2] : (other1 = plan_.stretch_for(r2, cut2, n2, r1));
    const Segment& tail2 = same_matrix ? a.suffix[cut1] : (other2 = plan_.stretch_for(r1, cut1, n1, r2));
    if (!pair.promising(a.prefix[cut1], {}, tail1, b.prefix[cut2], {}, tail2)) continue;
    const double zone1 = plan_.zone_cost(r1, 0, cut1, v1) + plan_.zone_cost(r2, cut2, n2, v1);
    const double zone2 = plan_.zone_cost(r2, 0, cut2, v2) + plan_.zone_cost(r1, cut1, n1, v2);
    if (pair.attempt(join1.join(a.prefix[cut1], tail1), zone1, join2.join(b.prefix[cut2], tail2), zone2, [&] {
          return std::pair(joined(a.clients, 0, cut1, b.clients, cut2, n2, a.clients, 0, 0),
                           joined(b.clients, 0, cut2, a.clients, cut1, n1, b.clients, 0, 0));
        })) {
      return true;
    }
  }
  return false;
}

/// The route of u and v, and what every move within it is priced against.
struct Local_search::One_route {
  One_route(Local_search& search, int u, int v)
      : search(search),
        plan(search.plan_),
        u(u),
        v(v),
        r(plan.route_of(u)),
        route(plan.route(r)),
        join(plan.builder(r)),
        i(plan.position_of(u)),
        j(plan.position_of(v)),
        before(route.price.total()),
        leaf_u(Segment_builder::of_client(plan.instance().clients[u])),
        leaf_v(Segment_builder::of_client(plan.instance().clients[v])),
        c(route.clients),
        vehicle(plan.instance().vehicles[route.vehicle]),
        bounded(has_price_floor(plan.instance(), vehicle)) {}

  /// Takes the move when the route's new body costs less than before; `clients` gives its new orders.
  template <class Clients>
  bool attempt(const Segment& body, Clients&& clients) const {
    const Route_price price = plan.price_of(r, body, route.zone_cost);
    if (!gains(before, price.total())) return false;
    return search.commit(r, clients(), price, -1, {}, {});
  }

  /// Whether the floor of the route's price after a move leaves room for a gain; the pieces are outlines, which join
  /// in constant time, where the stretch between u and v would be joined stop by stop.
  bool promising(const Outline& p1, const Outline& p2, const Outline& p3, const Outline& p4, const Outline& p5) const {
    if (!bounded) return true;
    const double floor =
        price_floor(vehicle, join.join(join.outline(p1, p2, p3), join.outline(p4, p5, route.end_depot)));
    // Sums over an unreachable leg may come to no number; such a move is priced in full.
    return std::isnan(floor) || gains(before, floor - floor_slack(floor));
  }

  Local_search& search;
  Plan& plan;
  const int u;
  const int v;
  const int r;
  const Route_state& route;
  const Segment_builder& join;
  const int i;
  const int j;
  const double before;
  const Segment leaf_u;
  const Segment leaf_v;
  const std::vector<int>& c;
  const Vehicle& vehicle;
  const bool bounded;
};

bool Local_search::try_within(int u, int v) {
  if (plan_.is_locked(u)) return false;
  const One_route within(*this, u, v);
  if (try_move_after(within)) return true;
  // u and v change places.
  if (plan_.is_locked(v)) return false;
  return try_swap(within);
}

bool Local_search::try_move_after(const One_route& within) {
  const auto& [search, plan, u, v, r, route, join, i, j, before, leaf_u, leaf_v, c, vehicle, bounded] = within;
  // u moves to just after v.
  if (j > i) {
    if (within.promising(route.prefix[i], route.span(i + 1, j + 1), leaf_u, route.suffix[j + 1], {}) &&
        within.attempt(
            join.join(join.join(route.prefix[i], plan_.stretch(r, i + 1, j + 1)), leaf_u, route.suffix[j + 1]), [&] {
              std::vector<int> result = joined(c, 0, i, c, i + 1, j + 1, c, 0, 0);
              result.push_back(u);
              result.insert(result.end(), c.begin() + j + 1, c.end());
              return result;
            })) {
      return true;
    }
  } else if (j + 1 < i) {
    if (within.promising(route.prefix[j + 1], leaf_u, route.span(j + 1, i), route.suffix[i + 1], {}) &&
        within.attempt(
            join.join(join.join(route.prefix[j + 1], leaf_u), plan_.stretch(r, j + 1, i), route.suffix[i + 1]), [&] {
              std::vector<int> result = joined(c, 0, j + 1, c, 0, 0, c, 0, 0);
              result.push_back(u);
              result.insert(result.end(), c.begin() + j + 1, c.begin() + i);
              result.insert(result.end(), c.begin() + i + 1, c.end());
              return result;
            })) {
      return true;
    }
  }
  return false;
}

bool Local_search::try_swap(const One_route& within) {
  const auto& [search, plan, u, v, r, route, join, i, j, before, leaf_u, leaf_v, c, vehicle, bounded] = within;
  const int low = std::min(i, j);
  const int high = std::max(i, j);
  const Segment& first = i < j ? leaf_v : leaf_u;
  const Segment& second = i < j ? leaf_u : leaf_v;
  if (!within.promising(route.prefix[low], first, route.span(low + 1, high), second, route.suffix[high + 1])) {
    return false;
  }
  const Segment body = join.join(join.join(route.prefix[low], first),
                                 join.join(plan_.stretch(r, low + 1, high), second), route.suffix[high + 1]);
  return within.attempt(body, [&] {
    std::vector<int> result = c;
    std::swap(result[low], result[high]);
    return result;
  });
}

bool Local_search::try_empty_route(int u) {
  const int r1 = plan_.route_of(u);
  const Route_state& a = plan_.route(r1);
  const int i = plan_.position_of(u);
  if (a.size() == 1 || plan_.is_locked(u)) return false;
  for (int r2 = 0; r2 < static_cast<int>(plan_.routes().size()); ++r2) {
    const Route_state& b = plan_.route(r2);
    if (b.size() > 0 || b.frozen || !plan_.instance().allows(b.vehicle, u)) continue;
    const double before = a.price.total();
    const Segment_builder& join1 = plan_.builder(r1);
    const Route_price p1 = plan_.price_of(r1, join1.join(a.prefix[i], a.suffix[i + 1]),
                                          a.zone_cost - plan_.instance().zone_cost(a.vehicle, u));
    const Route_price p2 =
        plan_.price_of(r2, plan_.builder(r2).join(b.prefix[0], Segment_builder::of_client(plan_.instance().clients[u])),
                       plan_.instance().zone_cost(b.vehicle, u));
    if (!gains(before, p1.total() + p2.total())) return false;
    std::vector<int> rest = a.clients;
    rest.erase(rest.begin() + i);
    return commit(r1, std::move(rest), p1, r2, {u}, p2);
  }
  return false;
}

bool Local_search::commit(int r1, std::vector<int> clients1, const Route_price& price1, int r2,
                          std::vector<int> clients2, const Route_price& price2) {
  // Whose neighbours in a route changed: only their moves can have become better.
  std::vector<Placement> before;
  const auto remember = [&](int r) {
    for (int i = 0; i < plan_.route(r).size(); ++i) before.push_back(placement(r, i));
  };
  remember(r1);
  if (r2 >= 0) remember(r2);
  if (r2 >= 0) {
    plan_.set_clients(r1, std::move(clients1), r2, std::move(clients2));
  } else {
    plan_.set_clients(r1, std::move(clients1));
  }
  if (verify_) {
    plan_.verify(r1, price1.total());
    if (r2 >= 0) plan_.verify(r2, price2.total());
  }
  std::ranges::sort(before);
  touch_changed(r1, before);
  if (r2 >= 0) touch_changed(r2, before);
  return true;
}

Local_search::Placement Local_search::placement(int r, int i) const {
  const std::vector<int>& clients = plan_.route(r).clients;
  // A route's depots stand for themselves, so that a move to another route counts as a change.
  const int before = i > 0 ? clients[i - 1] : -1 - r;
  const int after = i + 1 < std::ssize(clients) ? clients[i + 1] : -1 - r;
  return {clients[i], before, after};
}

void Local_search::touch_changed(int r, const std::vector<Placement>& before) {
  for (int i = 0; i < plan_.route(r).size(); ++i) {
    const Placement now = placement(r, i);
    if (std::ranges::binary_search(before, now)) continue;
    const int client = std::get<0>(now);
    if (!queued_[client]) queue_.push_back(client), queued_[client] = 1;
  }
}

}  // namespace VRP::Medium_density
