/*
 * Holds no results of its own: its one data member is a reference to the folder, and `diagnostics`
 * is forwarded straight to it.
 */
#pragma once

#include "travexor/vrp/engine/solution.h"
#include "travexor/vrp/general/folder.h"

namespace VRP::General {

/// Reads a folder's current solution.
class Solution final : public Disposable<Solution, VRP::Solution> {
 public:
  explicit Solution(const Folder& folder) : folder_(folder) {}

  Solution_summary summary() const override;
  std::vector<std::wstring> diagnostics() const override { return folder_.diagnostics(); }
  Routes_export export_routes() const override;
  Route_export export_route(int32_t route_id) const override;
  Unassigned_export export_unassigned_orders() const override;
  Violation_flags route_violations(int32_t route_id) const override;

 private:
  // Borrowed, not owned: the folder must outlive this object.
  const Folder& folder_;
};

}  // namespace VRP::General
