/*
 * Finds, for each order in the engine's problem, the intersection or dead end on either side of it
 * along the road, and stores both in the engine's order. FindRoadConnections picks the edge on
 * which the order is passed, and FindRoadIntersection walks from its two ends, against travel for
 * `from` and with it for `to`.
 */
#include "travexor/solvers/vehicle_routing/road_connections.h"

#include <set>
#include <source_location>

#include <algorithm>

#include "platform/network/forward_star.h"
#include "platform/network/network_dataset.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"
#include "travexor/solvers/vehicle_routing/errors.h"

namespace kovu::vrp {
namespace {

constexpr VrpSolverReports kReports(L"SolversLib\\RZVRPSolver");

[[noreturn]] void FailInternal(std::wstring_view text, std::source_location where = std::source_location::current()) {
  throw HrException(E_UNEXPECTED, kReports.InternalErrorText(text, where.line()));
}

/// Walks from `junction`, reached by `arrival` whose impedance is `value`, to the next intersection or dead end:
/// `forward` in the direction of travel, otherwise against it, over the edges by which a vehicle would have come. A
/// junction is passed at most once, so that a ring road ends where the walk began.
VRP::Road_connection FindRoadIntersection(const ForwardStar& star, int32_t impedance,
                                          const EngineCoordinates& coordinates, Junction junction, double value,
                                          Edge arrival, bool forward) {
  std::set<JunctionIndex> passed;
  for (;;) {
    // The cost is that of the last edge walked, not a sum: after edges of 30, 20 and 5 the result
    // carries 5.
    const VRP::Road_connection here{
        .eid = junction.Id(), .cost = value, .location = coordinates.ToEngine(junction.X(), junction.Y())};
    if (junction.EdgeCount() < 2 || !passed.insert(junction.index()).second) return here;
    Edge next;
    int others = 0;
    for (int32_t i = 0; i < junction.EdgeCount(); ++i) {
      const Edge leaving = junction.EdgeLeaving(i);
      // Walking back needs the edges that lead into the junction, which are the opposites of those
      // leaving it; one without an opposite is skipped.
      const Edge edge = forward ? leaving : leaving.Opposite();
      if (!edge || edge.Id() == arrival.Id() || star.IsRestricted(edge)) continue;
      // A second way on makes this an intersection. A junction of three edges, one of them the
      // arrival and one restricted, is walked through.
      if (++others == 2) return here;
      next = edge;
    }
    if (!next) return here;
    value = star.Value(next, impedance);
    junction = forward ? next.ToJunction() : next.FromJunction();
    arrival = next;
  }
}

}  // namespace

RoadConnections FindRoadConnections(const ForwardStar& star, int32_t impedance, const EngineCoordinates& coordinates,
                                    const LocationRecord& at, CurbApproach side) {
  Edge edge;
  for (const Edge found : star.network()->EdgesOfFeature(at.source_id, at.source_oid)) {
    // The positions of an edge may run downwards, so they are put in order first. Both bounds
    // count as inside; at a shared end the first usable edge wins.
    const double low = std::min(found.FromPosition(), found.ToPosition());
    const double high = std::max(found.FromPosition(), found.ToPosition());
    if (at.source_position < low || at.source_position > high) continue;
    if (!star.IsRestricted(found)) {
      edge = found;
      break;
    }
    if (found.Opposite() && !star.IsRestricted(found.Opposite())) {
      edge = found.Opposite();
      break;
    }
  }
  if (!edge) FailInternal(L"UpdateOrderRoadConnectionInfo: no valid edge found.");
  // Served on its other side, the order is passed the other way.
  const bool right = at.side == SideOfEdge::kRight;
  if ((right && side == CurbApproach::kLeftSide) || (!right && side == CurbApproach::kRightSide)) {
    edge = edge.Opposite();
    if (!edge || star.IsRestricted(edge))
      FailInternal(L"UpdateOrderRoadConnectionInfo: no valid against direction edge found.");
  }
  // Both walks start with the cost of the order's own edge, so an edge lying directly between two
  // intersections gives that cost at both ends.
  const double value = star.Value(edge, impedance);
  return {.from = FindRoadIntersection(star, impedance, coordinates, edge.FromJunction(), value, edge, false),
          .to = FindRoadIntersection(star, impedance, coordinates, edge.ToJunction(), value, edge, true)};
}

void UpdateOrderRoadConnectionInfo(SolveSession& session, const EngineCoordinates& coordinates, Inputs& inputs) {
  const ForwardStar& star = session.forward_star();
  const int32_t impedance = session.impedance().id;
  for (const OrderInput& order : inputs.orders) {
    VRP::Order* engine_order = inputs.problem->find_order(order.object_id);
    if (!engine_order) continue;
    const RoadConnections ends = FindRoadConnections(star, impedance, coordinates, order.location, order.side);
    engine_order->set_from_intersect(ends.from);
    engine_order->set_to_intersect(ends.to);
  }
}

}  // namespace kovu::vrp
