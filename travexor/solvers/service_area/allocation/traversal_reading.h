#pragma once

// What the allocation polygon generator reads of a traversal result: its Edges rows with the places of their
// junctions, the travel direction of the solve, and, for merged polygons, each facility's least-cost junction.

#include <string>

#include "travexor/solvers/service_area/allocation/allocation_polygon_generator.h"

namespace kovu {
class RZTraversalResult;
}

namespace kovu::allocation {

struct TraversalFields {
  std::wstring attribute_cost;   ///< The piece's own cost, as "Attr_Minutes".
  std::wstring cumulative_cost;  ///< The cost accumulated at its end, as "Cumul_Minutes".
  std::wstring partition;        ///< An integer field naming each piece's facility; empty for none.
};

struct TraversalData {
  std::vector<TraversedEdgeRow> rows;
  TraversalInput input;  ///< Its rows are `rows`; keep this object alive while it is used.
  TravelDirection direction = TravelDirection::kFromFacility;
};

/// Reads the Edges rows of the result. Fails with E_INVALIDARG for a cost field name that is empty or absent, and with
/// 0x80045013 for a partition field that is not an integer. The junction places come from this result alone.
std::unique_ptr<TraversalData> ReadTraversalResult(RZTraversalResult& result, const TraversalFields& fields);

}  // namespace kovu::allocation
