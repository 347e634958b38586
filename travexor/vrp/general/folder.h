#pragma once

#include <string>
#include <vector>

#include "travexor/vrp/engine/environment.h"
#include "travexor/vrp/general/engine_settings.h"
#include "travexor/vrp/general/objective.h"
#include "travexor/vrp/general/route_record.h"
#include "travexor/vrp/model/problem.h"

namespace VRP::General {

/// The built-in engine's environment: the working records of one problem, its settings and its current solution.
/// An order is unassigned exactly while its record names no route.
class Folder final : public Disposable<Folder, Environment> {
 public:
  Folder(const Problem& problem, const Interrupt* interrupt) : problem_(problem), interrupt_(interrupt) {}
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  Status_report initialize(Solver_overrides& overrides) override;
  bool set_progressor(Progressor&) override { return false; }

  /// For callers with settings of their own; both come after `initialize` and before preprocessing.
  Status_report set_settings(const Engine_settings& settings);
  void set_no_capacities() { no_capacities_ = true; }

  const Problem& problem() const { return problem_; }
  const Engine_settings& settings() const { return settings_; }
  const Objective_params& objective() const { return objective_; }
  Std_route_obj_calc route_obj_calc() const { return Std_route_obj_calc(objective_); }
  Std_folder_obj_comparator comparator() const { return Std_folder_obj_comparator(objective_); }
  bool no_capacities() const { return no_capacities_; }
  Time_window_mode time_window_mode() const { return time_window_mode_; }
  bool is_interrupted() const { return interrupt_ && interrupt_->is_interrupted(); }
  /// Routes are drawn towards seeds of their own.
  bool cluster_mode() const { return objective_.spatial_clustering && !settings_.local_orders; }

  /// By ascending ID. The records keep their addresses.
  std::vector<Order_record>& orders() { return orders_; }
  const std::vector<Order_record>& orders() const { return orders_; }
  std::vector<Route_record>& routes() { return routes_; }
  const std::vector<Route_record>& routes() const { return routes_; }
  /// Null when absent.
  Order_record* find_order(int32_t id);
  Route_record* find_route(int32_t id);
  const Route_record* find_route(int32_t id) const;

  /// The unassigned orders that the running stage may insert; a pair is listed by its second order.
  std::vector<Order_record*> collect_free_unassigned();
  bool has_route_fixed_unassigned() const;
  bool has_fixed_sequence_orders() const;
  /// One route takes every order, and nothing but travel time decides their sequence.
  bool is_simple_tsp() const { return is_simple_tsp_; }
  /// As above, with single time windows and limits on the route.
  bool is_simple_tsptw() const { return is_simple_tsptw_; }

  const Solution_objective& solution_objective() const { return solution_; }
  /// Sums up the routes as they are valued now.
  void summarize_solution();
  /// Each values every route anew.
  void set_exclude_service_time(bool exclude);
  void set_overtime_knee(double knee);

  /// Gives every route without stops its depots and breaks; `close_routes` clears those that got no order.
  Status open_routes();
  void close_routes();
  void reset_solution();

  std::vector<std::wstring>& diagnostics() { return diagnostics_; }
  const std::vector<std::wstring>& diagnostics() const { return diagnostics_; }

 private:
  void read_objective(Solver_overrides& overrides);
  void price_zones();
  void create_records();
  void sum_route_values();

  const Problem& problem_;
  const Interrupt* interrupt_;
  Engine_settings settings_;
  Objective_params objective_;
  Solution_objective solution_;
  std::vector<Order_record> orders_;
  std::vector<Route_record> routes_;
  bool no_capacities_ = false;
  bool is_simple_tsp_ = false;
  bool is_simple_tsptw_ = false;
  Time_window_mode time_window_mode_ = Time_window_mode::kNone;
  std::vector<std::wstring> diagnostics_;
};

}  // namespace VRP::General
