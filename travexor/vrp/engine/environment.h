#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "travexor/vrp/engine/disposable.h"
#include "travexor/vrp/model/status.h"

namespace VRP {

/// A status with the reasons for it, to be shown to the user.
struct Status_report {
  Status status = Status::kOk;
  std::vector<std::wstring> messages{};
};

/// An engine's working state for one problem. It outlives the stages and the solution view made for it.
class Environment : public Disposable_base {
 public:
  class Interrupt {
   public:
    virtual ~Interrupt() = default;
    /// True from the moment the caller has cancelled. Asked very often.
    virtual bool is_interrupted() const = 0;
  };

  class Progressor {
   public:
    virtual ~Progressor() = default;
    virtual void start(int32_t step_count) = 0;
    virtual void step() = 0;
  };

  /// Reads settings by name. `value` holds the default on entry and the setting, clamped to its range, on return; the
  /// result tells whether it changed. This base class overrides nothing.
  class Solver_overrides {
   public:
    virtual ~Solver_overrides() = default;
    virtual bool get_double(std::wstring_view /*name*/, double& /*value*/, double /*min*/, double /*max*/) {
      return false;
    }
    virtual bool get_int(std::wstring_view /*name*/, int32_t& /*value*/, int32_t /*min*/, int32_t /*max*/) {
      return false;
    }
    virtual bool get_string(std::wstring_view /*name*/, std::wstring& /*value*/) { return false; }
    virtual bool get_bool(std::wstring_view /*name*/, bool& /*value*/) { return false; }
  };

  /// Called once, before any stage runs.
  virtual Status_report initialize(Solver_overrides& overrides) = 0;
  /// True when the environment reports progress itself.
  virtual bool set_progressor(Progressor& progressor) = 0;
};

}  // namespace VRP
