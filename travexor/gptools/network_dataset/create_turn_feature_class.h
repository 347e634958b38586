/*
 * Declares the tool that makes a turn feature class. Its constants are the names under which
 * ParameterInfo declares the parameters and by which Validate and Execute look them up, so a
 * change to one reaches whoever passes parameters by name.
 */
#pragma once

#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// Creates an empty turn feature class, optionally with the fields of a template and as a turn source of a network.
class GPRZCreateTurnFeatureClass final : public GPRZFunctionBase {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreateTurnFeatureClass, L"GPRZCreateTurnFeatureClass",
                                    ErrorSource::kNone};

  gp::Parameters ParameterInfo() const override;
  // One method both fills in values and reports errors, as update_values tells it, so the rules on
  // Z and on the output path stand in one place.
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kLocation = L"out_location";
  static constexpr std::wstring_view kName = L"out_feature_class_name";
  // Bounds the template's fields as well: those of edges beyond it are not carried.
  static constexpr std::wstring_view kMaximumEdges = L"maximum_edges";
  static constexpr std::wstring_view kNetwork = L"in_network_dataset";
  static constexpr std::wstring_view kTemplate = L"in_template_feature_class";
  static constexpr std::wstring_view kSpatialReference = L"spatial_reference";
  static constexpr std::wstring_view kConfigKeyword = L"config_keyword";
  static constexpr std::wstring_view kGrid1 = L"spatial_grid_1";
  static constexpr std::wstring_view kGrid2 = L"spatial_grid_2";
  static constexpr std::wstring_view kGrid3 = L"spatial_grid_3";
  static constexpr std::wstring_view kHasZ = L"has_z";
  static constexpr std::wstring_view kOutput = L"out_turn_features";
};

}  // namespace kovu
