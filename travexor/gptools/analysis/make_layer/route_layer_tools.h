/*
 * Declares two tools that configure a route solver, one built on travel modes and one on a single
 * impedance attribute. The first also overrides Execute, to settle time windows before the common
 * run; the second reacts to edits through UpdateOwnParameters.
 */
#pragma once

#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"
#include "travexor/interfaces/class_ids/gp_tools.h"
#include "travexor/interfaces/class_ids/solvers.h"

// The two tools that make a route layer.
namespace kovu {

/// MakeRouteAnalysisLayer.
class GPRZMakeRouteAnalysisLayer final : public TravelModeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZMakeRouteAnalysisLayer, L"GPRZMakeRouteAnalysisLayer",
                                    ErrorSource::kNone};

  // The class id decides which solver the base class works with; the overrides rely on it having
  // the route solver's interface.
  GPRZMakeRouteAnalysisLayer() : TravelModeLayerTool(CLSID_RZRouteSolver) {}

  gp::Parameters ParameterInfo() const override;
  // Wraps the base class's run and must go on calling it, as the override itself does no more than
  // set time windows.
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 private:
  static constexpr std::wstring_view kSequence = L"sequence";
  static constexpr std::wstring_view kTimeOfDay = L"time_of_day";
  static constexpr std::wstring_view kLineShape = L"line_shape";
  static constexpr std::wstring_view kTimeFieldsZone = L"time_zone_for_time_fields";

  void LayerConfigurationHook(gp::Parameters& parameters) override;
};

/// MakeRouteLayer.
class GPRZCreatePathLayer final : public AttributeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZCreatePathLayer, L"GPRZCreatePathLayer", ErrorSource::kNone};

  GPRZCreatePathLayer() : AttributeLayerTool(CLSID_RZRouteSolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  // Not written to the solver by this class: it is read to decide whether time windows make sense.
  static constexpr std::wstring_view kImpedance = L"impedance_attribute";
  static constexpr std::wstring_view kFindBestOrder = L"find_best_order";
  static constexpr std::wstring_view kOrdering = L"ordering_type";
  static constexpr std::wstring_view kTimeWindows = L"time_windows";
  static constexpr std::wstring_view kPathShape = L"output_path_shape";
  static constexpr std::wstring_view kStartTime = L"start_date_time";

  void ConfigureLayer(gp::Parameters& parameters) override;
  // The network may be null, and the override then changes nothing.
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription* network) override;
};

}  // namespace kovu
