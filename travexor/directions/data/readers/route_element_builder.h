#pragma once

#include <map>

#include "platform/store/random_access_cursor.h"
#include "travexor/directions/data/solve_result.h"

namespace kovu::DirectionsX {

/// Turns the rows of a traversal result into the elements of one route after another. It goes through the traversal
/// tables once, when it is made; from then on it fetches rows by their IDs.
class RouteElementBuilder {
 public:
  /// The schema must have passed `ValidateSolveResultFields`.
  RouteElementBuilder(const SolveResult& result, DirectionsSchema& schema);

  /// Gives the route its identity, and its junctions, edges and turns in travel order. Throws E_ABORT at the user's
  /// cancel, which may be null.
  void BuildRouteElements(const Row& route_row, directions_route& route, TrackCancel* cancel);

 private:
  /// The rows of one route, in travel order.
  struct RouteTraversalIds {
    std::vector<int64_t> junctions;
    std::vector<int64_t> edges;
    std::vector<int64_t> turns;
  };
  using TurnsByFromEdge = std::multimap<int64_t, turn_element>;

  void IndexTraversalTable(Table& table, const traversal_schema& fields, std::vector<int64_t> RouteTraversalIds::*list);
  void ReadRouteRow(const Row& row, directions_route& route) const;
  void AppendTraversal(const RouteTraversalIds& ids, directions_route& route, TrackCancel* cancel);
  void AppendUntraversedStop(bool is_origin, int64_t stop_id, directions_route& route);
  junction_element& AppendJunction(int64_t row_id, directions_route& route);
  void AppendEdge(const Row& row, directions_route& route) const;
  TurnsByFromEdge ReadTurns(const std::vector<int64_t>& row_ids);
  int32_t NetworkSourceId(int32_t traversal_source_id) const;

  const SolveResult& result_;
  const DirectionsSchema& schema_;
  RandomAccessCursor origins_;
  RandomAccessCursor destinations_;
  RandomAccessCursor junctions_;
  RandomAccessCursor edges_;
  RandomAccessCursor turns_;
  std::unordered_map<int64_t, RouteTraversalIds> route_rows_;
};

}  // namespace kovu::DirectionsX
