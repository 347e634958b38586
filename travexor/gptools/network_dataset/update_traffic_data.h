#pragma once

#include "travexor/gptools/network_dataset/traffic_tool_support.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Downloads the speeds of chosen regions from a traffic provider of the provider description file, and writes them
/// as the traffic tables of a folder, where a network's live traffic reads them.
class GPRZUpdateTrafficData final : public GPRZTrafficUpdateTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZUpdateTrafficData, L"GPRZUpdateTrafficData"};

  gp::Parameters ParameterInfo() const override;
  void UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kOutputFolder = L"traffic_data_output_folder";
  static constexpr std::wstring_view kUpdateInterval = L"expected_update_interval";
  static constexpr std::wstring_view kPredictionCutoff = L"prediction_cutoff";
  static constexpr std::wstring_view kCompress = L"compress_data";
  static constexpr std::wstring_view kMaximumFileAge = L"maximum_file_age";
  static constexpr std::wstring_view kSpeedUnit = L"speed_unit";

  const std::vector<TrafficProviderEntry>& Providers() const { return ProvidersFile().speed_providers; }
};

}  // namespace kovu
