#pragma once

#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"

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
  enum {
    kDirection = 3,
    kProblemType,
    kCutoff,
    kCount,
    kDecayType,
    kDecayParameter,
    kTargetShare,
    kCapacity,
    kLineShape = 13,
  };

  std::optional<TimeOfDayUsage> UsageOfTimeOfDay(const gp::Parameters& parameters) const override;
  void ConfigureLayer(gp::Parameters& parameters) override;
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
  enum {
    kDirection = 3,
    kProblemType,
    kCount,
    kCutoff,
    kTransformation,
    kParameter,
    kTargetShare,
    kPathShape = 14,
    kCapacity,
    kTimeOfDay,
  };

  void ConfigureLayer(gp::Parameters& parameters) override;
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription*) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

}  // namespace kovu
