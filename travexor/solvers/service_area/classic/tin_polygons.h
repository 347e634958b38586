#pragma once

#include <string_view>
#include <vector>

#include "platform/network/network_schema.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/service_area/break_values.h"
#include "travexor/solvers/service_area/service_area_settings.h"

namespace kovu::sa {

/// The attribute by which the TIN builder measures the reached pieces: the network's first in units of length, else
/// the impedance.
int32_t PieceLengthAttribute(const NetworkSchema& network, int32_t impedance_id);

/// The top level of a generated hierarchy, which its build records: the rank of its lowest roads. -1 unless the
/// network's hierarchy was generated (the network has the attribute "Kovu_HF") and `hierarchy_attribute` names it.
int32_t GetGeneratedTopHierarchyLevel(const NetworkDataset& network, std::wstring_view hierarchy_attribute);

/// The top rank that the TIN path's search is given: one above the largest value of the last level but one, or, in a
/// generated hierarchy, its top level, less one above level 10. 1 for a hierarchy of one level.
int32_t TinSearchTopRank(const HierarchySettings& hierarchy, const NetworkDataset& network);

/// The SAPolygons rows of a solve with the hierarchy and simplified polygons: the classic network search finds the
/// reached ranges of edges, and the TIN builder contours their costs at the breaks. One search per facility where
/// polygons overlap, else one for all. `breaks` holds each facility's breaks, in the order of the records; the
/// forward star must be loaded for the solve's direction.
void WriteTinPolygons(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                      const std::vector<BreakValues>& breaks);

}  // namespace kovu::sa
