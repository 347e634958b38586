#pragma once

#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"

namespace kovu {

/// MakeVehicleRoutingProblemAnalysisLayer: the units of the time and distance fields, the default date, how much
/// lateness and long transits weigh, the route shapes and whether orders are clustered.
class GPRZMakeVehicleRoutingProblemAnalysisLayer final : public TravelModeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZMakeVehicleRoutingProblemAnalysisLayer,
                                    L"GPRZMakeVehicleRoutingProblemAnalysisLayer", ErrorSource::kNone};

  GPRZMakeVehicleRoutingProblemAnalysisLayer() : TravelModeLayerTool(CLSID_RZVRPSolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  enum {
    kTimeUnits = 3,
    kDistanceUnits,
    kDefaultDate,
    kTimeZoneForTimeFields,
    kLineShape,
    kTimeWindowFactor,
    kExcessTransitFactor,
    kGenerateDirections,
    kSpatialClustering,
  };

  void ConfigureLayer(gp::Parameters& parameters) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

/// MakeVehicleRoutingProblemLayer: the older tool, which takes a time and a distance attribute in place of a travel
/// mode.
class GPRZCreateVehicleRoutingProblemLayer final : public AttributeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreateVehicleRoutingProblemLayer, L"GPRZCreateVehicleRoutingProblemLayer",
                                    ErrorSource::kNone};

  GPRZCreateVehicleRoutingProblemLayer() : AttributeLayerTool(CLSID_RZVRPSolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  enum {
    kTimeImpedance = 2,
    kDistanceImpedance,
    kTimeUnits,
    kDistanceUnits,
    kDefaultDate,
    kCapacityCount,
    kTimeWindowFactor,
    kExcessTransitFactor,
    kPathShape = 14,
  };

  void ConfigureLayer(gp::Parameters& parameters) override;
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription* network) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

}  // namespace kovu
