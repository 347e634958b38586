/*
 * Declares two tools that drive the same solver class but differ in where the travel settings come
 * from: one builds on travel modes, the other on separate network attributes. Each passes the
 * solver class to its base and overrides the steps for its own parameters. These are looked up by
 * name, so the constants have to agree with the names that ParameterInfo declares.
 */
#pragma once

#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"
#include "travexor/interfaces/class_ids/gp_tools.h"
#include "travexor/interfaces/class_ids/solvers.h"

// The two tools that make a closest-facility layer.
namespace kovu {

/// MakeClosestFacilityAnalysisLayer.
class GPRZMakeClosestFacilityAnalysisLayer final : public TravelModeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZMakeClosestFacilityAnalysisLayer, L"GPRZMakeClosestFacilityAnalysisLayer",
                                    ErrorSource::kNone};

  GPRZMakeClosestFacilityAnalysisLayer() : TravelModeLayerTool(CLSID_RZClosestFacilitySolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  // Only the count is declared through its constant in this tool. The other parameters are made by
  // shared functions, and their constants must follow the names given there.
  static constexpr std::wstring_view kDirection = L"travel_direction";
  static constexpr std::wstring_view kCutoff = L"cutoff";
  static constexpr std::wstring_view kCount = L"number_of_facilities_to_find";
  static constexpr std::wstring_view kTimeOfDayUsage = L"time_of_day_usage";
  static constexpr std::wstring_view kLineShape = L"line_shape";

  std::optional<TimeOfDayUsage> UsageOfTimeOfDay(const gp::Parameters& parameters) const override;
  void LayerConfigurationHook(gp::Parameters& parameters) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

/// MakeClosestFacilityLayer.
class GPRZCreateClosestFacLayer final : public AttributeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreateClosestFacLayer, L"GPRZCreateClosestFacLayer", ErrorSource::kNone};

  // The second argument of the base is left at true, so a new network may reset a hierarchy
  // setting that the user has not altered.
  GPRZCreateClosestFacLayer() : AttributeLayerTool(CLSID_RZClosestFacilitySolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  static constexpr std::wstring_view kDirection = L"travel_from_to";
  static constexpr std::wstring_view kCutoff = L"default_cutoff";
  static constexpr std::wstring_view kCount = L"default_number_facilities_to_find";
  // Must stay equal to the name that AttributeLayerTool::PathShape writes, as ConfigureLayer finds
  // the parameter by it.
  static constexpr std::wstring_view kPathShape = L"output_path_shape";
  static constexpr std::wstring_view kTimeOfDay = L"time_of_day";
  static constexpr std::wstring_view kTimeOfDayUsage = L"time_of_day_usage";

  void ConfigureLayer(gp::Parameters& parameters) override;
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription*) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

}  // namespace kovu
