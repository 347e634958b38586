#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Converts a legacy turn table, whose rows name a junction and two edges by number, into a new turn feature class
/// beside the line features that it refers to.
class GPRZTurnTableToTurnFeatureClass final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZTurnTableToTurnFeatureClass, L"GPRZTurnTableToTurnFeatureClass",
                                    ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kTurnTable = L"in_turn_table";
  static constexpr std::wstring_view kLines = L"reference_line_features";
  static constexpr std::wstring_view kName = L"out_feature_class_name";
  static constexpr std::wstring_view kNodes = L"reference_nodes_table";
  static constexpr std::wstring_view kMaximumEdges = L"maximum_edges";
  static constexpr std::wstring_view kConfigKeyword = L"config_keyword";
  static constexpr std::wstring_view kGrid1 = L"spatial_grid_1";
  static constexpr std::wstring_view kGrid2 = L"spatial_grid_2";
  static constexpr std::wstring_view kGrid3 = L"spatial_grid_3";
  static constexpr std::wstring_view kOutput = L"out_turn_features";
};

}  // namespace kovu
