/*
 * Answers the engine's questions about settings and cancellation from the solve session and the
 * cancel tracker. Each getter offers the caller's value to the lookup, writes the outcome back and
 * returns whether it differs. Path settings take a separate way: an override of one is refused
 * with an error, and their values are read without the session's tuning.
 */
#include "travexor/solvers/vehicle_routing/engine_adapters.h"

#include <algorithm>

#include "platform/framework/settings.h"
#include "platform/framework/track_cancel.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/vehicle_routing/messages.h"

namespace kovu::vrp {

void RefusePathOverrides(SolveSession& session) {
  for (const std::wstring_view name : kPathSettings) {
    if (session.tuning().ReadSolverOverride(name).HasValue())
      throw HrException(E_INVALIDARG, Message::VRPOverrideRefused(std::wstring(name)));
  }
}

bool SolverOverrides::get_double(std::wstring_view name, double& value, double min, double max) {
  const double read = session_.tuning().GetSolverSettingDouble(settings_key::kVRPSolver, name, value);
  // Clamping counts as a change: if 12 is passed in and read back with a maximum of 10, the value
  // becomes 10 and the result is true. The minimum must not exceed the maximum, or std::clamp is
  // undefined.
  const double clamped = std::clamp(read, min, max);
  const bool changed = clamped != value;
  value = clamped;
  return changed;
}

bool SolverOverrides::get_int(std::wstring_view name, int32_t& value, int32_t min, int32_t max) {
  const int32_t read = session_.tuning().GetSolverSettingInt(settings_key::kVRPSolver, name, value);
  const int32_t clamped = std::clamp(read, min, max);
  const bool changed = clamped != value;
  value = clamped;
  return changed;
}

bool SolverOverrides::get_string(std::wstring_view name, std::wstring& value) {
  const bool is_path = std::ranges::find(kPathSettings, name) != std::end(kPathSettings);
  const std::wstring read = is_path ? GetRegString(settings_key::kVRPSolver, name, value)
                                    : session_.tuning().GetSolverSettingString(settings_key::kVRPSolver, name, value);
  const bool changed = read != value;
  value = read;
  return changed;
}

bool SolverOverrides::get_bool(std::wstring_view name, bool& value) {
  const bool read = session_.tuning().GetSolverSettingBool(settings_key::kVRPSolver, name, value);
  const bool changed = read != value;
  value = read;
  return changed;
}

bool TrackCancelInterrupt::is_interrupted() const {
  // A cancellation is remembered, so later calls return true without asking the tracker again;
  // without a tracker nothing is polled.
  if (cancelled_ || !cancel_) return cancelled_;
  ++polls_;
  // The built-in engine asks from its inner loops, so even the clock is read only at every eighth question.
  if (polls_ % kPollsPerClock != 0) return cancelled_;
  const auto now = std::chrono::steady_clock::now();
  // The tracker is asked after enough polls or enough time, whichever comes first, so slow
  // stretches between polls do not delay a cancellation until the poll count is reached.
  if (polls_ % kPollsPerCheck == 0 || now - checked_ >= kLongestWithoutCheck) {
    checked_ = now;
    cancelled_ = IsCancelled(cancel_);
  }
  return cancelled_;
}

}  // namespace kovu::vrp
