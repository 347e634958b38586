/*
 * Turns the orders into distinct network nodes, has the solver sequence those, and expands the
 * resulting tour back into orders, ending with a null.
 */
#include "travexor/vrp/tsp/simple_tsp_candidate_list.h"

#include "travexor/vrp/tsp/order_definitions.h"
#include "travexor/vrp/tsp/orders_by_node.h"
#include "travexor/vrp/tsp/simple_tsp_solver.h"

namespace VRP::General {

Status Simple_TSP_candidate_list::build_sequence(std::vector<Order_record*> orders,
                                                 std::vector<Order_record*>& sequence) {
  sequence.clear();
  Simple_TSP_solver solver{Sequencing_context(folder().routes().front())};
  if (const Status status = solver.prepare(); status != Status::kOk) return status;

  const std::vector<const Order*> sorted = sorted_by_node(definitions_of(orders));
  std::vector<int32_t> locations;
  for (const Order* order : sorted) {
    // Sorting put equal nodes side by side, so a look at the last location is enough.
    if (locations.empty() || locations.back() != order->node) locations.push_back(order->node);
  }
  Tour tour;
  solver.solve(locations, tour);

  // The two route ends are cut off. Orders at a node that the tour could not reach do not enter
  // the sequence.
  for (const int32_t node : std::span(tour).subspan(1, tour.size() - 2)) {
    for (const Order* order : orders_at(sorted, node)) sequence.push_back(folder().find_order(order->id));
  }
  sequence.push_back(nullptr);
  folder().diagnostics().push_back(solver.write_diagnostics(L"Simple_TSP_candidate_list"));
  return Status::kOk;
}

}  // namespace VRP::General
