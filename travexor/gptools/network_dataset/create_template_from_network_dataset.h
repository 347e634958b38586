#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Writes the schema of a network as a template, which names no place and so applies to any database.
class GPRZCreateTemplateFromNetworkDataset final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreateTemplateFromNetworkDataset, L"GPRZCreateTemplateFromNetworkDataset",
                                    ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kNetwork = L"network_dataset";
  static constexpr std::wstring_view kTemplate = L"output_network_dataset_template";
};

}  // namespace kovu
