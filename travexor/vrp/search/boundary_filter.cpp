/*
 * Limits the search between routes to one order per boundary. The distance lists are built once in
 * the constructor; from them come an order's pulls towards other routes, and from the pulls the
 * owners. `update` refreshes lists, pulls and owners in that same sequence after a move, because
 * each step reads the result of the one before.
 */
#include "travexor/vrp/search/boundary_filter.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace VRP::General {
namespace {

constexpr int kNearNodeCount = 6;
constexpr size_t kMaxPulls = 4;

}  // namespace

Boundary_filter::Boundary_filter(const Folder& folder, std::vector<Order_record*> orders, int count)
    : folder_(folder),
      orders_(std::move(orders)),
      lists_(folder.orders().size()),
      surroundings_(folder.orders().size()) {
  for (Order_record* order : orders_) {
    if (folder.is_interrupted()) break;
    build_list(*order, count);
    update_order_routes(*order);
  }
  rebuild_owners();
}

Neighbor_span Boundary_filter::neighbors(const Order_record& order, const Route_record& route) const {
  const bool is_owner = owners_[boundary(order, route.index())].order == &order;
  return is_owner ? lists_.in_route(order, route.index()) : Neighbor_span{};
}

void Boundary_filter::update(Neighbor_span moved) {
  lists_.update(moved);
  for (const Order_record* order : moved) {
    update_order_routes(*order);
    // An order's pulls depend on the routes of its neighbours, so the orders that depend on a
    // moved one are recalculated as well.
    for (const Order_record* dependant : lists_.dependants(*order)) update_order_routes(*dependant);
  }
  rebuild_owners();
}

double Boundary_filter::distance(const Order_record& a, const Order_record& b) const {
  return folder_.routes().front().definition().impedance_calc->min_valid_distance(a.node(), b.node());
}

void Boundary_filter::build_list(Order_record& order, int count) {
  std::vector<std::tuple<double, int32_t, int, Order_record*>> ranked;
  for (Order_record* other : orders_) {
    if (other != &order) ranked.emplace_back(distance(order, *other), other->node(), other->index(), other);
  }
  std::ranges::sort(ranked);

  Surroundings& around = surroundings_[order.index()];
  std::vector<Order_record*> neighbors;
  int node_count = 0;
  for (const auto& [key, node, index, other] : ranked) {
    // `count` limits nodes, not orders: with a count of 2, orders at nodes 5, 5, 8 and 9 yield
    // three neighbours.
    if ((neighbors.empty() || neighbors.back()->node() != node) && ++node_count > count) break;
    neighbors.push_back(other);
    if (node_count > kNearNodeCount) continue;
    around.near.push_back(other);
    around.radius = key;
  }
  // No order lies farther out, so any finite distance counts as near in `may_own`.
  if (around.near.size() == ranked.size()) around.radius = kInfinity;
  lists_.set(order, std::move(neighbors));
}

void Boundary_filter::update_order_routes(const Order_record& order) {
  std::vector<Pull>& pulls = surroundings_[order.index()].pulls;
  pulls.clear();
  // Without a floor, a neighbour at the same place would pull infinitely hard.
  const double floor = std::max(folder_.settings().local_radius, kRelativeTolerance);
  double total = 0;
  for (const Order_record* neighbor : lists_.of(order)) {
    if (!neighbor->is_routed()) continue;
    const double weight = std::sqrt(1 / std::max(distance(order, *neighbor), floor));
    // Neighbours in the order's own route count in the total but add no pull. One of those at
    // distance 4 and a foreign one at distance 1 weigh 0.5 and 1 if the floor is lower, a pull of
    // 1 / 1.5 = 0.67.
    total += weight;
    if (neighbor->route == order.route || weight == 0) continue;
    // Just the last pull is compared, which relies on the list keeping neighbours of one route
    // together.
    if (pulls.empty() || pulls.back().route != route_index(*neighbor)) pulls.push_back({route_index(*neighbor), 0});
    pulls.back().weight += weight;
  }
  for (Pull& pull : pulls) pull.weight /= total;
  std::ranges::stable_sort(pulls, std::greater{}, &Pull::weight);
  pulls.resize(std::min(pulls.size(), kMaxPulls));
}

void Boundary_filter::rebuild_owners() {
  owners_.assign((folder_.routes().size() + 1) * folder_.routes().size(), {});
  for (const Order_record* order : orders_) {
    for (const Pull& pull : surroundings_[order->index()].pulls) {
      Owner& owner = owners_[boundary(*order, pull.route)];
      // About equal weights leave the boundary with the order that came first.
      if (CompareWithTolerance(pull.weight, owner.weight) > 0 && may_own(*order, pull.route)) {
        owner = {order, pull.weight};
      }
    }
  }
}

// A pooled order may own any boundary. A routed one needs the other route nearby: one of its near
// orders there, or a neighbour there that has this order within its radius.
bool Boundary_filter::may_own(const Order_record& order, int route) const {
  const auto is_in_route = [route](const Order_record* other) { return route_index(*other) == route; };
  const auto counts_order_as_near = [&](const Order_record* other) {
    return surroundings_[other->index()].radius > distance(order, *other);
  };
  return !order.is_routed() || std::ranges::any_of(surroundings_[order.index()].near, is_in_route) ||
         std::ranges::any_of(lists_.in_route(order, route), counts_order_as_near);
}

size_t Boundary_filter::boundary(const Order_record& order, int route) const {
  // Subtracting `kNone` gives row 0 to orders whose route index is `kNone`.
  return (route_index(order) - kNone) * folder_.routes().size() + route;
}

}  // namespace VRP::General
