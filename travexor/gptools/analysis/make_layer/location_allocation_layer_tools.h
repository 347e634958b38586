/*
 * Declares two final tools that share one solver class but differ in their base: one takes its
 * common settings from a travel mode, the other from network attributes. The bases run validation
 * and execution and call the private overrides at fixed points, so a tool only lists its
 * parameters and handles its own.
 */
#pragma once

#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"
#include "travexor/interfaces/class_ids/gp_tools.h"
#include "travexor/interfaces/class_ids/solvers.h"

// The two tools that make a location-allocation layer.
namespace kovu {

/// MakeLocationAllocationAnalysisLayer.
class GPRZMakeLocationAllocationAnalysisLayer final : public TravelModeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZMakeLocationAllocationAnalysisLayer,
                                    L"GPRZMakeLocationAllocationAnalysisLayer", ErrorSource::kNone};

  GPRZMakeLocationAllocationAnalysisLayer() : TravelModeLayerTool(CLSID_RZLocationAllocationSolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  // ParameterInfo declares the parameters under these names and the overrides look them up by the
  // same constants. The text is what callers of the tool write, so changing it breaks their calls.
  static constexpr std::wstring_view kDirection = L"travel_direction";
  static constexpr std::wstring_view kProblemType = L"problem_type";
  static constexpr std::wstring_view kCutoff = L"cutoff";
  static constexpr std::wstring_view kCount = L"number_of_facilities_to_find";
  static constexpr std::wstring_view kDecayType = L"decay_function_type";
  static constexpr std::wstring_view kDecayParameter = L"decay_function_parameter_value";
  static constexpr std::wstring_view kTargetShare = L"target_market_share";
  static constexpr std::wstring_view kCapacity = L"capacity";
  static constexpr std::wstring_view kLineShape = L"line_shape";

  std::optional<TimeOfDayUsage> UsageOfTimeOfDay(const gp::Parameters& parameters) const override;
  void LayerConfigurationHook(gp::Parameters& parameters) override;
  // Reached on each validation, also while no network is found; the unnamed description may then
  // be null.
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription*) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

/// MakeLocationAllocationLayer.
class GPRZCreateLocationAllocationLayer final : public AttributeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreateLocationAllocationLayer, L"GPRZCreateLocationAllocationLayer",
                                    ErrorSource::kNone};

  GPRZCreateLocationAllocationLayer() : AttributeLayerTool(CLSID_RZLocationAllocationSolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  // These are not shared with the other tool because the texts differ even for like values:
  // number_facilities_to_find here, number_of_facilities_to_find there.
  static constexpr std::wstring_view kDirection = L"loc_alloc_from_to";
  static constexpr std::wstring_view kProblemType = L"loc_alloc_problem_type";
  static constexpr std::wstring_view kCount = L"number_facilities_to_find";
  static constexpr std::wstring_view kCutoff = L"impedance_cutoff";
  static constexpr std::wstring_view kTransformation = L"impedance_transformation";
  static constexpr std::wstring_view kParameter = L"impedance_parameter";
  static constexpr std::wstring_view kTargetShare = L"target_market_share";
  static constexpr std::wstring_view kPathShape = L"output_path_shape";
  static constexpr std::wstring_view kCapacity = L"default_capacity";
  static constexpr std::wstring_view kTimeOfDay = L"time_of_day";

  // Called only once a network is found and a context for it exists, inside a guard that turns
  // exceptions into stored refusals.
  void ConfigureLayer(gp::Parameters& parameters) override;
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription*) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

}  // namespace kovu
