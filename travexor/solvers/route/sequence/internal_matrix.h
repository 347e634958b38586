#pragma once

#include <optional>

#include "platform/store/insert_cursor.h"
#include "travexor/search/od_cost_matrix_result.h"
#include "travexor/solvers/route/search/leg_search.h"
#include "travexor/solvers/route/sequence/tour_engine.h"

namespace kovu::route {

/// The costs between all stops of one route at a time, from a cost-matrix solver and a context of its own.
///
/// A stop has one node, as an origin and as a destination. One that needs a side has two more, for the left and the
/// right side. Stops at one place share their nodes.
class InternalODCostMatrixProblem final : public TourCosts, public LegCosts {
 public:
  /// Takes over the route solver's settings, barriers and locator.
  explicit InternalODCostMatrixProblem(const RouteJob& job);

  /// Replaces the matrix with that of these stops.
  void Solve(std::span<const Stop> stops);

  /// For the stop's own curb approach, or for another.
  int32_t NodeOf(const LocationRecord& stop) const { return NodeOf(stop, stop.curb_approach); }
  int32_t NodeOf(const LocationRecord& stop, CurbApproach curb_approach) const;
  /// As found, and negative where there is no path.
  double GetMatrixCost(int32_t from, int32_t to) const;

  std::vector<ImpedanceUnits> SearchLegCosts(std::span<const LocationRecord> origins,
                                             std::span<const LocationRecord> destinations) override;

  int32_t NodeCount() const override { return static_cast<int32_t>(matrix_->GetOriginCount()); }
  double Precision() const override { return std::ldexp(1.0, -precision_exponent_); }
  bool is_plain() const override { return true; }
  bool is_same(const Impedance_calc& other) const override { return &other == this; }
  /// Rounded up, so that the engine's sums of costs are exact.
  VRP::Impedance get_impedance(int32_t from, int32_t to) const override;

 private:
  void TakeSettings();
  void AddLocations(std::wstring_view class_name, std::span<const Stop> stops) const;
  void RunSolver();
  void TakeMatrix();

  const RouteJob& job_;
  int precision_exponent_;
  Ref<RZSolver> solver_;
  Ref<IRZContext> context_;
  Ref<RZODCostMatrixResult> matrix_;
  uint32_t impedance_index_ = 0;
};

}  // namespace kovu::route
