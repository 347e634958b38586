#pragma once

#include "engines/vrp/environment.h"
#include "travexor/vrp/engine/solution.h"

namespace VRP::Medium_density {

/// The routes of an environment's current plan, driven stop by stop for export.
class Solution_view final : public Disposable<Solution_view, VRP::Solution> {
 public:
  explicit Solution_view(const Environment& environment) : environment_(environment) {}

  Solution_summary summary() const override;
  std::vector<std::wstring> diagnostics() const override;
  Routes_export export_routes() const override;
  Route_export export_route(int32_t route_id) const override;
  Unassigned_export export_unassigned_orders() const override;
  Violation_flags route_violations(int32_t route_id) const override { return environment_.route_flags(route_id); }

 private:
  Route_export export_vehicle(int vehicle) const;
  Violation_flags why_unassigned(int client) const;
  /// What every place on every open route that may serve the order breaks, for an order that the search cannot price
  /// anywhere.
  Violation_flags broken_everywhere(int client) const;

  const Environment& environment_;
};

}  // namespace VRP::Medium_density
