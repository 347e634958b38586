/*
 * Reads the traversed edge rows into pieces that have costs and coordinates at their ends.
 * CacheTraversalEdges filters the rows and takes the ends from the junction table; a NaN x marks
 * an end still unknown. PopulateEdgeEndpoints then works on runs, the neighbouring pieces of one
 * edge and facility, and tries interpolation before it asks for the source shape. Only after that
 * are overlapping pieces reduced to the cheapest, where the settings call for it, and the result
 * is sorted by facility.
 */
#include "travexor/solvers/service_area/allocation/edge_cache.h"

#include <algorithm>
#include <cmath>

#include "platform/com/error.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/geometry.h"
#include "travexor/solvers/service_area/allocation/orderings.h"

namespace kovu::allocation {

namespace {

constexpr double kDistinctPosition = 1e-5;

bool SameRun(const TraversalEdgeRecord& a, const TraversalEdgeRecord& b) {
  return a.facility_id == b.facility_id && a.source_id == b.source_id && a.source_oid == b.source_oid;
}

void SetFrom(TraversalEdgeRecord& piece, const Vertex& at) {
  piece.from_x = at.x;
  piece.from_y = at.y;
}

void SetTo(TraversalEdgeRecord& piece, const Vertex& at) {
  piece.to_x = at.x;
  piece.to_y = at.y;
}

struct KnownPoint {
  double x;
  double y;
  double position;
};

}  // namespace

bool HasBreakInsidePieces(std::span<const TraversalEdgeRecord* const> pieces, std::span<const double> breaks) {
  for (const TraversalEdgeRecord* piece : pieces) {
    for (double b : breaks) {
      // For a piece from 4 to 6, a break at 6 counts and one at 4 does not, so a break where two
      // pieces join counts once.
      if (piece->from_cost < b && b <= piece->to_cost) return true;
    }
  }
  return false;
}

bool InterpolateMissingEndpoints(std::span<TraversalEdgeRecord* const> pieces) {
  if (pieces.size() < 2) return false;
  // Collected before anything is filled in, so that interpolated ends never serve as anchors for
  // others.
  std::vector<KnownPoint> known;
  for (const TraversalEdgeRecord* piece : pieces) {
    if (!std::isnan(piece->from_x)) known.push_back({piece->from_x, piece->from_y, piece->from_position});
    if (!std::isnan(piece->to_x)) known.push_back({piece->to_x, piece->to_y, piece->to_position});
  }
  for (TraversalEdgeRecord* piece : pieces) {
    const bool from_known = !std::isnan(piece->from_x);
    const bool to_known = !std::isnan(piece->to_x);
    if (from_known && to_known) continue;
    // Ends filled in earlier in the loop remain when this gives up; the caller asks the shape only
    // for what is still missing.
    if (!from_known && !to_known) return false;
    const double p = from_known ? piece->to_position : piece->from_position;
    const KnownPoint* lower = nullptr;
    const KnownPoint* upper = nullptr;
    for (const KnownPoint& point : known) {
      // Skipping ends at practically the same position keeps the two anchors apart, so the
      // division below cannot be by zero.
      if (std::fabs(point.position - p) <= kDistinctPosition) continue;
      if (point.position < p && (!lower || point.position > lower->position)) lower = &point;
      if (point.position > p && (!upper || point.position < upper->position)) upper = &point;
    }
    if (!lower || !upper) return false;
    // With anchors at positions 0.2 and 0.8 and x of 0 and 60, an end at 0.5 gets t = 0.5 and x =
    // 30.
    const double t = (p - lower->position) / std::fabs(upper->position - lower->position);
    const Vertex at{lower->x + t * (upper->x - lower->x), lower->y + t * (upper->y - lower->y)};
    from_known ? SetTo(*piece, at) : SetFrom(*piece, at);
  }
  return true;
}

void PopulateEdgeEndpoints(std::vector<TraversalEdgeRecord>& pieces, std::span<const double> breaks,
                           const SourceShapes& shapes) {
  // Brings the pieces of a run next to each other, which the scans for its two ends rely on. The
  // pointers taken below stay valid because the vector is not resized afterwards.
  std::stable_sort(pieces.begin(), pieces.end(), ByFacilitySourceEdge());
  std::vector<TraversalEdgeRecord*> requests;
  for (size_t i = 0; i < pieces.size();) {
    if (pieces[i].HasBothPoints()) {
      ++i;
      continue;
    }
    // Goes back as well as forward: complete pieces already passed over belong to the run and
    // supply its anchors.
    size_t first = i;
    while (first > 0 && SameRun(pieces[first - 1], pieces[i])) --first;
    size_t end = i + 1;
    while (end < pieces.size() && SameRun(pieces[end], pieces[i])) ++end;
    std::vector<TraversalEdgeRecord*> run;
    for (size_t k = first; k < end; ++k) run.push_back(&pieces[k]);
    if (HasBreakInsidePieces(run, breaks) || !InterpolateMissingEndpoints(run)) {
      for (TraversalEdgeRecord* piece : run) {
        if (!piece->HasBothPoints()) requests.push_back(piece);
      }
    }
    i = end;
  }
  if (!shapes) return;
  for (TraversalEdgeRecord* piece : requests) {
    const Ref<Geometry> shape = shapes(piece->source_id, piece->source_oid);
    if (!shape || !shape->IsPolyline() || shape->IsEmpty()) continue;
    // One end per piece: the from end when it is unknown, else the to end.
    const bool from = std::isnan(piece->from_x);
    const Ref<Geometry> point = shape->PointAt(from ? piece->from_position : piece->to_position);
    if (!point || point->IsEmpty()) continue;
    from ? SetFrom(*piece, point->Position()) : SetTo(*piece, point->Position());
  }
}

TraversalEdgeCache CacheTraversalEdges(std::span<const TraversedEdgeRow> rows, const JunctionCoordinateTable& junctions,
                                       const EdgeCacheSettings& settings) {
  TraversalEdgeCache cache;
  std::vector<TraversalEdgeRecord> read;
  size_t excluded = 0;
  for (const TraversedEdgeRow& row : rows) {
    if (IsCancelled(settings.track_cancel)) throw HrException(E_ABORT);
    if (std::find(settings.excluded_sources.begin(), settings.excluded_sources.end(), row.source_id) !=
        settings.excluded_sources.end()) {
      // Counted before any other check, so that all_excluded holds only if every row was of an
      // excluded source. These rows do not raise the largest cost either.
      ++excluded;
      continue;
    }
    if (!row.readable) continue;
    if (row.from_position < 0 || row.from_position > 1 || row.to_position < 0 || row.to_position > 1) continue;
    TraversalEdgeRecord piece;
    piece.source_id = row.source_id;
    piece.source_oid = row.source_oid;
    piece.object_id = row.object_id;
    piece.facility_id = settings.by_facility ? row.facility_id : kAllFacilities;
    piece.from_position = row.from_position;
    piece.to_position = row.to_position;
    piece.to_cost = row.cumulative_cost;
    // The row gives the cost at the far end: 12 in total with 3 for the piece makes 9 at its
    // start.
    piece.from_cost = row.cumulative_cost - row.attribute_cost;
    cache.largest_cost = std::max({cache.largest_cost, piece.from_cost, piece.to_cost});
    if (const auto from = junctions.find(row.from_junction); from != junctions.end()) SetFrom(piece, from->second);
    if (const auto to = junctions.find(row.to_junction); to != junctions.end()) SetTo(piece, to->second);
    if (piece.source_id != -1) read.push_back(piece);
  }
  // Has to precede the reduction below, so that pieces about to lose their stretch can still serve
  // as anchors.
  PopulateEdgeEndpoints(read, settings.breaks, settings.shapes);
  // Without facilities all pieces share kAllFacilities and could cover the same stretch twice, so
  // they are reduced even when exclusive is off.
  if (settings.by_facility && !settings.exclusive) {
    cache.pieces = std::move(read);
  } else {
    cache.pieces = ResolveMinimumImpedancePieces(read, settings.direction);
  }
  std::stable_sort(cache.pieces.begin(), cache.pieces.end(), ByFacilityID());
  cache.no_edges = rows.empty();
  cache.all_excluded = !rows.empty() && excluded == rows.size();
  return cache;
}

}  // namespace kovu::allocation
