#pragma once

#include <optional>

#include "travexor/vrp/general/insertion_positions.h"
#include "travexor/vrp/general/route_record.h"

// Where a route that runs out of capacity returns to a depot. Each `sequence` is an evaluated state of `route` that
// may be overloaded but is feasible otherwise.

namespace VRP::General {

struct Renewal_choice {
  const Renewal* renewal;
  int position;
  Route_evaluation evaluation;
};

/// The best of the route's renewal depots for that position; a tie keeps the lower depot ID.
std::optional<Renewal_choice> best_renewal_at(const Route_record& route, const Route_sequence& sequence, int position);

/// At the last position of the range where some depot can be visited.
std::optional<Renewal_choice> place_renewal_in_range(const Route_record& route, const Route_sequence& sequence,
                                                     Position_range range);

/// Adds at most `max_count` renewals, each as late as possible. False when the sequence is still overloaded.
bool insert_renewals(const Route_record& route, Route_sequence& sequence, int max_count);

/// Replaces the route's renewals by a fresh placement when that is better.
void rebuild_renewals(Route_record& route);

}  // namespace VRP::General
