/*
 * Chooses the zone pricing for a route: its own zone takes precedence over clustering, and with
 * neither the result is null, which callers must handle.
 */
#include "travexor/vrp/zones/dynamic_seed_zone.h"
#include "travexor/vrp/zones/static_zone_evaluator.h"

namespace VRP::General {

std::unique_ptr<Zone> make_zone_evaluator(const Route& route, const Distance_calc& distance_calc, bool clustering) {
  if (route.zone != nullptr) return std::make_unique<Static_zone_evaluator>(*route.zone);
  if (clustering) return std::make_unique<Dynamic_seed_zone>(distance_calc);
  return nullptr;
}

}  // namespace VRP::General
