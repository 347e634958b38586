/*
 * Gathers what the sequencers need from a route record and its folder, and adds up travel times
 * along a tour.
 */
#include "travexor/vrp/tsp/sequencing_context.h"

#include <algorithm>

#include "travexor/vrp/general/folder.h"

namespace VRP::General {

Sequencing_context::Sequencing_context(const Route_record& record)
    : Sequencing_context(record.definition(), record.folder().settings(), no_node) {
  const Folder& folder = record.folder();
  // Raised over both ends and the orders, because tables sized by `slot_count()` must have a place
  // for each node looked up.
  largest_node = std::max(start_node(), end_node());
  for (const Order_record& order : folder.orders()) largest_node = std::max(largest_node, order.node());
  time_tolerance = folder.problem().time_tolerance();
  violation_weight = folder.objective().violation_weight;
  time_penalty_cost = folder.objective().time_penalty_cost;
}

double Sequencing_context::tour_travel_time(std::span<const int32_t> tour) const {
  double total = 0;
  for (size_t i = 1; i < tour.size(); ++i) total += time(tour[i - 1], tour[i]);
  return total;
}

}  // namespace VRP::General
