#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/geoprocessing/simple_values.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver.h"

namespace kovu {

/// What one run of the Solve tool changes in a layer's solver. Unless Finish is called, all of it is put back.
class RunSettings {
 public:
  struct Choices {
    bool ignore_invalid_locations = true;
    std::optional<gp::LinearUnit> simplification;
    /// JSON. They replace those that the solver has, also when there are none.
    std::wstring overrides;
  };

  explicit RunSettings(IRZSolver& solver) : solver_(solver) {}
  RunSettings(const RunSettings&) = delete;
  ~RunSettings();

  /// Also brings the time of day up to date, and has a route use time windows exactly if its stops have any.
  void Apply(IRZContext& context, const Choices& choices);

  /// The run's edits were saved: only what was meant for this run alone is put back.
  void Finish(bool solved);

 private:
  enum class Kept { kNever, kWhenSolved, kWhenSaved };

  struct Change {
    Kept kept;
    std::function<void()> undo;
  };

  /// Notes how to put a setting back, and gives it `value` if there is one.
  template <class I, class Stored, class Given, class... Value>
  void Set(Kept kept, HRESULT (I::*get)(Stored*), HRESULT (I::*put)(Given), const Value&... value);

  IRZSolver& solver_;
  std::vector<Change> changes_;
};

}  // namespace kovu
