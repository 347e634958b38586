#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Defines the network of a template in a feature dataset that holds its sources. It is not built.
class GPRZCreateNetworkDatasetFromTemplate final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreateNetworkDatasetFromTemplate, L"GPRZCreateNetworkDatasetFromTemplate",
                                    ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) override;
  void UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;
};

}  // namespace kovu
