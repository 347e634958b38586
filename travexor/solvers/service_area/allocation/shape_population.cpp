/*
 * Enters one facility's reached pieces into the triangulated surface along the shapes of their
 * features, and raises what it did not reach above the cutoff. AddPieceShapes drives the work: the
 * feature callback hands over one shape at a time, its pieces are looked up in the sorted
 * partition, and the stretches they leave over come from ComputeUnreachedIntervals. For exclusive
 * polygons the table of BuildSharedSourceEdgeTable must exist beforehand; it can tell one facility
 * from several only when built from the pieces of all of them.
 */
#include "travexor/solvers/service_area/allocation/shape_population.h"

#include <algorithm>
#include <cmath>

#include "platform/com/error.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/tin.h"
#include "travexor/solvers/service_area/allocation/orderings.h"

namespace kovu::allocation {

namespace {

constexpr double kPositionTolerance = 1e-6;
constexpr double kOtherFacilityRaise = 1.1;
constexpr double kUnreachedRaise = 1.2;
// Each shortest length is one more than twice its inset: 11 - 2 * 5 and 7 - 2 * 3 both leave at
// least one metre step of raised line.
constexpr double kUnreachedFeatureMetres = 11;
constexpr double kUnreachedFeatureInset = 5;
constexpr double kUnreachedStretchMetres = 7;
constexpr double kUnreachedStretchInset = 3;
constexpr double kShortestPieceSteps = 3;

// A cutoff of 0 would stay 0 under any factor and lie level with the data, hence the fixed 1.0. A
// cutoff of 10 gives 11 or 12.
double RaisedHeight(double cutoff, double raise) { return cutoff == 0 ? 1.0 : cutoff * raise; }

void AddRaised(Tin& surface, const Geometry& shape, double from, double to, double height) {
  // Written as a negation so that a NaN bound ends here too.
  if (!(to > from)) return;
  const Ref<Geometry> part = shape.SubCurveByLength(from, to);
  if (!part || part->IsEmpty()) return;
  std::vector<Vertex> path;
  for (const Vertex& vertex : part->Vertices()) path.push_back({vertex.x, vertex.y, height});
  surface.AddLine(path);
}

// A binary search, so `sorted` must be in BySourceEdge order. The result is a view into that span,
// empty when the feature has no pieces.
std::span<const TraversalEdgeRecord> PiecesOfFeature(std::span<const TraversalEdgeRecord> sorted, int32_t source_id,
                                                     int32_t source_oid) {
  TraversalEdgeRecord key;
  key.source_id = source_id;
  key.source_oid = source_oid;
  const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), key, BySourceEdge());
  return {first, last};
}

// With a step of 2, a piece 100 long is entered from 2 to 98. One that ends at the cutoff keeps
// its whole length, and in exclusive mode only the start is cut, giving 2 to 100. The heights run
// all the way from from_cost to to_cost over whatever part is left.
void AddReachedPiece(Tin& surface, const Geometry& shape, const TraversalEdgeRecord& piece,
                     const ShapePopulationSettings& settings) {
  const double step = settings.pieces.surface_step;
  const double cutoff = settings.pieces.cutoff;
  const Ref<Geometry> sub = shape.SubCurve(piece.from_position, piece.to_position);
  if (!sub || sub->IsEmpty()) return;
  const double length = sub->Length();
  const bool ends_at_cutoff = piece.to_cost == cutoff;
  // Three steps less one at each end leave at least one step of line. A piece that ends at the
  // cutoff passes however short it is, because it marks how far the facility reaches.
  if (length < kShortestPieceSteps * step && !ends_at_cutoff) return;
  Ref<Geometry> part;
  if (settings.exclusive) {
    part = sub->SubCurveByLength(step, length);
  } else if (ends_at_cutoff) {
    part = sub;
  } else {
    part = sub->SubCurveByLength(step, length - step);
  }
  if (!part || part->IsEmpty()) return;
  const double part_length = part->Length();
  // Reverse works in place, hence the copy. Afterwards the far end comes first, so the loop below
  // can start with from_cost in both directions.
  if (settings.pieces.direction == TravelDirection::kToFacility) part = part->Copy(), part->Reverse();
  const auto vertices = part->Vertices();
  std::vector<Vertex> path;
  double along = 0;
  for (size_t k = 0; k < vertices.size(); ++k) {
    if (k > 0) along += std::hypot(vertices[k].x - vertices[k - 1].x, vertices[k].y - vertices[k - 1].y);
    // Linear by distance: costs of 4 and 10 give 5.5 a quarter of the way along.
    double height =
        piece.from_cost + (part_length > 0 ? along / part_length : 0) * std::fabs(piece.from_cost - piece.to_cost);
    // The ends take the exact costs, so rounding in `along` cannot move an end off the cutoff. A
    // single vertex gets to_cost, as that test runs last.
    if (k == 0) height = piece.from_cost;
    if (k + 1 == vertices.size()) height = piece.to_cost;
    path.push_back({vertices[k].x, vertices[k].y, height});
  }
  surface.AddLine(path);
}

}  // namespace

SharedSourceEdges BuildSharedSourceEdgeTable(std::span<const TraversalEdgeRecord> pieces) {
  SharedSourceEdges shared;
  std::map<std::pair<int32_t, int32_t>, int32_t> first_facility;
  for (const TraversalEdgeRecord& piece : pieces) {
    const std::pair key{piece.source_id, piece.source_oid};
    const auto [at, added] = first_facility.try_emplace(key, piece.facility_id);
    int& value = shared[key];
    if (added) value = 1;
    // Only the first facility is remembered: pieces of facilities 7, 7 and 9 give 1, 1 and 2, and
    // a later 7 leaves the 2 in place.
    if (!added && at->second != piece.facility_id) value = 2;
  }
  return shared;
}

std::vector<std::pair<double, double>> ComputeUnreachedIntervals(std::span<const TraversalEdgeRecord> pieces) {
  std::vector<std::pair<double, double>> intervals{{0.0, 1.0}};
  for (const TraversalEdgeRecord& piece : pieces) {
    const double lo = std::min(piece.from_position, piece.to_position);
    const double hi = std::max(piece.from_position, piece.to_position);
    for (size_t i = 0; i < intervals.size();) {
      // This has to be a copy: a and b are still needed after the erase, and emplace_back may move
      // the elements.
      const auto [a, b] = intervals[i];
      // After an erase the next interval sits at index i, so only the last branch advances. The
      // same piece also meets its own remainders, but it merely touches them, so they are passed
      // over or dropped as slivers.
      auto remove = [&] { intervals.erase(intervals.begin() + static_cast<ptrdiff_t>(i)); };
      if (std::fabs(a - b) < kPositionTolerance ||
          (std::fabs(lo - a) < kPositionTolerance && std::fabs(hi - b) < kPositionTolerance)) {
        remove();
      } else if (a < lo && lo < b && hi < b) {
        remove();
        intervals.emplace_back(a, lo);
        intervals.emplace_back(hi, b);
      } else if (a < lo && lo < b) {
        remove();
        intervals.emplace_back(a, lo);
      } else if (lo <= a && a < hi && hi < b) {
        remove();
        intervals.emplace_back(hi, b);
      } else if (lo <= a && b <= hi) {
        remove();
      } else {
        ++i;
      }
    }
  }
  return intervals;
}

void AddPieceShapes(Tin& surface, std::span<const TraversalEdgeRecord> partition, const EdgeFeatures& features,
                    const Envelope& extent, const ShapePopulationSettings& settings) {
  if (!features) return;
  const double cutoff = settings.pieces.cutoff;
  const double metre = settings.metre_step;
  features(extent, [&](int32_t source_id, int32_t source_oid, const Geometry& original) {
    if (IsCancelled(settings.pieces.track_cancel)) throw HrException(E_ABORT);
    if (original.IsEmpty()) return;
    // Generalize changes the shape in place, so it may not run on the visitor's original.
    Ref<Geometry> shape = original.Copy();
    if (settings.curve_generalization != 0) shape->Generalize(settings.curve_generalization);
    if (shape->IsEmpty()) return;
    int visits = 1;
    bool in_table = true;
    if (settings.exclusive && settings.shared) {
      const auto found = settings.shared->find({source_id, source_oid});
      in_table = found != settings.shared->end();
      if (in_table) visits = found->second;
    }
    const auto matched = PiecesOfFeature(partition, source_id, source_oid);
    if (matched.empty()) {
      // A street the facility did not reach: a wall, lower where another facility reached it.
      const double height =
          RaisedHeight(cutoff, settings.exclusive && in_table ? kOtherFacilityRaise : kUnreachedRaise);
      const double length = shape->Length();
      // With a metre step of 2, a feature shorter than 22 units is left out; a longer one is
      // raised from 10 to length - 10, which keeps the wall off both ends.
      if (length < kUnreachedFeatureMetres * metre) return;
      AddRaised(surface, *shape, kUnreachedFeatureInset * metre, length - kUnreachedFeatureInset * metre, height);
      return;
    }
    for (const TraversalEdgeRecord& piece : matched) AddReachedPiece(surface, *shape, piece, settings);
    for (const auto& [a, b] : ComputeUnreachedIntervals(matched)) {
      const Ref<Geometry> sub = shape->SubCurve(a, b);
      const double length = sub && !sub->IsEmpty() ? sub->Length() : 0;
      if (length < kUnreachedStretchMetres * metre) continue;
      // The higher raise is for exclusive mode with a feature that one facility alone reached.
      // Features shared by several facilities get 1.1, as do all stretches outside exclusive mode.
      const double height =
          RaisedHeight(cutoff, settings.exclusive && visits <= 1 ? kUnreachedRaise : kOtherFacilityRaise);
      AddRaised(surface, *sub, kUnreachedStretchInset * metre, length - kUnreachedStretchInset * metre, height);
    }
  });
}

}  // namespace kovu::allocation
