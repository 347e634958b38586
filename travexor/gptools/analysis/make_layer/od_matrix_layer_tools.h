#pragma once

#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"

// The two tools that make an origin-destination cost matrix layer.
namespace kovu {

/// MakeODCostMatrixAnalysisLayer.
class GPRZMakeODCostMatrixAnalysisLayer final : public TravelModeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZMakeODCostMatrixAnalysisLayer, L"GPRZMakeODCostMatrixAnalysisLayer",
                                    ErrorSource::kNone};

  GPRZMakeODCostMatrixAnalysisLayer() : TravelModeLayerTool(CLSID_RZODCostMatrixSolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  enum { kCutoff = 3, kCount, kLineShape = 7 };

  std::optional<TimeOfDayUsage> UsageOfTimeOfDay(const gp::Parameters&) const override {
    return TimeOfDayUsage::kStartTime;
  }
  void ConfigureLayer(gp::Parameters& parameters) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

/// MakeODCostMatrixLayer.
class GPRZCreateDistanceMatrixLayer final : public AttributeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreateDistanceMatrixLayer, L"GPRZCreateDistanceMatrixLayer",
                                    ErrorSource::kNone};

  GPRZCreateDistanceMatrixLayer() : AttributeLayerTool(CLSID_RZODCostMatrixSolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  enum { kCutoff = 3, kCount, kPathShape = 10, kTimeOfDay };

  void ConfigureLayer(gp::Parameters& parameters) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

}  // namespace kovu
