#pragma once

// The orders in which the allocation polygon generator keeps its records, and the numeric noise of coordinates.
//
// Each ordering is a strict weak order, fit for `std::sort`. A facility ID of -1 ("all facilities") sorts after every
// other: choosing "every piece" is a matter of the lookup (`OfFacility`), not of the order.

#include <span>

#include "travexor/solvers/service_area/allocation/traversal_edge_record.h"

namespace kovu::allocation {

inline constexpr int32_t kAllFacilities = -1;

/// By facility, compared as unsigned, so that -1 comes last.
struct ByFacilityID {
  bool operator()(const TraversalEdgeRecord& a, const TraversalEdgeRecord& b) const {
    return static_cast<uint32_t>(a.facility_id) < static_cast<uint32_t>(b.facility_id);
  }
};

struct ByObjectID {
  bool operator()(const TraversalEdgeRecord& a, const TraversalEdgeRecord& b) const {
    return a.object_id < b.object_id;
  }
};

/// By source feature: its ObjectID first, then its source.
struct BySourceEdge {
  bool operator()(const TraversalEdgeRecord& a, const TraversalEdgeRecord& b) const {
    if (a.source_oid != b.source_oid) return a.source_oid < b.source_oid;
    return a.source_id < b.source_id;
  }
};

/// By facility, then source, then the feature's ObjectID: the pieces of one facility on one feature are adjacent.
struct ByFacilitySourceEdge {
  bool operator()(const TraversalEdgeRecord& a, const TraversalEdgeRecord& b) const {
    if (a.facility_id != b.facility_id) return a.facility_id < b.facility_id;
    if (a.source_id != b.source_id) return a.source_id < b.source_id;
    return a.source_oid < b.source_oid;
  }
};

/// The pieces of one facility in records sorted `ByFacilityID`; every piece for `kAllFacilities`.
std::span<const TraversalEdgeRecord> OfFacility(std::span<const TraversalEdgeRecord> sorted, int32_t facility_id);

/// A distance below which two coordinates of about the size of `magnitude` cannot be told apart: 1e-14 at 0, 1e-13
/// up to 10, else 13 decimal digits below the leading one.
double ToleranceFromMagnitude(double magnitude);

}  // namespace kovu::allocation
