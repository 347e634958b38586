/*
 * Declares two tools that configure the same kind of solver, one on the base class for travel
 * modes and one on the base class for single attributes. The bases drive the tools through the
 * private overrides, which find their parameters by the name constants.
 */
#pragma once

#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"
#include "travexor/interfaces/class_ids/gp_tools.h"
#include "travexor/interfaces/class_ids/solvers.h"

// The two tools that make an origin-destination cost matrix layer.
namespace kovu {

/// MakeODCostMatrixAnalysisLayer.
class GPRZMakeODCostMatrixAnalysisLayer final : public TravelModeLayerTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZMakeODCostMatrixAnalysisLayer, L"GPRZMakeODCostMatrixAnalysisLayer",
                                    ErrorSource::kNone};

  // The class id handed to the base picks the solver that the overrides later reach with SolverAs.
  GPRZMakeODCostMatrixAnalysisLayer() : TravelModeLayerTool(CLSID_RZODCostMatrixSolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  // These names are lookup keys as well as the names declared in ParameterInfo, so both uses must
  // go through the constants.
  static constexpr std::wstring_view kCutoff = L"cutoff";
  static constexpr std::wstring_view kCount = L"number_of_destinations_to_find";
  static constexpr std::wstring_view kLineShape = L"line_shape";

  // The answer ignores the parameters: a matrix has no travel direction to choose, so its time of
  // day is a start time.
  std::optional<TimeOfDayUsage> UsageOfTimeOfDay(const gp::Parameters&) const override {
    return TimeOfDayUsage::kStartTime;
  }
  void LayerConfigurationHook(gp::Parameters& parameters) override;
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
  // The same limits as in the class above go by other names here, so code cannot be moved between
  // the two without its constants.
  static constexpr std::wstring_view kCutoff = L"default_cutoff";
  static constexpr std::wstring_view kCount = L"default_number_destinations_to_find";
  static constexpr std::wstring_view kPathShape = L"output_path_shape";
  static constexpr std::wstring_view kTimeOfDay = L"time_of_day";

  void ConfigureLayer(gp::Parameters& parameters) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

}  // namespace kovu
