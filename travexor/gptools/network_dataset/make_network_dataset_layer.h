#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Adds a layer of a network to the map, so that later tools can name it.
class GPRZMakeNetworkDatasetLayer final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZMakeNetworkDatasetLayer, L"GPRZMakeNetworkDatasetLayer",
                                    ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) override;
  void UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kNetwork = L"in_network_dataset";
  static constexpr std::wstring_view kLayer = L"output_layer";
  static constexpr std::wstring_view kDrawElements = L"draw_elements";
};

}  // namespace kovu
