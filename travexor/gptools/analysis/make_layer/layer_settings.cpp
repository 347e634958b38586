/*
 * Writes tool parameters to solver interfaces and ties each refusal to the parameter that caused
 * it. The Apply functions send their setter results through CheckSetting, which throws on failure,
 * so later settings are not attempted.
 */
#include "travexor/gptools/analysis/make_layer/layer_settings.h"

#include "travexor/gptools/helpers/tool_steps.h"

namespace kovu {

void CheckSetting(gp::Parameter& parameter, HRESULT code) {
  if (Succeeded(code)) return;
  // The message is stored on the parameter before the throw, so the parameter and the exception
  // tell the same story.
  parameter.message = WithReason(gp::Error(gp::msg::kSolverSettingRefused), code);
  throw gp::ToolError(parameter.message, code);
}

// Unlike CheckSetting, this marks the parameter and returns, so several limits can be reported in
// one pass. A value that is missing counts as 1 and passes.
void CheckPositive(gp::Parameter& parameter, int32_t refusal) {
  if (parameter.Double().value_or(1) <= 0) parameter.SetError(refusal);
}

void ApplyStopOrdering(gp::Parameter& parameter, std::pair<bool, bool> keep_first_and_last, IRZRouteSolver& solver) {
  CheckSetting(parameter, solver.put_PreserveFirstStop(keep_first_and_last.first));
  CheckSetting(parameter, solver.put_PreserveLastStop(keep_first_and_last.second));
}

void ApplyStartTime(gp::Parameter& date, IRZRouteSolver& solver) {
  const std::optional<OleDate> start = date.Date();
  if (start) CheckSetting(date, solver.put_StartTime(start->days));
  // Written in both cases, so an empty date switches off a start time set earlier.
  CheckSetting(date, solver.put_UseStartTime(start.has_value()));
}

void ApplyTimeOfDay(gp::Parameter& date, TimeOfDayUsage usage, IRZTimeAwareSolverSettings& solver) {
  const std::optional<OleDate> time = date.Date();
  // Without a date the given usage is overridden by kNotUsed, and the solver's time is left
  // untouched.
  CheckSetting(date, solver.put_TimeOfDayUsage(time ? usage : TimeOfDayUsage::kNotUsed));
  if (time) CheckSetting(date, solver.put_TimeOfDay(time->days));
}

void ApplySearchLimits(gp::Parameter& cutoff, gp::Parameter& count, IRZClosestFacilitySolver& solver) {
  // An empty cutoff is sent as an explicit Null, and an empty count becomes 1. The overload for
  // the cost matrix passes both scalars on unchanged, without a default.
  CheckSetting(cutoff, solver.put_DefaultCutoff(cutoff.IsEmpty() ? Variant::Null() : cutoff.Scalar()));
  CheckSetting(count, solver.put_DefaultTargetFacilityCount(count.Long().value_or(1)));
}

void ApplySearchLimits(gp::Parameter& cutoff, gp::Parameter& count, IRZODCostMatrixSolver& solver) {
  CheckSetting(cutoff, solver.put_DefaultCutoff(cutoff.Scalar()));
  CheckSetting(count, solver.put_DefaultTargetDestinationCount(count.Scalar()));
}

}  // namespace kovu
