#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Builds the graph of a network from its sources. A build always covers the whole network, forced or not.
class GPRZBuildNetwork final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZBuildNetwork, L"GPRZBuildNetwork", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kNetwork = L"in_network_dataset";
  static constexpr std::wstring_view kOutput = L"out_network_dataset";
  static constexpr std::wstring_view kForceFullBuild = L"force_full_build";
};

}  // namespace kovu
