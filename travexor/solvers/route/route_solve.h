#pragma once

namespace kovu {
class RZRouteSolver;
class SolveSession;
}  // namespace kovu

namespace kovu::route {

/// Checks the inputs of the session's context, finds its routes and writes them. Throws unless at least one is found.
void SolveContext(const RZRouteSolver& solver, SolveSession& session);

}  // namespace kovu::route
