/*
 * Declares the two geoprocessing tools that make a vehicle routing analysis layer; both hand the
 * same solver class id to their base class. They differ in where the travel costs come from: one
 * builds on the travel mode base, the other on the base that works with network attributes. Each
 * describes its parameters in ParameterInfo, keeps their names private, and leaves the running of
 * the tool to its base, which reaches the private overrides through virtual calls.
 */
#pragma once

#include "travexor/gptools/analysis/make_layer/attribute_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/travel_mode_layer_tool.h"
#include "travexor/interfaces/class_ids/gp_tools.h"
#include "travexor/interfaces/class_ids/solvers.h"

namespace kovu {

/// MakeVehicleRoutingProblemAnalysisLayer: the units of the time and distance fields, the default date, how much
/// lateness and long transits weigh, the route shapes and whether orders are clustered.
class GPRZMakeVehicleRoutingProblemAnalysisLayer final : public TravelModeLayerTool {
 public:
  // This id identifies the tool, while the one passed to the base constructor names the solver;
  // the two are not interchangeable.
  static constexpr ClassInfo kClass{CLSID_GPRZMakeVehicleRoutingProblemAnalysisLayer,
                                    L"GPRZMakeVehicleRoutingProblemAnalysisLayer", ErrorSource::kNone};

  GPRZMakeVehicleRoutingProblemAnalysisLayer() : TravelModeLayerTool(CLSID_RZVRPSolver) {}

  gp::Parameters ParameterInfo() const override;

 private:
  static constexpr std::wstring_view kTimeUnits = L"time_units";
  static constexpr std::wstring_view kDistanceUnits = L"distance_units";
  static constexpr std::wstring_view kDefaultDate = L"default_date";
  static constexpr std::wstring_view kTimeZoneForTimeFields = L"time_zone_for_time_fields";
  static constexpr std::wstring_view kLineShape = L"line_shape";
  static constexpr std::wstring_view kTimeWindowFactor = L"time_window_factor";
  static constexpr std::wstring_view kExcessTransitFactor = L"excess_transit_factor";
  static constexpr std::wstring_view kSpatialClustering = L"spatial_clustering";

  // The travel mode base offers this hook, whereas the attribute tool below overrides
  // ConfigureLayer itself. With `override`, a signature that drifts from the base fails to compile
  // instead of silently never being called.
  void LayerConfigurationHook(gp::Parameters& parameters) override;
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription* network) override;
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
  static constexpr std::wstring_view kTimeImpedance = L"time_impedance";
  static constexpr std::wstring_view kDistanceImpedance = L"distance_impedance";
  static constexpr std::wstring_view kTimeUnits = L"time_units";
  static constexpr std::wstring_view kDistanceUnits = L"distance_units";
  static constexpr std::wstring_view kDefaultDate = L"default_date";
  // This parameter has no counterpart in the travel mode tool, which in turn has the time zone and
  // spatial clustering parameters that are absent here.
  static constexpr std::wstring_view kCapacityCount = L"capacity_count";
  static constexpr std::wstring_view kTimeWindowFactor = L"time_window_factor";
  static constexpr std::wstring_view kExcessTransitFactor = L"excess_transit_factor";
  // The text differs from the `line_shape` of the tool above, so the two constants cannot stand in
  // for each other.
  static constexpr std::wstring_view kPathShape = L"output_path_shape";

  void ConfigureLayer(gp::Parameters& parameters) override;
  void UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription* network) override;
  void CheckOwnParameters(gp::Parameters& parameters) override;
};

}  // namespace kovu
