#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engines/polygons/ground_frame.h"
#include "platform/geometry/geometry.h"
#include "platform/network/graph.h"
#include "platform/network/network_schema.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu::sa {

/// The network sources whose reached edges make no polygon, on every path: those that `named` lists, matched
/// without regard to case, and every source that is not locatable. A name that the network does not know is refused
/// with E_INVALIDARG.
std::vector<uint32_t> SourcesLeftOutOfPolygons(const NetworkSchema& network, const std::vector<std::wstring>& named);

/// The solve's polygon barriers that close their area to travel, projected to `reference` (the network's): detailed
/// polygons leave them out, on every path.
std::vector<Ref<Geometry>> AreasClosedToTravel(SolveSession& session, const Ref<SpatialReference>& reference);

/// The ground frame that polygons are drawn in, on every path: on a geographic network x is scaled by the cosine of the
/// latitude halfway between the graph's southernmost and northernmost junctions, so that a cell is square and a trim
/// reaches as far every way on the ground; elsewhere the map itself. Away from that latitude a degree east has a
/// little more or less ground than the frame gives it (on Liechtenstein's 0.2 degrees, up to 0.2 %).
GroundFrame PolygonFrame(const Graph& graph, const SpatialReference* reference);
/// A whole turn of longitude in the units of the map; 0 where x is no longitude.
double FullTurnOfLongitude(const SpatialReference* reference);
/// The threads that a service-area solve may work on for `tasks` tasks, at least one: as many as the hardware runs, or
/// as the solve's "ThreadCount" asks where that is fewer.
int ThreadCount(SolveSession& session, size_t tasks);

}  // namespace kovu::sa
