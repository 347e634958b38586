/*
 * Drives the MediumDensity engine over a Test_problem. The constructor finalizes the problem,
 * creates and initializes an environment and creates one solution; each stage method then makes
 * its stage object from that environment and executes it on that same solution. run() chains the
 * stages in their fixed order, and tests can also call them singly. Md_overrides supplies settings
 * by name to the initialization. Without an environment there is no solution either, so created()
 * must be kOk before a stage is called.
 */
#pragma once

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engines/vrp/engine.h"
#include "tests/travexor/vrp/general/test_problem.h"

namespace VRP::Testing {

/// One solve by the engine MediumDensity, stage by stage, as the last-mile solver runs it.
class Md_solve {
 public:
  explicit Md_solve(Test_problem& input, const Environment::Interrupt* interrupt = nullptr,
                    Environment::Solver_overrides* overrides = nullptr)
      : input_(input) {
    // largest_node is an index, not a count: with 4 nodes it is 3. The tolerance is 2 to the power
    // -23, about 1.2e-7.
    input.problem.set_impedance_calc_config({.largest_node = static_cast<int32_t>(input.calc.nodes.size()) - 1,
                                             .time_tolerance = 0x1p-23,
                                             .has_distance = true});
    input.problem.FinalizeProblem();
    auto created = engine_.create_environment(input.problem, interrupt);
    status_ = created.status;
    environment_ = std::move(created.object);
    if (!environment_) return;
    // Overrides passed in replace those of the input; the two are not merged. The report is only
    // stored, and the solution is created whatever it says.
    initialized_ = environment_->initialize(overrides ? *overrides : input.overrides);
    solution_ = engine_.create_solution(*environment_);
  }

  Status created() const { return status_; }
  const Status_report& initialized() const { return initialized_; }
  Status preprocess() { return engine_.create_preprocess(*environment_)->execute(*solution_); }
  Status load() {
    const Handle<Loader> loader = engine_.create_loader(*environment_);
    if (const Status status = loader->reset(); status != Status::kOk) return status;
    // The first refused route ends the load before execute, so the solution is not touched by a
    // partial set of stops.
    for (const auto& [route_id, items] : input_.loads) {
      if (const Status status = loader->set_route_stops(route_id, items); status != Status::kOk) return status;
    }
    return loader->execute(*solution_);
  }
  Status construct() { return engine_.create_construction(*environment_)->execute(*solution_); }
  Status improve() { return engine_.create_improvement(*environment_)->execute(*solution_); }
  Status postprocess() { return engine_.create_postprocess(*environment_)->execute(*solution_); }

  /// Every stage; answers the first status that is not success (construction may answer 11 and go on).
  Status run() {
    for (Status (Md_solve::*stage)() :
         {&Md_solve::preprocess, &Md_solve::load, &Md_solve::construct, &Md_solve::improve, &Md_solve::postprocess}) {
      const Status status = (this->*stage)();
      // The flag is never cleared, so it stays set through a later run() on the same object.
      if (status == Status::kRouteFixedOrderLeft) {
        construction_left_ = true;
        continue;
      }
      if (status != Status::kOk) return status;
    }
    return Status::kOk;
  }

  bool construction_left_orders() const { return construction_left_; }
  const Solution& solution() const { return *solution_; }
  VRP::Engine& engine() { return engine_; }

  /// The orders of a route between its depots, as IDs joined by blanks.
  std::string stops(int32_t route_id) const {
    // Depots and other stops that are not orders are left out: depot, 4, 7, depot gives "4 7", and
    // a route without orders gives an empty string.
    std::string text;
    for (const Stop_export& stop : solution_->export_route(route_id).stops) {
      if (stop.kind != Stop_kind::kOrder) continue;
      if (!text.empty()) text += ' ';
      text += std::to_string(stop.id);
    }
    return text;
  }

 private:
  Test_problem& input_;
  // Members are destroyed in reverse order, so the solution goes first, then the environment, and
  // the engine last.
  Medium_density::Engine engine_{std::pmr::get_default_resource()};
  Handle<Environment> environment_;
  Handle<Solution> solution_;
  Status status_ = Status::kOk;
  Status_report initialized_;
  bool construction_left_ = false;
};

/// Settings by name, of any type, for the engine's `initialize`.
struct Md_overrides final : Environment::Solver_overrides {
  // The value is written only when the name is found; otherwise the caller's value stays as it
  // was.
  bool get_string(std::wstring_view name, std::wstring& value) override {
    const auto found = texts.find(std::wstring(name));
    if (found != texts.end()) value = found->second;
    return found != texts.end();
  }
  // The two bounds are ignored, so a test's number passes unclamped; the cast drops a fraction,
  // 2.9 becoming 2.
  bool get_int(std::wstring_view name, int32_t& value, int32_t, int32_t) override {
    const auto found = numbers.find(std::wstring(name));
    if (found != numbers.end()) value = static_cast<int32_t>(found->second);
    return found != numbers.end();
  }
  bool get_double(std::wstring_view name, double& value, double, double) override {
    const auto found = numbers.find(std::wstring(name));
    if (found != numbers.end()) value = found->second;
    return found != numbers.end();
  }
  bool get_bool(std::wstring_view name, bool& value) override {
    const auto found = numbers.find(std::wstring(name));
    if (found != numbers.end()) value = found->second != 0;
    return found != numbers.end();
  }
  std::map<std::wstring, std::wstring> texts;
  std::map<std::wstring, double> numbers;
};

}  // namespace VRP::Testing
