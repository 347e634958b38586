#pragma once

#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"

// The two tools that make a route layer.
namespace kovu {

/// MakeRouteAnalysisLayer.
class GPRZMakeRouteAnalysisLayer final : public TravelModeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZMakeRouteAnalysisLayer, L"GPRZMakeRouteAnalysisLayer",
                                    ErrorSource::kNone};

  GPRZMakeRouteAnalysisLayer() : TravelModeLayerTool(CLSID_RZRouteSolver) {}

  gp::Parameters ParameterInfo() const override;
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  enum { kSequence = 3, kTimeOfDay, kLineShape = 6, kDirections = 8, kTimeFieldsZone = 10 };

  void ConfigureLayer(gp::Parameters& parameters) override;
};

/// MakeRouteLayer.
class GPRZCreatePathLayer final : public AttributeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreatePathLayer, L"GPRZCreatePathLayer", ErrorSource::kNone};

  GPRZCreatePathLayer() : AttributeLayerTool(CLSID_RZRouteSolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  enum { kImpedance = 2, kFindBestOrder, kOrdering, kTimeWindows, kPathShape = 11, kStartTime };

  void ConfigureLayer(gp::Parameters& parameters) override;
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription* network) override;
};

}  // namespace kovu
