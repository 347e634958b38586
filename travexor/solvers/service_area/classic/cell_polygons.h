#pragma once

#include <vector>

#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/service_area/break_values.h"
#include "travexor/solvers/service_area/service_area_settings.h"

namespace kovu::sa {

/// The SAPolygons rows of a solve on the classic search: the classic network search finds the reached ranges of
/// edges, and the cell builder draws them on the grid of the network's stored service-area index (or, without one,
/// on a grid laid for this solve). One search per facility where polygons overlap, else one for all facilities.
/// `breaks` holds each facility's breaks, in the order of the records; the forward star must be loaded for the
/// solve's direction.
void WriteCellPolygons(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                       const std::vector<BreakValues>& breaks);

}  // namespace kovu::sa
