/*
 * Reorders the orders within one route by treating it as a tour. The plain and local-orders
 * algorithms reduce the route to one entry per node, run a tour solver and expand the result to
 * orders again in rebuild. The time window algorithm works on order definitions instead and maps
 * them back to records. All of them ask may_resequence first, and a new sequence takes effect
 * through commit_order_sequence.
 */
#include "travexor/vrp/stages/special_algo.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "travexor/vrp/tsp/backward_node_insertion.h"
#include "travexor/vrp/tsp/order_definitions.h"
#include "travexor/vrp/tsp/simple_tsp_solver.h"
#include "travexor/vrp/tsp/tw_backward_insertion.h"

namespace VRP::General::Sequence {
namespace {

// One order that may not move blocks the whole route; an empty route passes.
bool may_resequence(const Route_record& route) {
  return std::ranges::all_of(route.sequence().orders(), [](const Order_record* order) {
    return order->resequence_allowed && order->definition->anchor_rule == Anchor_rule::kNone;
  });
}

/// The depots, and between them each node of the route's orders once.
Tour node_sequence(const Route_record& route) {
  Tour tour{route.definition().start_depot->node};
  std::unordered_set<int32_t> seen;
  for (const Order_record* order : route.sequence().orders()) {
    if (seen.insert(order->node()).second) tour.push_back(order->node());
  }
  tour.push_back(route.definition().end_depot->node);
  return tour;
}

/// Orders the route by the tour, and by ID at each node. A tour that misses a node changes nothing.
void rebuild(Route_record& route, const Tour& tour) {
  std::unordered_map<int32_t, size_t> ranks;
  // Both depots are left out: the tour {1, 7, 4, 1} gives node 7 rank 1 and node 4 rank 2.
  for (size_t i = 1; i + 1 < tour.size(); ++i) ranks.emplace(tour[i], i);
  std::vector<Order_record*> orders = route.sequence().orders();
  // This has to precede the sort, where operator[] would quietly give a missing node rank 0.
  if (!std::ranges::all_of(orders, [&](const Order_record* order) { return ranks.contains(order->node()); })) {
    return;
  }
  // With node 7 ranked before node 4, orders 12 and 5 at node 7 and order 9 at node 4 end up as 5,
  // 12, 9.
  std::ranges::sort(orders, {},
                    [&](const Order_record* order) { return std::pair(ranks[order->node()], order->id()); });
  route.commit_order_sequence(orders);
}

}  // namespace

Status Special_TSP_algo::resequence(Route_record& route, bool full) const {
  if (!full || !may_resequence(route)) return Status::kOk;
  Tour tour = node_sequence(route);
  if (Backward_node_insertion(Sequencing_context(route)).improve_sequence(tour).improved) rebuild(route, tour);
  return Status::kOk;
}

Status Special_TSP_TW_algo::resequence(Route_record& route, bool full) const {
  if (!full || !may_resequence(route)) return Status::kOk;
  std::vector<const Order*> sequence = definitions_of(route.sequence().orders());
  Tw_backward_insertion(Sequencing_context(route)).run(sequence);
  route.commit_order_sequence(records_of(route.folder(), sequence));
  return Status::kOk;
}

Status Vorpa_algo::resequence(Route_record& route, bool full) const {
  if (full) return Special_TSP_algo().resequence(route, full);
  if (!may_resequence(route)) return Status::kOk;
  // The set gives the solver each node once and in ascending order, whatever the present sequence
  // is.
  std::set<int32_t> nodes;
  for (const Order_record* order : route.sequence().orders()) nodes.insert(order->node());
  Simple_TSP_solver solver{Sequencing_context(route)};
  if (const Status status = solver.prepare(); status != Status::kOk) return status;
  Tour tour;
  const double travel_time = solver.solve(std::vector(nodes.begin(), nodes.end()), tour);
  // A tie keeps the present sequence.
  if (route.sequence().totals().travel_time > travel_time) rebuild(route, tour);
  return Status::kOk;
}

// The tests run in order, so the local-orders setting counts only for a problem of neither simple
// kind.
std::unique_ptr<Special_algo> make_special_algo(const Folder& folder) {
  if (folder.is_simple_tsp()) return std::make_unique<Special_TSP_algo>();
  if (folder.is_simple_tsptw()) return std::make_unique<Special_TSP_TW_algo>();
  if (folder.settings().local_orders) return std::make_unique<Vorpa_algo>();
  return nullptr;
}

}  // namespace VRP::General::Sequence
