#pragma once

#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"

namespace kovu {

/// MakeLastMileDeliveryAnalysisLayer: the units of the analysis, the defaults of routes that lack their own, and how
/// the output is numbered and drawn.
class GPRZMakeLastMileDeliveryAnalysisLayer final : public TravelModeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZMakeLastMileDeliveryAnalysisLayer,
                                    L"GPRZMakeLastMileDeliveryAnalysisLayer", ErrorSource::kNone};

  GPRZMakeLastMileDeliveryAnalysisLayer() : TravelModeLayerTool(CLSID_RZLastMileDeliverySolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  enum {
    kTimeUnits = 3,
    kDistanceUnits,
    kStartDate,
    kStartTime,
    kMaxTotalTime,
    kTimeFieldsZone,
    kSequenceGap,
    kIgnoreInvalid,
    kLineShape,
    kDirections,
  };

  void ConfigureLayer(gp::Parameters& parameters) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

}  // namespace kovu
