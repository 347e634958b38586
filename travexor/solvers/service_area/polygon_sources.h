#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"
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

}  // namespace kovu::sa
