/*
 * Checks and stores the stops given for a route. Unknown routes, depots and negative IDs are
 * invalid; a second list for the same route is refused and the first one stays.
 */
#include "travexor/vrp/engine/stages.h"

#include <algorithm>
#include <utility>

#include "travexor/vrp/model/out_of_memory.h"

namespace VRP {

Status Loader::set_route_stops(int32_t route_id, std::vector<Load_item> items) {
  const auto is_invalid = [](const Load_item& item) { return item.kind == Stop_kind::kDepot || item.id < 0; };
  if (!problem_.find_route(route_id) || std::ranges::any_of(items, is_invalid)) return Status::kInvalidArgument;
  return catch_out_of_memory(
      [&] { return route_stops_.try_emplace(route_id, std::move(items)).second ? Status::kOk : Status::kRefused; });
}

}  // namespace VRP
