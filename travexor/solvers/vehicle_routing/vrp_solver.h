#pragma once

#include <functional>
#include <memory>
#include <memory_resource>

#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/solvers/framework/solver_with_directions.h"
#include "travexor/solvers/vehicle_routing/vrp_settings.h"
#include "travexor/vrp/engine/engine.h"

namespace kovu {

/// Routes a fleet from its depots to serve orders within their time windows and the vehicles' capacities, from the
/// costs of an internal cost-matrix solve; writes the routes, the depot visits and the schedule of every order.
class RZVRPSolver final : public Implements<RZSolverWithDirections, IRZVRPSolver> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZVRPSolver, L"RZVRPSolver"};

  RZVRPSolver();

  const VRPSettings& settings() const { return settings_; }
  /// Whether the routes are drawn along the streets.
  bool DrawsTrueShapes() const;
  /// Whether a solve follows each route by a route solve: for its true shape, or for the directions of straight lines.
  bool FollowsRoutes() const;

  /// Makes the engine of each solve from the solve's memory resource, in place of the one that the settings choose;
  /// for a test that needs an engine of its own. None by default.
  using EngineMaker = std::function<std::unique_ptr<VRP::Engine>(std::pmr::memory_resource*)>;
  void set_engine_maker(EngineMaker maker) { engine_maker_ = std::move(maker); }
  const EngineMaker& engine_maker() const { return engine_maker_; }

  void ResetProperties() override;

  HRESULT get_ResultKindKeyword(std::wstring* keyword) override { return Give(keyword, L"rzvrproute"); }
  HRESULT EstimateOutputCount(IRZContext* context, int32_t* count) override;
  /// Only on a network that has a cost in units of time, since routes are planned in time.
  HRESULT CreateContext(NetworkDescription* element, std::wstring_view name, Ref<IRZContext>* context) override;
  HRESULT UpdateContext(IRZContext* context, NetworkDescription* element, Messages* messages) override;
  HRESULT put_AccumulateAttributeNames(StringArray* names) override;
  /// The paths lie in the internal route context, which only lines along the network have.
  HRESULT get_NoTraversalReason(int32_t* message) override;
  /// The impedance must be the mode's time, and its distance becomes the one accumulated attribute, which the
  /// routes' distances come from.
  HRESULT ApplyTravelMode(IRZContext* context, const TravelMode* mode) override;

  HRESULT get_InternalODCostMatrixType(ODCostMatrixType* type) override {
    return Give(type, settings_.internal_matrix);
  }
  HRESULT put_InternalODCostMatrixType(ODCostMatrixType type) override;
  HRESULT get_GenerateInternalRouteContext(bool* generate) override {
    return Give(generate, settings_.generate_internal_route_context);
  }
  HRESULT put_GenerateInternalRouteContext(bool generate) override {
    return Keep(settings_.generate_internal_route_context, generate);
  }
  HRESULT get_TimeFieldUnits(Units* units) override { return Give(units, settings_.time_field_units); }
  HRESULT put_TimeFieldUnits(Units units) override;
  HRESULT get_DistanceFieldUnits(Units* units) override { return Give(units, settings_.distance_field_units); }
  HRESULT put_DistanceFieldUnits(Units units) override;
  HRESULT get_DefaultDate(double* date) override { return Give(date, settings_.default_date); }
  HRESULT put_DefaultDate(double date) override;
  HRESULT get_TimeWindowViolationPenaltyFactor(double* factor) override {
    return Give(factor, settings_.time_window_penalty);
  }
  HRESULT put_TimeWindowViolationPenaltyFactor(double factor) override;
  HRESULT get_ExcessTransitTimePenaltyFactor(double* factor) override {
    return Give(factor, settings_.excess_transit_penalty);
  }
  HRESULT put_ExcessTransitTimePenaltyFactor(double factor) override;
  HRESULT get_OutputLines(OutputLineType* lines) override { return Give(lines, settings_.output_lines); }
  HRESULT put_OutputLines(OutputLineType lines) override;
  HRESULT get_SpatiallyClusterOrders(bool* cluster) override { return Give(cluster, settings_.spatially_cluster); }
  HRESULT put_SpatiallyClusterOrders(bool cluster) override;

 private:
  void InternalSolve(SolveSession& session) override;
  Settings DocumentSettings() override;
  StreamLayout StreamSettings(StreamVersions versions) override;
  /// Restored values pass the checks of their setters.
  template <class T>
  Setting Checked(std::wstring_view name, T& member, HRESULT (RZVRPSolver::*put)(T));
  /// Units by their names, which must suit the setter.
  Setting UnitsByName(std::wstring_view name, Units& member, HRESULT (RZVRPSolver::*put)(Units));

  VRPSettings settings_;
  EngineMaker engine_maker_;
};

}  // namespace kovu
