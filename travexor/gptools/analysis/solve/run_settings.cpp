/*
 * Applies one run's settings to a solver and records, before each setting changes, a closure that
 * writes the old value back. Each record carries a Kept value that says which outcome lets the new
 * value stay. Apply fills the list, Finish undoes the entries whose condition was not met and
 * empties the list, and the destructor undoes whatever is still listed, so leaving early through
 * an exception restores everything.
 */
#include "travexor/gptools/analysis/solve/run_settings.h"

#include "platform/framework/property_set.h"
#include "travexor/base/solver_overrides_json.h"
#include "travexor/gptools/analysis/stop_time_windows.h"
#include "travexor/gptools/framework/layer_solve.h"
#include "travexor/interfaces/solver_kinds.h"

namespace kovu {

RunSettings::~RunSettings() {
  // The puts below may replace the thread's error information while a failure is on its way out.
  // Their results are ignored, since a destructor must not throw.
  const PreserveErrorInfo failure;
  for (const Change& change : changes_) change.undo();
}

template <class I, class Stored, class Given, class... Value>
void RunSettings::Set(Kept kept, HRESULT (I::*get)(Stored*), HRESULT (I::*put)(Given), const Value&... value) {
  const Ref<I> settings = As<I>(&solver_);
  if (!settings) return;
  // Recorded before the put, so that a put that fails halfway is undone as well.
  changes_.push_back({kept, [settings, put, before = Get(settings, get)] { std::invoke(put, *settings, before); }});
  (Check(std::invoke(put, *settings, value)), ...);
}

void RunSettings::Apply(IRZContext& context, const Choices& choices) {
  using enum Kept;
  using Definition = IRZSolverDefinition;
  using Shapes = IRZSolverOutputGeneralization;

  // A value comes back only when the time of day was changed; it is the one to restore if the
  // solve fails.
  if (const std::optional<double> before = SynchronizeSolverTimeOfDay(solver_)) {
    const auto time = Require<IRZTimeAwareSolverSettings>(&solver_);
    changes_.push_back({kWhenSolved, [time, before] { time->put_TimeOfDay(*before); }});
  }
  Set(kNever, &Definition::get_IgnoreInvalidLocations, &Definition::put_IgnoreInvalidLocations,
      choices.ignore_invalid_locations);
  Set(kWhenSaved, &IRZRouteSolver::get_UseTimeWindows, &IRZRouteSolver::put_UseTimeWindows,
      StopsHaveTimeWindows(&context));
  if (const auto& tolerance = choices.simplification) {
    Set(kNever, &Shapes::get_OutputGeometryPrecisionUnits, &Shapes::put_OutputGeometryPrecisionUnits, tolerance->units);
    Set(kNever, &Shapes::get_OutputGeometryPrecision, &Shapes::put_OutputGeometryPrecision,
        Variant(tolerance->distance));
  }
  // The solve changes it when it locates the inputs anew, and it must stay true to the rows.
  Set(kWhenSaved, &Definition::get_NetworkBuildHash, &Definition::put_NetworkBuildHash);
  Set(kWhenSaved, &IRZSolverOverrides::get_SolverOverrides, &IRZSolverOverrides::put_SolverOverrides);
  SetFromJsonText(&solver_, choices.overrides);
}

void RunSettings::Finish(bool solved) {
  // The exchange empties the list, so the destructor has nothing left to undo. After a failed
  // solve, for example, kNever and kWhenSolved entries are undone and kWhenSaved ones stay.
  for (const Change& change : std::exchange(changes_, {})) {
    if (change.kept == Kept::kNever || (change.kept == Kept::kWhenSolved && !solved)) change.undo();
  }
}

}  // namespace kovu
