#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/network/route_index/index_costs.h"
#include "travexor/routeindex/barrier_view.h"
#include "travexor/routeindex/customizer.h"
#include "travexor/routeindex/network_helper.h"
#include "travexor/routeindex/route_index_check.h"
#include "travexor/search/location_record.h"
#include "travexor/solvers/framework/solver_output.h"

namespace kovu {

class RZSolver;
class SolveSession;

/// The route index that serves one classic solve, with what its searches stand on: the travel mode's live costs, the
/// network helper, and the solve's barriers filed in index terms with the index costs that they change.
class RouteIndexSolve {
 public:
  /// Nothing when the index does not serve the solve: not allowed, no index that fits, barriers that add or scale
  /// costs, a time that the costs would depend on, or the setting "IgnoreRouteIndex". With "LogIndexUsage" the
  /// messages say why, and whether the index is used.
  struct Wish {
    bool allowed = true;
    bool time_windows = false;  ///< Whether the solve keeps to time windows.
  };
  static std::unique_ptr<RouteIndexSolve> Open(SolveSession& session, Wish wish);

  RouteIndexSolve(SolveSession& session, RouteIndex::RouteIndexUse use);
  ~RouteIndexSolve();

  const RouteIndex::RouteIndexFiles& index() const { return index_; }
  const RouteIndex::RI_network_helper& helper() const { return *helper_; }
  const RouteIndex::RouteIndexBarrierTable& barrier_table() const { return table_; }
  uint32_t ImpedanceWeight() const { return use_.weight_ids.front(); }
  /// The index's weight of each network attribute. Throws for one that the index does not hold.
  std::vector<uint32_t> WeightsOf(std::span<const int32_t> attribute_ids) const;

  /// The seeds of a location on the index, in the directions in which it may be left or reached.
  RouteIndex::IndexLocation MapLocationToIndexSeeds(const LocationRecord& record) const;
  std::vector<RouteIndex::IndexLocation> MapLocationsToIndexSeeds(std::span<const LocationRecord> records) const;

  /// A view of the index that sees the solve's barriers, for searches between these locations.
  RouteIndex::RouteIndexBarrierView View(std::span<const RouteIndex::IndexLocation> origins,
                                         std::span<const RouteIndex::IndexLocation> destinations) const;

  /// The network edges of a path of index edges, in travel order, with the turns that its steps complete and the
  /// partial first and last edges.
  std::vector<PathStep> ExpandIndexPath(std::span<const uint32_t> path, const LocationRecord& origin,
                                        const LocationRecord& destination) const;

  /// Elements whose costs the barriers changed.
  uint64_t RecomputedCount() const { return recomputed_; }

 private:
  void FileBarriers(RouteIndex::RouteIndexCustomizer& customizer);
  uint32_t IndexEdgeOf(Arc arc) const;

  SolveSession& session_;
  RouteIndex::RouteIndexUse use_;
  const RouteIndex::RouteIndexFiles& index_;
  std::unique_ptr<AttributeValues> values_;
  std::unique_ptr<route_index::ModeCosts> costs_;
  std::unique_ptr<RouteIndex::RouteIndexNetworkHelper> helper_;
  RouteIndex::RouteIndexBarrierTable table_;
  uint64_t recomputed_ = 0;
};

/// Whether the route index of the network of the solver's latest solve fits its settings, found without solving:
/// S_OK when it does, solver_error::kRouteIndexNotUsed when it does not, S_FALSE when that network has no attribute
/// of the impedance's name. Throws when the solver has not solved.
HRESULT CheckRouteIndexCompatibility(const RZSolver& solver, bool time_windows);

}  // namespace kovu
