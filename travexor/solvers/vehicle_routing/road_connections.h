#pragma once

#include "platform/network/forward_star.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/framework/vrp/engine_coordinates.h"
#include "travexor/solvers/vehicle_routing/vrp_inputs.h"

namespace kovu::vrp {

/// The engine whose orders need to know how their road is connected.
inline constexpr std::wstring_view kWastePickupEngine = L"Waste Pickup";

/// Tells each order of the problem at which intersection its road begins and ends, seen in the direction in which the
/// vehicle passes it: walking along the road from each end of the order's edge over junctions where no other usable
/// edge joins, up to a junction where two or more do, or a dead end. Each end keeps the junction's ID and point and
/// the impedance of the last edge walked, the point in the engine's `coordinates`.
void UpdateOrderRoadConnectionInfo(SolveSession& session, const EngineCoordinates& coordinates, Inputs& inputs);

/// The two ends of the road of one order at `at`, served from `side`, with `impedance` as the edges' value.
struct RoadConnections {
  VRP::Road_connection from;
  VRP::Road_connection to;
};
RoadConnections FindRoadConnections(const ForwardStar& star, int32_t impedance, const EngineCoordinates& coordinates,
                                    const LocationRecord& at, CurbApproach side);

}  // namespace kovu::vrp
