#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Fills the OpenLR cache table of a network with the edges of the locations that its live traffic feeds carry, and
/// reports what it matched. A build that fails reports its error with a summary of zeros and still succeeds, as the
/// hosts that schedule it expect; only a cancel ends it as a failure.
class GPRZBuildOpenLRCache final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZBuildOpenLRCache, L"GPRZBuildOpenLRCache", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

  static constexpr std::wstring_view kNetwork = L"in_network_dataset";
  static constexpr std::wstring_view kOutput = L"out_network_dataset";
};

}  // namespace kovu
