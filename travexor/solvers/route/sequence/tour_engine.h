#pragma once

// Ordering the stops of one route, by handing them to the built-in VRP engine as a problem with one vehicle.

#include <optional>
#include <span>

#include "travexor/base/diagnostics_record.h"
#include "travexor/solvers/framework/solve/solve_metrics.h"
#include "travexor/solvers/route/route_job.h"
#include "travexor/vrp/general/engine_settings.h"
#include "travexor/vrp/model/impedance_calc.h"

namespace kovu::route {

using SimpleTspSettings = VRP::General::Engine_settings;

/// A tour counts time in the network's impedance units, as the route's costs do.
constexpr VRP::Duration TourTime(ImpedanceUnits cost) { return VRP::Duration{cost.value}; }

SimpleTspSettings ReadSimpleTspSettings(SolverTuning& tuning);

/// The costs between the nodes of a tour.
struct TourCosts : VRP::Impedance_calc {
  virtual int32_t NodeCount() const = 0;
  /// Costs are multiples of this.
  virtual double Precision() const = 0;
};

/// Places in a route's list of stops, in the order of visiting.
using VisitOrder = std::vector<size_t>;

/// Orders the tours of one solve, and keeps their time and their diagnostics.
class TourEngine {
 public:
  explicit TourEngine(const RouteJob& job);

  /// `nodes` holds the node of each stop. Stops that cannot be reached are left out. Only a run with a `caller` adds to
  /// the diagnostics.
  VisitOrder FindBestSeqVRP(const RouteRequest& route, const TourCosts& costs, std::span<const int32_t> nodes,
                            std::wstring_view caller = {});

  double Seconds() const { return stopwatch_.Seconds(); }
  /// Says nothing unless the setting "VrpDiagnosticLevel" asks for it.
  void ReportSequencingDiagnostics();

 private:
  void AddSequencingDiagnostics(std::wstring_view caller, double seconds, std::span<const std::wstring> lines);

  const RouteJob& job_;
  SimpleTspSettings settings_;
  Stopwatch stopwatch_;
  std::optional<DiagnosticsRecord> diagnostics_;
};

}  // namespace kovu::route
