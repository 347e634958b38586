#pragma once

#include <map>
#include <memory>
#include <optional>

#include "engines/vrp/plan.h"
#include "engines/vrp/search.h"
#include "travexor/vrp/engine/environment.h"

namespace VRP::Medium_density {

/// The engine's state for one problem: its settings, the flattened problem and the current plan. The stages change
/// the plan; the solution view reads it. Everything is called from one thread.
class Environment final : public Disposable<Environment, VRP::Environment> {
 public:
  Environment(const Problem& problem, const Interrupt* interrupt) : problem_(problem), interrupt_(interrupt) {}

  Status_report initialize(Solver_overrides& overrides) override;
  bool set_progressor(Progressor&) override { return false; }

  /// Flattens the problem afresh, which may have changed since the last pass, and empties every route.
  Status prepare();
  /// Empties every route and forgets what was loaded.
  Status clear();

  const Problem& problem() const { return problem_; }
  const Interrupt* interrupt() const { return interrupt_; }
  bool is_interrupted() const { return interrupt_ && interrupt_->is_interrupted(); }
  const Search_settings& settings() const { return settings_; }
  bool is_prepared() const { return plan_.has_value(); }
  const Instance& instance() const { return *instance_; }
  Plan& plan() { return *plan_; }
  const Plan& plan() const { return *plan_; }

  /// What a route breaks in itself (found by preprocessing) or with its pre-assigned orders (found by loading).
  Violation_flags route_flags(int32_t route_id) const;
  void set_loaded_flags(int32_t route_id, Violation_flags flags) { loaded_flags_[route_id] = flags; }

  int64_t iterations_run = 0;  ///< By the improvement, over all passes.

 private:
  const Problem& problem_;
  const Interrupt* interrupt_;
  Search_settings settings_;
  std::unique_ptr<Instance> instance_;
  std::optional<Plan> plan_;
  std::map<int32_t, Violation_flags> loaded_flags_;
};

/// Reads "VrpMdParallel", a text of `key=value` items separated by semicolons, of which "ThreadCount" is known.
/// Answers the thread count, or nothing when the text is malformed.
std::optional<int> parse_parallel_setting(std::wstring_view text);

}  // namespace VRP::Medium_density
