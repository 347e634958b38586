#pragma once

#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"
#include "travexor/interfaces/class_ids/gp_tools.h"
#include "travexor/interfaces/class_ids/solvers.h"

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
  static constexpr std::wstring_view kTimeUnits = L"time_units";
  static constexpr std::wstring_view kDistanceUnits = L"distance_units";
  static constexpr std::wstring_view kStartDate = L"earliest_route_start_date";
  static constexpr std::wstring_view kStartTime = L"earliest_route_start_time";
  static constexpr std::wstring_view kMaxTotalTime = L"max_route_total_time";
  static constexpr std::wstring_view kTimeFieldsZone = L"time_zone_for_time_fields";
  static constexpr std::wstring_view kSequenceGap = L"sequence_gap";
  static constexpr std::wstring_view kIgnoreInvalid = L"ignore_invalid_locations";
  static constexpr std::wstring_view kLineShape = L"line_shape";

  /// A new layer takes the solver's display name rather than its name.
  std::wstring DefaultLayerName(IRZSolver& solver) const override { return Get(&solver, &IRZSolver::get_DisplayName); }
  /// The fleet helper service may run other analyses without this one.
  bool ProposesOnlyAnsweringTasks() const override { return true; }
  /// Routes keep their schedules by their impedance.
  ModeKinds OfferedTravelModes() const override { return ModeKinds::kTimeBasedOnly; }
  /// Only those modes, in the order of their characters: a layer without a mode would keep no schedule.
  TravelModeChoices ListTravelModeChoices(const NetworkSchema& network) const override;
  void LayerConfigurationHook(gp::Parameters& parameters) override;
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription* network) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

}  // namespace kovu
