/*
 * Stores the records of a routing problem and refuses settings that are out of range. Depots,
 * orders and routes live in maps and pairs in a list, containers whose elements stay put, so
 * pointers to them survive later additions. The constructor creates the virtual depot, with which
 * each new route is then built. Additions and lookups by ID go through two shared helpers that
 * answer null on failure.
 */
#include "travexor/vrp/model/problem.h"

#include <algorithm>

#include "travexor/vrp/model/out_of_memory.h"

namespace VRP {
namespace {

constexpr double kNominalMetersPerSecond = 1000.0 / 60.0;

template <typename Map>
auto* find_record(Map& records, int32_t id) {
  const auto found = records.find(id);
  return found == records.end() ? nullptr : &found->second;
}

template <typename Map, typename... Arguments>
auto* add_record(Map& records, int32_t id, const Arguments&... arguments) {
  // `try_emplace` leaves an existing record as it is and ignores the arguments: adding a route
  // again with another calculator returns the first route unchanged.
  return catch_out_of_memory([&] { return &records.try_emplace(id, arguments...).first->second; }, nullptr);
}

}  // namespace

VRPProblemData::VRPProblemData(std::pmr::memory_resource* resource, bool projected, int capacity_count)
    : capacity_count_(std::clamp(capacity_count, 0, kMaxDimensions)),
      depots_(resource),
      orders_(resource),
      routes_(resource),
      order_pairs_(resource) {
  // A default `Depot` already carries the virtual ID and no node.
  depots_.try_emplace(Depot::kVirtualId);
  if (projected) {
    distance_calc_ = std::make_unique<Projected_distance_calc>();
  } else {
    distance_calc_ = std::make_unique<Geographic_distance_calc>();
  }
}

Depot* VRPProblemData::add_depot(int32_t id) {
  // The virtual ID is let through and answers the depot made by the constructor.
  return id < Depot::kVirtualId ? nullptr : add_record(depots_, id, Depot{.id = id});
}

Order* VRPProblemData::add_order(int32_t id) { return id < 0 ? nullptr : add_record(orders_, id, id); }

Route* VRPProblemData::add_route(int32_t id, const Impedance_calc& impedance_calc) {
  return id < 0 ? nullptr : add_record(routes_, id, id, impedance_calc, virtual_depot());
}

Status VRPProblemData::add_order_pair(Order* first, Order* second, Duration max_transit_time) {
  // An order belongs to at most one pair. The negated test also refuses a NaN limit, while
  // infinity passes and means no limit.
  if (!first || !second || first == second || !(max_transit_time.value >= 0) || first->pair || second->pair) {
    return Status::kInvalidArgument;
  }
  if (!is_zero(first->dropoff) || !is_zero(second->pickup) || first->pickup != second->dropoff) {
    return Status::kInvalidArgument;
  }
  return catch_out_of_memory([&] {
    // If `emplace_back` throws, neither pointer has been assigned yet, so both orders stay
    // unpaired.
    first->pair = second->pair = &order_pairs_.emplace_back(Order_pair{first, second, max_transit_time.value});
    return Status::kOk;
  });
}

void VRPProblemData::remove_order(int32_t id) {
  const Order* order = find_order(id);
  if (!order) return;
  // Both partners must let go before the pair is destroyed, or the remaining order would point to
  // freed memory. The pair holds const pointers, so the orders are looked up again by ID to be
  // changed.
  if (const Order_pair* pair = order->pair) {
    find_order(pair->first->id)->pair = nullptr;
    find_order(pair->second->id)->pair = nullptr;
    // Compares addresses, so exactly this pair goes.
    order_pairs_.remove_if([pair](const Order_pair& other) { return &other == pair; });
  }
  orders_.erase(id);
}

Status VRPProblemData::set_objective_params(const Objective_weights& weights) {
  // NaN fails these comparisons and is refused as well; zero switches a weight off.
  if (!(weights.violation_weight >= 0 && weights.transit_weight >= 0 && weights.zone_weight >= 0)) {
    return Status::kInvalidArgument;
  }
  objective_weights_ = weights;
  return Status::kOk;
}

Status VRPProblemData::set_penalty_cost_params(const Penalty_costs& costs) {
  if (!(costs.time_penalty_cost >= 0 && costs.combined_time_cost >= 0 && costs.distance_penalty_cost >= 0)) {
    return Status::kInvalidArgument;
  }
  penalty_costs_ = costs;
  return Status::kOk;
}

Status VRPProblemData::set_impedance_calc_config(const Impedance_config& config) {
  // The units must be above zero because `average_penalty_costs` divides by the time unit. The
  // default `largest_node` of -1 does not pass, so the caller has to set it.
  if (!(config.largest_node >= 0 && config.time_tolerance >= 0 && config.time_units_per_second > 0 &&
        config.distance_units_per_meter > 0)) {
    return Status::kInvalidArgument;
  }
  impedance_config_ = config;
  return Status::kOk;
}

Penalty_costs VRPProblemData::average_penalty_costs() const {
  // With minutes as the time unit, `time_units_per_second` is 1 / 60 and this comes to 1000 meters
  // per minute.
  const double meters_per_time_unit = kNominalMetersPerSecond / impedance_config_.time_units_per_second;
  double per_time = 0;
  double per_meter = 0;
  for (const auto& [id, route] : routes_) {
    per_time += route.costs.cost_per_unit_time;
    // Turns a cost per distance unit into one per meter, so that routes add up in the unit of the
    // result.
    per_meter += route.costs.cost_per_unit_distance * impedance_config_.distance_units_per_meter;
  }
  per_time /= static_cast<double>(routes_.size());
  per_meter /= static_cast<double>(routes_.size());
  // At 1000 meters per time unit, mean rates of 2 per time unit and 0.001 per meter give 2, then 2
  // + 0.001 * 1000 = 3, then 2 / 1000 + 0.001 = 0.003.
  return {per_time, per_time + per_meter * meters_per_time_unit, per_time / meters_per_time_unit + per_meter};
}

Depot* VRPProblemData::find_depot(int32_t id) { return find_record(depots_, id); }
Order* VRPProblemData::find_order(int32_t id) { return find_record(orders_, id); }
const Order* VRPProblemData::find_order(int32_t id) const { return find_record(orders_, id); }
Route* VRPProblemData::find_route(int32_t id) { return find_record(routes_, id); }
const Route* VRPProblemData::find_route(int32_t id) const { return find_record(routes_, id); }

}  // namespace VRP
