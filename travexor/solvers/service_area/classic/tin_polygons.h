#pragma once

#include <vector>

#include "platform/network/network_schema.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/service_area/break_values.h"
#include "travexor/solvers/service_area/service_area_settings.h"

namespace kovu::sa {

/// The SAPolygons rows of a solve with the hierarchy and simplified polygons: the classic network search finds the
/// reached ranges of edges, and the TIN builder contours their costs at the breaks. One search per facility where
/// polygons overlap, else one for all. `breaks` holds each facility's breaks, in the order of the records; the
/// forward star must be loaded for the solve's direction.
/// The attribute by which the TIN builder measures the reached pieces: the network's first in units of length, else
/// the impedance.
int32_t PieceLengthAttribute(const NetworkSchema& network, int32_t impedance_id);

void WriteTinPolygons(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                      const std::vector<BreakValues>& breaks);

}  // namespace kovu::sa
