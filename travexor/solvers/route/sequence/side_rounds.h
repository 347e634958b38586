#pragma once

#include "travexor/solvers/route/sequence/internal_matrix.h"

namespace kovu::route {

/// Orders a route with stops that allow no U-turn, whose costs depend on their sides.
///
/// The first round lets them all turn round. After each round, the stops that would lose most by the wrong side between
/// their neighbours are held to the right one, until no side is better than the other. The order is cut off after a
/// stop that could not be passed on either side.
VisitOrder OrderInRegretRounds(TourEngine& engine, const InternalODCostMatrixProblem& matrix,
                               const RouteRequest& route);

}  // namespace kovu::route
