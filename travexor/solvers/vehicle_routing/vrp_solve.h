#pragma once

#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu {
class RZVRPSolver;
}

namespace kovu::vrp {

/// One vehicle routing solve of the session's context: reads the classes, solves the internal cost matrix, runs the
/// engine and writes the routes, depot visits and the schedule of every order.
void SolveContext(SolveSession& session, RZVRPSolver& solver);

}  // namespace kovu::vrp
