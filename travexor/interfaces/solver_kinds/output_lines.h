#pragma once

#include "platform/com/unknown.h"
#include "travexor/interfaces/enums/solver_settings.h"

namespace kovu {

/// The shape of the lines that a solve writes. Every kind has it among its own settings, under this name; code that
/// serves every kind reads it here.
struct IRZSolverOutputLines : virtual IUnknown {
  static constexpr Iid<IRZSolverOutputLines> kIid{};

  virtual HRESULT get_OutputLines(OutputLineType* lines) = 0;
};

}  // namespace kovu
