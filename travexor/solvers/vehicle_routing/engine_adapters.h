#pragma once

#include <chrono>
#include <string_view>

#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/vrp/engine/environment.h"

namespace kovu::vrp {

/// The settings that name files and folders. Overrides come from whoever calls the tools, so these are read from the
/// settings file only.
inline constexpr std::wstring_view kPathSettings[] = {L"VrpLogFolder", L"VrpLogFile", L"VrpInjectOdFilePath",
                                                      L"VrpInjectLocFilePath"};

/// Throws with a message that says which, when the solver's overrides name a path setting.
void RefusePathOverrides(SolveSession& session);

/// The engine reads its settings by name: the solver's overrides first, then the settings file, then its default.
class SolverOverrides final : public VRP::Environment::Solver_overrides {
 public:
  explicit SolverOverrides(SolveSession& session) : session_(session) {}

  bool get_double(std::wstring_view name, double& value, double min, double max) override;
  bool get_int(std::wstring_view name, int32_t& value, int32_t min, int32_t max) override;
  bool get_string(std::wstring_view name, std::wstring& value) override;
  bool get_bool(std::wstring_view name, bool& value) override;

 private:
  SolveSession& session_;
};

/// The engine asks very often whether to stop, or only every few milliseconds; the cancel tracker is asked at every
/// 256th question, or at an eighth once some time has passed since it was last asked, whichever comes first.
class TrackCancelInterrupt final : public VRP::Environment::Interrupt {
 public:
  static constexpr std::chrono::milliseconds kLongestWithoutCheck{50};

  explicit TrackCancelInterrupt(TrackCancel* cancel) : cancel_(cancel) {}
  bool is_interrupted() const override;

 private:
  static constexpr uint32_t kPollsPerCheck = 256;
  static constexpr uint32_t kPollsPerClock = 8;
  TrackCancel* cancel_;
  mutable uint32_t polls_ = 0;
  mutable std::chrono::steady_clock::time_point checked_ = std::chrono::steady_clock::now();
  mutable bool cancelled_ = false;
};

}  // namespace kovu::vrp
