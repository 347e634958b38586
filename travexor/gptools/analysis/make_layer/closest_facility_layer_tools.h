#pragma once

#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"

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
  enum { kDirection = 3, kCutoff, kCount, kTimeOfDayUsage = 8, kLineShape, kDirections = 11 };

  std::optional<TimeOfDayUsage> UsageOfTimeOfDay(const gp::Parameters& parameters) const override;
  void ConfigureLayer(gp::Parameters& parameters) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

/// MakeClosestFacilityLayer.
class GPRZCreateClosestFacLayer final : public AttributeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreateClosestFacLayer, L"GPRZCreateClosestFacLayer", ErrorSource::kNone};

  GPRZCreateClosestFacLayer() : AttributeLayerTool(CLSID_RZClosestFacilitySolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  enum { kDirection = 3, kCutoff, kCount, kPathShape = 11, kTimeOfDay, kTimeOfDayUsage };

  void ConfigureLayer(gp::Parameters& parameters) override;
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription*) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

}  // namespace kovu
