/*
 * Checks changes to a route before storing them, with whole-record tests for workdays and breaks
 * and simple range tests in the setters. Setters that grow a container do so through
 * `catch_out_of_memory` and return its status. Depots are stored by address, so they must outlive
 * the route's use of them.
 */
#include "travexor/vrp/model/route.h"

#include <cmath>

#include "travexor/vrp/model/out_of_memory.h"

namespace VRP {
namespace {

constexpr Duration kUnbounded{kInfinity};

// A time-window break must have a real window and no limits; the other kinds need an open window
// and a finite `limit`, while their `final_limit` may stay infinite.
bool is_valid(const Break& rest) {
  if (!(rest.duration > Duration{} && rest.limit > Duration{} && rest.final_limit > Duration{})) return false;
  if (rest.kind != Break_kind::kTimeWindow) return rest.time_window.is_open() && rest.limit < kUnbounded;
  return !rest.time_window.is_open() && rest.limit == kUnbounded && rest.final_limit == kUnbounded;
}

}  // namespace

bool Workday::is_valid() const {
  // A travel limit may be missing but may not exceed the total: with a total of 480, 500 is
  // refused and infinity accepted.
  return std::isfinite(earliest_start.value) && earliest_start <= latest_start && overtime_start >= Duration{} &&
         max_total_time > Duration{} && max_total_travel_time > Duration{} && max_total_distance > Distance{} &&
         (max_total_travel_time == kUnbounded || max_total_travel_time <= max_total_time);
}

Status Route::SetWorkday(const Workday& new_workday) {
  if (!new_workday.is_valid()) return Status::kInvalidArgument;
  workday = new_workday;
  return Status::kOk;
}

Status Route::SetCostParams(const Cost_params& new_costs) {
  // Written as a negation so that a NaN, which fails these comparisons, is refused too.
  if (!(new_costs.fixed_cost >= 0 && new_costs.cost_per_unit_time > 0 &&
        new_costs.cost_per_unit_overtime >= new_costs.cost_per_unit_time && new_costs.cost_per_unit_distance >= 0)) {
    return Status::kInvalidArgument;
  }
  costs = new_costs;
  return Status::kOk;
}

Status Route::SetStartDepot(const Depot& depot, Duration service_time) {
  if (!(service_time.value >= 0)) return Status::kInvalidArgument;
  start_depot = &depot;
  start_depot_service_time = service_time.value;
  return Status::kOk;
}

Status Route::SetEndDepot(const Depot& depot, Duration service_time) {
  if (!(service_time.value >= 0)) return Status::kInvalidArgument;
  end_depot = &depot;
  end_depot_service_time = service_time.value;
  return Status::kOk;
}

Status Route::set_max_num_orders(int32_t count) {
  if (count > kMaxOrderCount) return Status::kInvalidArgument;
  max_order_count = count;
  return Status::kOk;
}

Status Route::add_break(const Break& new_break) {
  // Comparing with the first break is enough, since the later ones passed the same test.
  if (!is_valid(new_break) || std::ssize(breaks) >= kMaxBreaks ||
      (!breaks.empty() && breaks.front().kind != new_break.kind)) {
    return Status::kInvalidArgument;
  }
  return catch_out_of_memory([&] {
    breaks.push_back(new_break);
    return Status::kOk;
  });
}

Status Route::add_renewal(const Depot& depot, Duration service_time) {
  if (depot.is_virtual() || !(service_time.value >= 0)) return Status::kInvalidArgument;
  return catch_out_of_memory([&] {
    // A depot already listed keeps its old service time.
    return renewals.try_emplace(depot.id, Renewal{&depot, service_time.value}).second ? Status::kOk
                                                                                      : Status::kAlreadyPresent;
  });
}

Status Route::add_specialty(int32_t specialty) {
  return catch_out_of_memory([&] {
    // Unlike a repeated renewal, a repeated specialty counts as success.
    specialties.insert(specialty);
    return Status::kOk;
  });
}

const Renewal* Route::get_renewal(int32_t depot_id) const {
  const auto found = renewals.find(depot_id);
  return found == renewals.end() ? nullptr : &found->second;
}

}  // namespace VRP
