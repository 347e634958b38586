#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

class NetworkDataset;

/// Brings the schema of a network of an older schema generation to the current one, so that it can be built during
/// edit sessions and its template applied. The network is to be built again afterwards.
class GPRZUpgradeNetwork final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZUpgradeNetwork, L"GPRZUpgradeNetwork", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kNetwork = L"in_network_dataset";
  static constexpr std::wstring_view kOutput = L"out_network_dataset";
};

/// All of it in one transaction, or nothing.
void UpgradeNetworkSchema(NetworkDataset& network);

}  // namespace kovu
