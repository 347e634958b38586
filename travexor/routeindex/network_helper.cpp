#include "travexor/routeindex/network_helper.h"

#include <algorithm>

#include "platform/framework/track_cancel.h"
#include "travexor/routeindex/index_error.h"
#include "travexor/routeindex/single_costs.h"

namespace kovu::RouteIndex {

using route_index::kImpassable;

namespace {

constexpr const char* kCannotQueryEdge = "Cannot query the edge from the network dataset";
constexpr const char* kCannotGetValue =
    "Cannot get attribute value while querying element weight from the network dataset";

}  // namespace

uint32_t RI_network_helper::WeightIndexOf(uint32_t weight_id) const {
  const auto found = std::ranges::find(weight_ids_, weight_id);
  Require(found != weight_ids_.end(), kCannotGetValue);
  return static_cast<uint32_t>(found - weight_ids_.begin());
}

RouteIndexNetworkHelper::RouteIndexNetworkHelper(const Memory_mapped_id_map& id_map,
                                                 const route_index::ModeCosts& costs, std::vector<uint32_t> weight_ids,
                                                 TrackCancel* cancel)
    : RI_network_helper(id_map, std::move(weight_ids), {costs.attribute_ids().begin(), costs.attribute_ids().end()}),
      costs_(costs),
      cancel_(cancel) {}

NetworkEdgeOf RouteIndexNetworkHelper::NetworkEdge(uint32_t index_edge) const {
  return SplitEdgeKey(id_map_, id_map_.EdgeKey(index_edge));
}

uint32_t RouteIndexNetworkHelper::ArcOf(uint32_t index_edge, const char* missing) const {
  const Graph& graph = costs_.graph();
  const NetworkEdgeOf edge = NetworkEdge(index_edge);
  Require(edge.eid >= 1 && edge.eid <= graph.EdgeCount(), missing);
  return graph.ArcOf(edge.eid - 1, !edge.along);
}

double RouteIndexNetworkHelper::GetElementWeight(uint32_t kind, uint32_t id, uint32_t weight_index) const {
  const Graph& graph = costs_.graph();
  Require(weight_index < costs_.WeightCount(), kCannotGetValue);
  if (kind == 0) {
    const uint32_t eid = id_map_.NetworkJunction(id);
    Require(eid >= 1 && eid <= graph.JunctionCount(), "Cannot query the junction from the network dataset");
    if (costs_.JunctionCost(0, eid - 1) >= kImpassable) return kImpassable;
    return ToSingle(costs_.JunctionCost(weight_index, eid - 1));
  }
  if (kind == 1) {
    const Arc arc = ArcOf(id, kCannotQueryEdge);
    if (costs_.ArcCost(0, arc) >= kImpassable) return kImpassable;
    return ToSingle(costs_.ArcCost(weight_index, arc));
  }
  Require(id <= id_map_.LargestNetworkTurn(), kCannotGetValue);
  const uint32_t eid = id_map_.NetworkTurn(id);
  // The place that an index keeps for a network without turns has none.
  if (eid == 0) return kImpassable;
  Require(eid <= graph.TurnCount(), "Cannot query the turn from the network dataset");
  const std::span<const Arc> arcs = graph.ArcsOfTurn(eid - 1);
  if (costs_.StepCost(0, arcs.front(), arcs.back()) >= kImpassable) return kImpassable;
  return ToSingle(costs_.StepCost(weight_index, arcs.front(), arcs.back()));
}

double RouteIndexNetworkHelper::GetTurnWeight(uint32_t from_edge, uint32_t to_edge, uint32_t weight_index) const {
  const Graph& graph = costs_.graph();
  Require(weight_index < costs_.WeightCount(), kCannotGetValue);
  // The next edge is only compared with the ways on from the junction, so an edge that the network lacks is no way on.
  const NetworkEdgeOf next = NetworkEdge(to_edge);
  const Arc arrival = ArcOf(from_edge, "Query network edge failed!");
  // From here on nothing is fetched that can be missing: the graph file was checked whole when it opened, so an arc's
  // junction, the arcs that leave it, their edges and their turns are all there, and the graph is held as long as the
  // costs are.
  const JunctionIndex junction = graph.head[arrival];
  if (costs_.JunctionCost(0, junction) >= kImpassable) return kImpassable;
  for (const Arc way_on : graph.ArcsFrom(junction)) {
    if (graph.EdgeOf(way_on) + 1 != next.eid || graph.IsAgainst(way_on) == next.along) continue;
    // The junction, and the turn if there is one; what the mode forbids, a banned turn or U-turn, is impassable.
    if (costs_.StepCost(0, arrival, way_on) >= kImpassable) return kImpassable;
    return ToSingle(costs_.StepCost(weight_index, arrival, way_on));
  }
  return kImpassable;
}

void RouteIndexNetworkHelper::CheckNetworkEdge(uint32_t edge) const { ArcOf(edge, kCannotQueryEdge); }

uint32_t RouteIndexNetworkHelper::GetEndJunction(uint32_t edge) const {
  return id_map_.IndexJunction(costs_.graph().head[ArcOf(edge, kCannotQueryEdge)] + 1);
}

bool RouteIndexNetworkHelper::IsCancelled() const { return kovu::IsCancelled(cancel_); }

}  // namespace kovu::RouteIndex
