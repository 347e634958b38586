#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Sets one parameter of a network attribute, such as a vehicle's height, in the travel mode of an analysis layer.
class GPRZUpdateAnalysisLayerAttributeParameter final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZUpdateAnalysisLayerAttributeParameter,
                                    L"GPRZUpdateAnalysisLayerAttributeParameter", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;
};

}  // namespace kovu
