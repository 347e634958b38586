#pragma once

#include <string_view>

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Deletes analysis layers for good: their data, and then their place in the map. Each layer goes whole or not at all,
/// and those that have gone stay gone when a later one fails. A cancel takes effect after the layer at hand: when
/// layers are left, the run ends cancelled, with "out_results" true for the layers that went; a cancel during the last
/// layer, or the only one, leaves a run that deleted them all.
class GPRZDeleteNetworkAnalysisLayerFunction final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZDeleteNetworkAnalysisLayerFunction,
                                    L"GPRZDeleteNetworkAnalysisLayerFunction", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kLayers = L"in_network_analysis_layers";
  static constexpr std::wstring_view kResult = L"out_results";
};

}  // namespace kovu
