#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Loads the rows of a table into an input class of an analysis layer, and finds their places on the network.
///
/// Validation stages the class's locate settings in the output layer's value. They reach the layer itself, for later
/// loads and solves, only when the load has succeeded.
class GPRZAddLocations final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZAddLocations, L"GPRZAddLocations", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;
};

}  // namespace kovu
