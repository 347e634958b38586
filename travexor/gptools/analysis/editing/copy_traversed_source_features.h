#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Exports the edges, junctions and turns that the solution of an analysis layer passes, solving it first if need be.
class GPRZCopyTraversedSourceFeatures final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCopyTraversedSourceFeatures, L"GPRZCopyTraversedSourceFeatures",
                                    ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) override;
  void UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;
};

}  // namespace kovu
