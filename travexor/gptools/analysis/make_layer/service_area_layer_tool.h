#pragma once

#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"

namespace kovu {

/// MakeServiceAreaAnalysisLayer: its output keywords set the many polygon and line settings of the solver.
class GPRZMakeServiceAreaAnalysisLayer final : public TravelModeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZMakeServiceAreaAnalysisLayer, L"GPRZMakeServiceAreaAnalysisLayer",
                                    ErrorSource::kNone};

  GPRZMakeServiceAreaAnalysisLayer() : TravelModeLayerTool(CLSID_RZServiceAreaSolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  enum {
    kDirection = 3,
    kCutoffs,
    kTimeOfDay,
    kTimeZone,
    kOutputType,
    kPolygonDetail,
    kGeometryAtOverlaps,
    kGeometryAtCutoffs,
    kTrimDistance,
    kExcludedSources,
  };

  std::optional<TimeOfDayUsage> UsageOfTimeOfDay(const gp::Parameters&) const override {
    return TimeOfDayUsage::kStartTime;
  }
  void ConfigureLayer(gp::Parameters& parameters) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

}  // namespace kovu
