#pragma once

#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/framework/vrp/engine_coordinates.h"

namespace kovu::vrp {

/// At a "VrpDiagnosticLevel" of 4 or more and with "OptimizeForLocalOrders" above 0 but not 104, the clustering graph
/// that the engine dumps as text into the log folder of the settings file becomes the feature classes Nodes, Edges,
/// MSTEdges and RNEdges beside it, their points brought back from the engine's `coordinates`. A dump that fails is left
/// out; nothing here fails the solve.
void WriteDebugDumps(SolveSession& session, const EngineCoordinates& coordinates);

}  // namespace kovu::vrp
