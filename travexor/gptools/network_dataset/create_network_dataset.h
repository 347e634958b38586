#pragma once

#include <string_view>

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Message 30178 for a path that names no feature dataset. Where the path lies in a database, it says what the database
/// holds, as where GDAL wrote no table into it and so made no "main"; elsewhere it gives the form of such a path.
GPMessage NoFeatureDatasetError(const gp::Value& path, gp::Environment& environment);

/// Defines a network with the one cost "Length" from the classes of a feature dataset. It is not built.
class GPRZCreateNetworkDataset final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreateNetworkDataset, L"GPRZCreateNetworkDataset", ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) override;
  void UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kFeatureDataset = L"feature_dataset";
  static constexpr std::wstring_view kName = L"out_name";
  static constexpr std::wstring_view kSources = L"source_feature_class_names";
  static constexpr std::wstring_view kElevationModel = L"elevation_model";
  static constexpr std::wstring_view kOutput = L"out_network_dataset";
};

}  // namespace kovu
