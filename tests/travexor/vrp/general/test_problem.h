#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "travexor/vrp/general/engine.h"
#include "travexor/vrp/general/folder.h"

namespace VRP::Testing {

/// Travel on a street grid: a unit of distance takes a unit of time, unless a leg is given otherwise.
class Grid_calc final : public Impedance_calc {
 public:
  bool is_plain() const override { return true; }
  bool is_same(const Impedance_calc& other) const override { return this == &other; }
  Impedance get_impedance(int32_t from, int32_t to) const override;

  std::vector<Point> nodes;
  std::map<std::pair<int32_t, int32_t>, Impedance> odd_legs;
};

/// Everything west of a meridian.
class West_zone final : public Route::Zone {
 public:
  West_zone(double border, bool hard) : border_(border), hard_(hard) {}
  double penalty_at(Point point) const override {
    if (point.x <= border_) return 0;
    return hard_ ? kInfinity : point.x - border_;
  }

 private:
  double border_;
  bool hard_;
};

struct Number_overrides final : Environment::Solver_overrides {
  bool get_int(std::wstring_view name, int32_t& value, int32_t, int32_t) override { return get(name, value); }
  bool get_double(std::wstring_view name, double& value, double, double) override { return get(name, value); }

  template <typename Number>
  bool get(std::wstring_view name, Number& value) const {
    const auto found = values.find(std::wstring(name));
    if (found != values.end()) value = static_cast<Number>(found->second);
    return found != values.end();
  }

  std::map<std::wstring, double> values;
};

/// A problem with all that it points to. IDs count from 1 in the order of adding.
struct Test_problem {
  explicit Test_problem(int dimensions = 1) : problem(std::pmr::get_default_resource(), true, dimensions) {}

  Depot& depot(Point at);
  Order& order(Point at, double dropoff = 0);
  Route& route(const Depot& depot, double capacity = 1000);
  /// Pre-assigns the order to the end of the route's list of stops.
  void preassign(Order& order, const Route& route, Assignment_rule rule = Assignment_rule::kPreserveRouteAndSequence);

  Grid_calc calc;
  std::deque<West_zone> zones;
  Problem problem;
  Number_overrides overrides;
  std::map<int32_t, std::vector<Load_item>> loads;
};

/// One solve, stage by stage, as the solvers run it.
class Solve {
 public:
  /// Finalizes the problem and initializes the environment.
  explicit Solve(Test_problem& input, const Environment::Interrupt* interrupt = nullptr);

  /// Preprocesses first.
  Status load();
  Status construct() { return engine_.create_construction(*environment_)->execute(*solution_); }
  Status improve() { return engine_.create_improvement(*environment_)->execute(*solution_); }
  Status postprocess() { return engine_.create_postprocess(*environment_)->execute(*solution_); }
  /// All stages; each must succeed, though construction may leave route-fixed orders.
  Solve& run();

  const Status_report& initialized() const { return initialized_; }
  const Solution& solution() const { return *solution_; }
  General::Folder& folder() { return static_cast<General::Folder&>(*environment_); }
  /// The stops between the depots: an order's ID, "B" for a break, "R" for a renewal.
  std::string stops(int32_t route_id) const;

 private:
  Test_problem& input_;
  General::Engine engine_{std::pmr::get_default_resource()};
  Handle<Environment> environment_;
  Handle<Solution> solution_;
  Status_report initialized_;
};

}  // namespace VRP::Testing
