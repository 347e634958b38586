#pragma once

#include <unordered_map>

#include "travexor/directions/data/route_context.h"

namespace kovu::DirectionsX {

/// The tables of a solved analysis that directions read. Without a valid traversal result its three are null.
struct SolveResult {
  Ref<Table> origins;  ///< Where routes start: the stops, the facilities or the incidents.
  Ref<Table> destinations;
  Ref<Table> routes;
  Ref<Table> junctions;
  Ref<Table> edges;
  Ref<Table> turns;
  bool edges_in_reverse_order = false;  ///< Each route's rows run from its end to its start.
  /// From a source of the traversal result to that of the network.
  std::unordered_map<int32_t, int32_t> network_sources;
};

/// Fills in the six blocks of the schema that describe these tables; a block stays unbound when its table is missing.
SolveResult BindSolveResult(const DirectionsRouteContext& context, DirectionsSchema& schema);

}  // namespace kovu::DirectionsX
