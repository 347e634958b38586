#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids.h"

namespace kovu {

/// Builds the graph of a network from its sources. A build always covers the whole network, forced or not.
class GPRZBuildNetwork final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZBuildNetwork, L"GPRZBuildNetwork", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  enum { kNetwork, kOutput, kForceFullBuild };
};

}  // namespace kovu
