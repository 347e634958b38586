#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Adds a field to the class behind one sublayer of an analysis layer.
class GPRZAddFieldToAnalysisLayer final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZAddFieldToAnalysisLayer, L"GPRZAddFieldToAnalysisLayer",
                                    ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;
};

}  // namespace kovu
