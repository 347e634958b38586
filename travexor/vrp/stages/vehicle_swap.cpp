/*
 * Moves all orders of a used route, in their present sequence, to an unused vehicle when that
 * lowers the value. The candidates are filtered once; then best_handover compares the pairs of a
 * busy and an idle route, and the best handover is committed. A vehicle that gives up its orders
 * is idle in the next round and can take over another route. The rounds end when no pair offers a
 * gain.
 */
#include "travexor/vrp/stages/vehicle_swap.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace VRP::General {
namespace {

struct Handover {
  Route_record* from;
  Route_record* to;
  Route_sequence sequence;
  double change;  ///< Of the solution's value.
};

// Admits only routes without the extras that can_take_over does not compare, such as zones, breaks
// and specialties. The order flags are those that a Stage_scope sets and clears, so they must be
// in force during the call.
bool is_interchangeable(const Route_record* route) {
  const Route& definition = route->definition();
  const auto is_free = [](const Order_record* order) { return order->resequence_allowed && !order->route_fixed; };
  return definition.impedance_calc->is_plain() && !definition.zone && definition.breaks.empty() &&
         definition.renewals.empty() && definition.specialties.empty() &&
         std::ranges::all_of(route->sequence().orders(), is_free);
}

// The maximum total time is not part of the key, because can_take_over compares it with the time
// the route really takes.
auto start_and_end(const Route& route) {
  return std::tuple(route.start_depot, route.start_depot_service_time, route.end_depot, route.end_depot_service_time,
                    route.workday.earliest_start.value, route.workday.latest_start.value);
}

bool can_take_over(const Route_record& idle, const Route_record& busy) {
  const Route& vehicle = idle.definition();
  // These totals come from the busy vehicle's schedule, so they tell something about the idle one
  // only if depots and start limits agree.
  const Route_totals& totals = busy.sequence().totals();
  return busy.order_count() <= vehicle.max_order_count && start_and_end(vehicle) == start_and_end(busy.definition()) &&
         totals.total_time <= vehicle.workday.max_total_time.value && !limit_flags(vehicle.workday, totals) &&
         busy.sequence().load_profile().fits_within(vehicle.capacities) &&
         std::ranges::none_of(busy.sequence().orders(),
                              [&](Order_record* order) { return idle.route_capacity_flags(*order) != 0; });
}

/// Nothing unless the value falls by more than it does with `best`.
std::optional<Handover> try_handover(Route_record& busy, Route_record& idle, const std::optional<Handover>& best) {
  // With a busy route valued at 500 and a best change of -40 so far, the new value must be below
  // 460.
  const double to_beat = busy.objective().value + (best ? best->change : 0);
  // The estimate uses stored figures, so a hopeless pair is dropped before a sequence is copied
  // and evaluated.
  const Route_objective estimate = idle.value_of(busy.sequence().order_stats(), busy.sequence().totals());
  if (CompareWithTolerance(estimate.value, to_beat) >= 0 || !can_take_over(idle, busy)) return std::nullopt;

  // The other vehicle's rates can shift the schedule, so only the real route proves the gain.
  Route_sequence sequence = idle.sequence();
  // The work is done on a copy, so the idle route stays empty unless this handover wins and is
  // committed.
  sequence.assign_orders(busy.sequence().orders());
  if (sequence.evaluate()) return std::nullopt;
  const double value = idle.evaluation_of(sequence).objective.value;
  if (CompareWithTolerance(value, to_beat) >= 0) return std::nullopt;
  return Handover{&busy, &idle, std::move(sequence), value - busy.objective().value};
}

std::optional<Handover> best_handover(const std::vector<Route_record*>& routes) {
  std::optional<Handover> best;
  for (Route_record* busy : routes) {
    for (Route_record* idle : routes) {
      // This also rules out pairing a route with itself.
      if (!busy->has_orders() || idle->has_orders()) continue;
      if (auto handover = try_handover(*busy, *idle, best)) best = std::move(handover);
    }
  }
  return best;
}

}  // namespace

bool swap_route_vehicles(Folder& folder, std::span<Route_record* const> routes) {
  std::vector<Route_record*> candidates;
  std::ranges::copy_if(routes, std::back_inserter(candidates), is_interchangeable);
  bool swapped = false;
  while (std::optional<Handover> handover = best_handover(candidates)) {
    handover->to->commit(std::move(handover->sequence));
    handover->from->clear_route();
    handover->from->reset_empty();
    swapped = true;
  }
  folder.summarize_solution();
  return swapped;
}

}  // namespace VRP::General
