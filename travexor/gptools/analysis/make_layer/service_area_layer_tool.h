#pragma once

#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"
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
    kAccumulate,
  };

  std::optional<TimeOfDayUsage> UsageOfTimeOfDay(const gp::Parameters&) const override {
    return TimeOfDayUsage::kStartTime;
  }
  void ConfigureLayer(gp::Parameters& parameters) override;
  /// Proposes cutoffs in the unit of the impedance, offers the network's edge sources to exclude, and opens the
  /// options that the output type uses.
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription* network) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;

  /// The network and travel mode that the cutoffs and the excluded sources were last proposed for.
  std::wstring network_seen_;
  std::wstring travel_mode_seen_;
};

/// MakeServiceAreaLayer, the older tool: the impedance and the polygon and line settings one by one.
class GPRZCreateServiceAreaLayer final : public AttributeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreateServiceAreaLayer, L"GPRZCreateServiceAreaLayer",
                                    ErrorSource::kNone};

  GPRZCreateServiceAreaLayer() : AttributeLayerTool(CLSID_RZServiceAreaSolver, false) {}

  gp::Parameters ParameterInfo() const override;

 private:
  enum {
    kImpedance = 2,
    kDirection,
    kBreaks,
    kPolygonType,
    kMerge,
    kNesting,
    kLineType,
    kOverlap,
    kSplit,
    kExcludedSources,
    kHierarchy = 18,
    kPolygonTrim = 15,
    kTrimValue,
    kSourceFields,
    kTimeOfDay = 19,
  };

  void ConfigureLayer(gp::Parameters& parameters) override;
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription* network) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;

  /// The network whose edge sources the excluded sources were last chosen from.
  std::wstring sources_of_;
};

/// The breaks in ascending order, each once, as typed; nothing, with the message on the parameter, for a text that
/// holds a word or a value that is not positive. A text of fewer than two values stays as it is.
std::optional<std::wstring> NormalizeBreakValues(gp::Parameter& breaks);
/// "5 10 15" for an impedance in minutes, and so on by its unit; " " without an impedance, and nothing for one that the
/// network lacks.
std::wstring DefaultBreakValues(const NetworkDescription& network, std::wstring_view impedance);

}  // namespace kovu
