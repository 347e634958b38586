#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "travexor/search/od_cost_matrix_result.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/framework/vrp/cached_costs.h"
#include "travexor/vrp/engine/engine.h"

namespace kovu::vrp {

/// Of a large problem, only each order's nearest destinations are computed.
struct PartialMatrix {
  int32_t destinations_per_order = 0;
  /// Sizes the buckets of the orders' sparse rows.
  double hash_factor = 1.5;
};

/// The travel times and distances between every pair of located depots and orders. They come from cost-matrix
/// solves with a context of their own on the same network, settings, barriers and time of day, or from an engine
/// that supplies its own. The node of a place is its position in the list handed to the constructor; the costs are
/// copied out of the matrix at once, so that the engine looks them up in the cache.
class InternalCostMatrix {
 public:
  /// `places` are rows of the classes named beside them; a place that no path reaches keeps infinite costs.
  struct Place {
    std::wstring_view class_name;
    LocationRecord record;
  };

  /// The places of the first solve, loaded and located on a context of their own, which that solve then takes as
  /// they are.
  struct LocatedPlaces {
    Ref<RZSolver> solver;
    Ref<Messages> messages;
    Ref<IRZContext> context;
  };

  /// No costs yet. The routes' calculators may take the costs before they are solved: a matrix solved later is
  /// assigned into this one, which keeps its place.
  InternalCostMatrix() = default;

  /// Loads and locates the places ahead of the solve, so that what the cost matrix refuses in them fails the fleet's
  /// solve before the classes that need no costs are read. Places that cannot be located, or too few of them, are
  /// left for the solve to refuse.
  static LocatedPlaces Locate(SolveSession& session, const std::vector<Place>& places,
                              const std::optional<PartialMatrix>& partial);

  /// Times stay in impedance units, rounded up to a multiple of `time_grain` so that their sums are exact; distances
  /// are converted by `distance_factor` into meters. A partial
  /// matrix keeps the depots' rows whole and computes the legs from every order into the depots apart, so that no
  /// route's way home is missing. `located`, from `Locate` with the same places, is solved in place of a new context.
  InternalCostMatrix(SolveSession& session, const std::vector<Place>& places, double time_grain, double distance_factor,
                     const std::optional<PartialMatrix>& partial = std::nullopt,
                     const std::optional<LocatedPlaces>& located = std::nullopt);

  /// The costs that an engine supplied: the records of each origin follow each other, and the origins are numbered
  /// from 0 in runs. Rows of `depot_nodes` stay whole in a partial matrix. Throws for a record out of that range.
  InternalCostMatrix(const std::vector<VRP::InjectedCost>& records, const std::vector<int32_t>& depot_nodes,
                     double time_grain, double distance_factor, const std::optional<PartialMatrix>& partial);

  const CachedCosts& costs() const { return costs_; }
  VRP::Impedance get_impedance(int32_t from, int32_t to) const { return costs_.Get(from, to); }
  int32_t node_count() const { return costs_.size(); }
  /// What the matrix's solves took and said: the first plain message and performance metrics, if any.
  double seconds() const { return seconds_; }
  const std::wstring& general_message() const { return general_message_; }
  const std::wstring& performance_metrics() const { return performance_metrics_; }
  /// What the route index told the first of the solves that it told anything.
  const std::vector<GPMessage>& route_index_messages() const { return route_index_messages_; }
  bool has_distance() const { return has_distance_; }
  /// The cost matrix that the first of the solves made, for a result to hand out; none for an engine's own costs.
  const Ref<RZODCostMatrixResult>& solved() const { return solved_; }
  bool supplied_by_engine() const { return supplied_by_engine_; }

 private:
  /// Which rows a fill writes.
  enum class Fill { kRows, kMoreLegs };
  /// One cost-matrix solve between places of the given nodes.
  struct Block {
    const std::vector<Place>& origins;
    const std::vector<int32_t>& origin_nodes;
    const std::vector<Place>& destinations;
    const std::vector<int32_t>& destination_nodes;
    /// How many of its nearest destinations each origin's row keeps; none for all.
    std::optional<int32_t> target;
    Fill fill = Fill::kRows;
    /// The context on which the block's places were located already; none for a context of its own.
    const LocatedPlaces* located = nullptr;
  };
  /// The columns of the impedance, and of the distance when the solve accumulates one.
  struct CostColumns {
    uint32_t time = 0;
    std::optional<uint32_t> distance;
  };
  /// Solves the block and writes its rows. Answers which origins it located.
  std::vector<bool> Solve(SolveSession& session, const Block& block);
  /// The solved matrix of the block; the first solve's messages are kept.
  Ref<RZODCostMatrixResult> RunMatrix(SolveSession& session, const Block& block);
  CostColumns ColumnsOf(SolveSession& session, const RZODCostMatrixResult& matrix);
  /// Writes the row of one origin, of the result's origin index; none for one that was not located.
  void FillRow(const RZODCostMatrixResult& matrix, const Block& block, const CostColumns& columns,
               const std::vector<std::vector<int32_t>>& at_destination, size_t k, int32_t origin);

  VRP::Duration RoundedTime(double time) const { return VRP::Duration{std::ceil(time / time_grain_) * time_grain_}; }

  double time_grain_ = 1;
  double distance_factor_ = 0;
  bool has_distance_ = false;
  bool supplied_by_engine_ = false;
  double seconds_ = 0;
  std::wstring general_message_;
  std::wstring performance_metrics_;
  std::vector<GPMessage> route_index_messages_;
  CachedCosts costs_;
  Ref<RZODCostMatrixResult> solved_;
};

}  // namespace kovu::vrp
