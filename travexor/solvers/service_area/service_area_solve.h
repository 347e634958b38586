#pragma once

#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/service_area/service_area_settings.h"

namespace kovu::sa {

/// Checks the settings and the facilities, then writes SAPolygons and SALines. It changes two settings, as a solve
/// does: a time of day in use becomes the start or the end of travel, and merged polygons stop overlapping.
void SolveContext(SolveSession& session, ServiceAreaSettings& settings);

}  // namespace kovu::sa
