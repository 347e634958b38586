#pragma once

// The traversed edges of a solve, read once into memory: each row becomes a piece with its positions, the accumulated
// cost at both ends and the coordinates of both ends.

#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/com/object.h"
#include "platform/geometry/vertex.h"
#include "travexor/solvers/service_area/allocation/minimum_impedance.h"
#include "travexor/solvers/service_area/allocation/traversal_edge_record.h"

namespace kovu {
class Geometry;
class TrackCancel;
}  // namespace kovu

namespace kovu::allocation {

/// One row of the traversal result's Edges class, as far as the cache reads it.
struct TraversedEdgeRow {
  int32_t object_id = 0;
  int32_t source_id = -1;
  int32_t source_oid = -1;
  int32_t facility_id = -1;  ///< The partition field, when there is one.
  double from_position = 0;
  double to_position = 0;
  double cumulative_cost = 0;  ///< At the end of the piece.
  double attribute_cost = 0;   ///< Of the piece alone.
  int32_t from_junction = -1;
  int32_t to_junction = -1;
  /// False where a cost, or the partition, is missing: the row counts as read but makes no piece.
  bool readable = true;
};

/// Junction ObjectID to its place. Built for one traversal result and never carried to another.
using JunctionCoordinateTable = std::unordered_map<int32_t, Vertex>;

/// The shape of a source feature, or null.
using SourceShapes = std::function<Ref<Geometry>(int32_t source_id, int32_t source_oid)>;

struct EdgeCacheSettings {
  std::span<const int32_t> excluded_sources;
  bool by_facility = false;  ///< Rows carry their facility in the partition field.
  bool exclusive = false;    ///< Polygons of different facilities must not overlap.
  TravelDirection direction = TravelDirection::kFromFacility;
  std::span<const double> breaks;  ///< All facilities' breaks, ascending.
  SourceShapes shapes;             ///< For ends that the pieces of their edge cannot give.
  TrackCancel* track_cancel = nullptr;
};

struct TraversalEdgeCache {
  std::vector<TraversalEdgeRecord> pieces;  ///< Sorted `ByFacilityID`.
  double largest_cost = 0;
  bool no_edges = false;      ///< No row at all.
  bool all_excluded = false;  ///< Rows, but all of excluded sources.
};

/// Reads the rows. Rows with a position outside 0..1 are skipped; rows without a source raise the largest cost but are
/// not kept. Unless the pieces of each facility stay apart (by facility, not exclusive), only the cheapest piece keeps
/// each stretch of an edge. E_ABORT on cancel.
TraversalEdgeCache CacheTraversalEdges(std::span<const TraversedEdgeRow> rows, const JunctionCoordinateTable& junctions,
                                       const EdgeCacheSettings& settings);

/// Completes the ends that no junction gave: between known ends of the other pieces of the same edge where that is
/// possible and no break falls inside, else at the position along the source feature's shape.
void PopulateEdgeEndpoints(std::vector<TraversalEdgeRecord>& pieces, std::span<const double> breaks,
                           const SourceShapes& shapes);

/// Whether a break falls inside a piece: above its from cost and at most its to cost.
bool HasBreakInsidePieces(std::span<const TraversalEdgeRecord* const> pieces, std::span<const double> breaks);
/// Fills the unknown ends by linear interpolation between known ends of the run; false when some end cannot be had.
bool InterpolateMissingEndpoints(std::span<TraversalEdgeRecord* const> pieces);

}  // namespace kovu::allocation
