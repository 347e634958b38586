/*
 * Reads a traversal result once, in the constructor, and then answers lookups of edge pieces by
 * ObjectID from memory. The constructor turns the rows into cached records, derives the extent
 * from them and sorts them. Find, Get and the header's Count all go through PiecesOf, a binary
 * search that depends on that sort.
 */
#include "travexor/solvers/service_area/allocation/traversed_edge_pieces.h"

#include <algorithm>

#include "platform/com/error.h"
#include "platform/geometry/spatial_reference.h"
#include "travexor/solvers/service_area/allocation/facility_extent.h"
#include "travexor/solvers/service_area/allocation/map_units.h"
#include "travexor/solvers/service_area/allocation/orderings.h"
#include "travexor/solvers/service_area/tin/messages.h"

namespace kovu::allocation {

namespace {

inline constexpr HRESULT kNoEdgesTraversed = MakeHResult(0x8004513A);

EdgePiece PieceOf(const TraversalEdgeRecord& record) {
  return {record.from_position, record.to_position, record.from_cost, record.to_cost};
}

}  // namespace

TraversedEdgePieces::TraversedEdgePieces(RZTraversalResult& result, const TraversalFields& fields,
                                         std::vector<std::wstring>& warnings, double trim_metres) {
  const std::unique_ptr<TraversalData> data = ReadTraversalResult(result, fields);
  TraversalEdgeCache cache =
      CacheTraversalEdges(data->rows, data->input.junctions,
                          {.by_facility = true, .direction = data->direction, .shapes = data->input.shapes});
  if (cache.no_edges) {
    // The warning is added before the throw, so the caller's list holds it although construction
    // fails.
    warnings.push_back(Message::NoEdgesTraversed());
    throw HrException(kNoEdgesTraversed, Message::NoEdgesTraversed());
  }
  const SpatialReference* reference = data->input.reference.get();
  // Without a known spatial reference there is no metre conversion, so the trim becomes 0.
  const double trim = reference && !reference->IsUnknown() ? ConvertMetresToMapUnits(reference, trim_metres) : 0;
  extent_ = ComputeFacilityExtent(cache.pieces, kAllFacilities,
                                  {.source = FacilityExtentSource::kJunctions,
                                   .junctions_extent = data->input.junctions_extent,
                                   .trim_map_units = trim})
                .value_or(Envelope());
  // The extent is computed first because this move empties the cache's pieces.
  pieces_ = std::move(cache.pieces);
  // A stable sort keeps the cache's order among pieces of one ObjectID, which decides what Find
  // returns and what each Get index means.
  std::stable_sort(pieces_.begin(), pieces_.end(), ByObjectID());
}

std::span<const TraversalEdgeRecord> TraversedEdgePieces::PiecesOf(int32_t object_id) const {
  TraversalEdgeRecord key;
  key.object_id = object_id;
  // Must use the same ordering as the constructor's sort; an unknown ObjectID gives an empty span.
  // The span points into pieces_.
  const auto [first, last] = std::equal_range(pieces_.begin(), pieces_.end(), key, ByObjectID());
  return {first, last};
}

std::optional<EdgePiece> TraversedEdgePieces::Find(int32_t object_id) const {
  const auto pieces = PiecesOf(object_id);
  if (pieces.empty()) return std::nullopt;
  return PieceOf(pieces.front());
}

EdgePiece TraversedEdgePieces::Get(int32_t object_id, size_t index) const {
  const auto pieces = PiecesOf(object_id);
  // The index counts from 0, so with two pieces 0 and 1 pass and 2 throws; an unknown ObjectID
  // throws for every index.
  if (index >= pieces.size()) throw HrException(E_INVALIDARG);
  return PieceOf(pieces[index]);
}

}  // namespace kovu::allocation
