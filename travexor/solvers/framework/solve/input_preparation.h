#pragma once

namespace kovu {

class Geometry;
class SolveSession;

/// Locates the rows that have no place on the network as it is now, the barriers first, and leaves all others
/// unwritten. After a rebuild of the network that is every row.
void PrepareSolveInputs(SolveSession& session);

/// From an input point to the point where it met the network; 0 where the map units have no length.
double DistanceToNetworkInMeters(const Geometry& input, const Geometry& located);

}  // namespace kovu
