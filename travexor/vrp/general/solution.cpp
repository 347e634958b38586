/*
 * Turns the folder's current solution into plain result structures. `export_record` copies the
 * totals of a route and, when it has orders and no violations, lets `Stop_exporter` walk the
 * sequence once. That walk splits each leg among the breaks taken on it and credits loads to the
 * depot visits where they start or end. The exports run inside `catch_out_of_memory` with a
 * fallback result whose status reports the failure, whereas the summary and the violation query
 * read stored values directly.
 */
#include "travexor/vrp/general/solution.h"

#include <utility>

#include "travexor/vrp/model/out_of_memory.h"

namespace VRP::General {
namespace {

/// Turns a scheduled sequence into visits, giving each break its share of the leg that it is taken on.
class Stop_exporter {
 public:
  Stop_exporter(const Route_sequence& sequence, int dimension_count)
      : sequence_(sequence), dimension_count_(dimension_count) {}

  std::vector<Stop_export> run() {
    for (int position = 0; position < sequence_.size(); ++position) {
      sequence_[position].is_break() ? export_break(sequence_[position]) : export_stop(position);
    }
    // Hands the visits over, so an exporter serves for one run.
    return std::move(visits_);
  }

 private:
  // `driven_by_then` is the fraction of the leg covered on reaching this visit, and the visit gets
  // only the part since the previous one. On a leg of 40 minutes with breaks at 0.25 and 0.75, the
  // visits get 10, 20 and, at the stop itself, 10. The returned reference holds only until the
  // next visit is added.
  Stop_export& add_visit(const Stop& stop, const Impedance& leg, double driven_by_then) {
    const double share = driven_by_then - driven_;
    driven_ = driven_by_then;
    return visits_.emplace_back(Stop_export{.kind = stop.kind,
                                            .id = stop.id,
                                            .node = stop.node,
                                            .sequence = static_cast<int32_t>(visits_.size()) + 1,
                                            .service_time = Duration{stop.service_time},
                                            .wait_time = Duration{stop.wait_time},
                                            .violation_time = Duration{stop.violation_time},
                                            .service_start = Duration{stop.service_start},
                                            .leg_travel_time = Duration{leg.time * share},
                                            .leg_distance = Distance{leg.distance * share}});
  }

  void export_break(const Stop& stop) {
    const Break_stop& placed = sequence_.breaks()[stop.break_slot];
    // A break that is not needed gets no visit and no sequence number. `driven_` stays untouched,
    // so its part of the leg falls to the next visit.
    if (!placed.needed) return;
    const Route& route = sequence_.definition();
    const Break_timing timing = time_break(route, sequence_.stops(), sequence_.breaks(), stop.break_slot);
    Stop_export& visit = add_visit(stop, placed.carried_leg, timing.leg_fraction);
    // Replaces what `add_visit` copied from the stop by the break's defined duration and its timed
    // start.
    visit.service_time = route.breaks[stop.break_slot].duration;
    visit.service_start = Duration{timing.start};
    visit.relative_position = timing.leg_fraction;
  }

  void export_stop(int position) {
    const Stop& stop = sequence_[position];
    // `leg_into` gives the whole leg even after a break, and the fraction 1 assigns whatever the
    // breaks have left of it. The start depot has no leg.
    Stop_export& visit = add_visit(stop, position > 0 ? sequence_.leg_into(position) : Impedance{}, 1);
    driven_ = 0;
    if (stop.is_at_depot()) {
      // Everything picked up since the last depot visit is unloaded here, and the exchange empties
      // the tally for the next stretch. The start depot therefore unloads nothing.
      visit.unloaded = std::exchange(collected_, {});
      // Kept as an index because a reference would dangle once the vector grows.
      last_depot_visit_ = visits_.size() - 1;
      return;
    }
    for (int d = 0; d < dimension_count_; ++d) {
      collected_[d] += visit.loaded[d] = stop.depot_pickups()[d];
      // Deliveries are credited back to the depot visit that loaded them. Stops delivering 3 and 4
      // make that visit load 7, and a pickup of 2 is unloaded at the next depot visit. The route
      // starts at a depot, so there is always a visit to credit.
      visits_[last_depot_visit_].loaded[d] += visit.unloaded[d] = stop.depot_deliveries()[d];
    }
  }

  const Route_sequence& sequence_;
  int dimension_count_;
  std::vector<Stop_export> visits_;
  double driven_ = 0;  ///< Fraction of the current leg.
  size_t last_depot_visit_ = 0;
  Quantities collected_{};
};

Route_export export_record(const Route_record& route) {
  Route_export result;
  result.route_id = route.definition().id;
  result.violations = route.last_flags();
  result.cost = route.objective().cost;
  result.order_count = route.order_count();
  // A route with violations goes out with its ID, flags, cost and order count alone, since its
  // totals and schedule need not be valid.
  if (result.violations) return result;

  const Route_totals& totals = route.sequence().totals();
  result.distance = Distance{totals.distance};
  result.stem_distance = Distance{totals.stem_distance};
  result.total_time = Duration{totals.total_time};
  result.stem_time = Duration{totals.stem_time};
  result.travel_time = Duration{totals.travel_time};
  result.violation_time = Duration{totals.violation_time};
  result.wait_time = Duration{totals.wait_time};
  result.unpaid_break_time = Duration{totals.unpaid_break_time};
  if (route.has_orders()) {
    result.stops = Stop_exporter(route.sequence(), route.folder().problem().capacity_count()).run();
  }
  return result;
}

}  // namespace

Solution_summary Solution::summary() const {
  const Solution_objective& objective = folder_.solution_objective();
  Solution_summary summary{.total_cost = objective.total_cost,
                           .objective_value = objective.objective_value,
                           .assigned_order_count = objective.assigned_order_count,
                           .used_route_count = objective.used_route_count,
                           .total_travel_time = objective.total_travel_time,
                           .total_violation_time = objective.total_violation_time};
  // Distance, total time and waits are not taken from the solution objective but added up over the
  // routes.
  for (const Route_record& route : folder_.routes()) {
    const Route_totals& totals = route.sequence().totals();
    summary.total_distance += totals.distance;
    summary.total_time += totals.total_time;
    summary.total_wait_time += totals.wait_time;
  }
  return summary;
}

Routes_export Solution::export_routes() const {
  return catch_out_of_memory(
      [&] {
        Routes_export result;
        for (const Route_record& route : folder_.routes()) result.routes.push_back(export_record(route));
        return result;
      },
      Routes_export{.status = Status::kOutOfMemory});
}

Route_export Solution::export_route(int32_t route_id) const {
  const Route_record* route = folder_.find_route(route_id);
  Route_export failure;
  failure.route_id = route_id;
  // The fallback is prepared before the attempt: for a known route it is used only when memory
  // runs out, for an unknown ID it is the answer itself.
  failure.status = route ? Status::kOutOfMemory : Status::kForeignObject;
  return route ? catch_out_of_memory([&] { return export_record(*route); }, failure) : failure;
}

Unassigned_export Solution::export_unassigned_orders() const {
  return catch_out_of_memory(
      [&] {
        Unassigned_export result;
        for (const Order_record& order : folder_.orders()) {
          // An order for which no insertion has recorded a reason goes out with 0.
          if (!order.is_routed()) result.orders.emplace(order.id(), order.violations);
        }
        return result;
      },
      Unassigned_export{.status = Status::kOutOfMemory});
}

Violation_flags Solution::route_violations(int32_t route_id) const {
  const Route_record* route = folder_.find_route(route_id);
  // 0 stands for an unknown ID as well as for a route without violations.
  return route ? route->last_flags() : 0;
}

}  // namespace VRP::General
