/*
 * Builds the surface of one facility from straight lines between the end points of pieces, with
 * the accumulated cost as height. The facility's own pieces and the raised pieces of others are
 * the data; the two frame functions measure what the surface already holds, so they have to run
 * after it. AddSurfaceExtentFrame serves where AddSurfaceFrame finds no outline and returns false.
 */
#include "travexor/solvers/service_area/allocation/surface_population.h"

#include <algorithm>
#include <cmath>

#include "platform/com/error.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/tin.h"
#include "platform/geometry/topology.h"

namespace kovu::allocation {

namespace {

// Twice the pull-in, so the two pulled-in ends can meet in the middle but not pass each other.
constexpr double kShortestPieceSteps = 8;
constexpr double kPullInSteps = 4;
constexpr double kShortestOtherPieceSteps = 5;
constexpr double kOtherPullInSteps = 3;
constexpr double kOtherFacilityRaise = 1.1;
constexpr double kBeyondReachRaise = 1.2;
constexpr double kExtentFrameRaise = 2;
constexpr double kBreakEndRatio = 1.01;
/// A frame at height 0 would lie on the data of a cutoff of 0.
constexpr double kLowestFrameHeight = 0.0001;
constexpr double kFrameBufferShare = 0.01;
constexpr double kFrameTrimDistances = 3;
constexpr size_t kFewPieces = 100;
constexpr double kManyPiecesExtentRatio = 1.02;

bool HasKnownEnds(const TraversalEdgeRecord& piece) {
  return !std::isnan(piece.from_x) && !std::isnan(piece.from_y) && !std::isnan(piece.to_x) && !std::isnan(piece.to_y);
}

/// The point `along` of the way from `from` to `to`.
Vertex Between(const Vertex& from, const Vertex& to, double along, double height) {
  // `along` may exceed 1 to go past `to`: from x = 0 to x = 200, 1.01 gives 202. The heights of
  // both ends are ignored.
  return {from.x + along * (to.x - from.x), from.y + along * (to.y - from.y), height};
}

double FrameHeight(double height) { return height == 0 ? kLowestFrameHeight : height; }

Envelope DataExtent(const Tin& surface) {
  Envelope extent;
  // Starts behind the triangulation's own outer nodes, which would otherwise widen the extent
  // beyond the data.
  for (Tin::NodeId node = Tin::kOuterNodeCount; node < surface.NodeCount(); ++node) extent.Add(surface.Node(node));
  return extent;
}

}  // namespace

void AddPieceLines(Tin& surface, std::span<const TraversalEdgeRecord> pieces, const PopulationSettings& settings) {
  const double pull_in = kPullInSteps * settings.surface_step;
  for (const TraversalEdgeRecord& piece : pieces) {
    if (IsCancelled(settings.track_cancel)) throw HrException(E_ABORT);
    if (piece.source_id == -1) continue;
    // An exact comparison is enough because the cutoff is itself the largest of these costs, not a
    // separately computed limit.
    const bool ends_at_cutoff = piece.to_cost == settings.cutoff;
    const double length = piece.ChordLength();
    if (length < kShortestPieceSteps * settings.surface_step && !ends_at_cutoff) continue;
    // A NaN coordinate makes the length NaN, and a comparison with NaN is false, so the length
    // test above lets such a piece through to here.
    if (!HasKnownEnds(piece)) continue;
    const Vertex from{piece.from_x, piece.from_y};
    const Vertex to{piece.to_x, piece.to_y};
    Vertex start = from, end = to;
    if (!ends_at_cutoff) {
      // With a step of 1, a piece 20 long runs from 4/20 to 16/20 of the way. A piece that ends at
      // the cutoff skips this and keeps its full extent at both ends.
      start = Between(from, to, pull_in / length, 0);
      end = Between(from, to, (length - pull_in) / length, 0);
    }
    // Toward the facility the cost at the piece's from position is reached at its far end.
    const bool away = settings.direction == TravelDirection::kFromFacility;
    const Vertex first{(away ? start : end).x, (away ? start : end).y, piece.from_cost};
    const Vertex second{(away ? end : start).x, (away ? end : start).y, piece.to_cost};
    const Vertex line[] = {first, second};
    surface.AddLine(line);
    if (!settings.untrimmed) continue;
    if (piece.from_cost == settings.cutoff || piece.to_cost == settings.cutoff) {
      surface.AddPoint(Between(first, second, kBreakEndRatio, kBeyondReachRaise * settings.cutoff));
    }
  }
}

void AddOtherFacilitiesPieces(Tin& surface, std::span<const TraversalEdgeRecord> all_pieces, int32_t facility_id,
                              const Envelope& extent, const PopulationSettings& settings) {
  const double pull_in = kOtherPullInSteps * settings.surface_step;
  const double height = kOtherFacilityRaise * settings.cutoff;
  for (const TraversalEdgeRecord& piece : all_pieces) {
    if (piece.source_id == -1 || piece.facility_id == facility_id || !HasKnownEnds(piece)) continue;
    const double length = piece.ChordLength();
    if (length < kShortestOtherPieceSteps * settings.surface_step) continue;
    const Vertex from{piece.from_x, piece.from_y};
    const Vertex to{piece.to_x, piece.to_y};
    // Both ends must lie inside; a piece that crosses the border of the extent is left out whole,
    // not clipped.
    if (!extent.Contains(from) || !extent.Contains(to)) continue;
    // Both ends have the same height, so the travel direction plays no part here. With a step of
    // 1, a piece 10 long is raised from 0.3 to 0.7 of its way.
    const Vertex line[] = {Between(from, to, pull_in / length, height),
                           Between(from, to, (length - pull_in) / length, height)};
    surface.AddLine(line);
  }
}

bool AddSurfaceFrame(Tin& surface, double cutoff, double trim_map_units) {
  const Ref<Geometry> outline = surface.Outline();
  if (!outline || outline->IsEmpty()) return false;
  const Envelope bounds = outline->Bounds();
  // For bounds of 200 by 100 and a trim distance of 5 this is 150 * 0.01 + 3 * 5 = 16.5. Without
  // trimming, the share of the size alone keeps the frame off the data.
  const double distance =
      (bounds.Width() + bounds.Height()) * 0.5 * kFrameBufferShare + kFrameTrimDistances * trim_map_units;
  const Ref<Geometry> frame = Buffer(*outline, distance);
  // Nothing has been added on either false return, so the fallback still measures the data alone.
  if (!frame || frame->IsEmpty()) return false;
  // A cutoff of 10 gives 12; a cutoff of 0 gives the lowest frame height instead of 0.
  const double height = FrameHeight(kBeyondReachRaise * cutoff);
  std::vector<Vertex> nodes;
  for (const Vertex& vertex : frame->Vertices()) nodes.push_back({vertex.x, vertex.y, height});
  surface.AddPoints(nodes);
  return true;
}

void AddSurfaceExtentFrame(Tin& surface, double cutoff, size_t piece_count) {
  Envelope extent = DataExtent(surface);
  // Without any data nodes there is nothing to frame, and the surface stays as it is.
  if (extent.IsEmpty()) return;
  extent = piece_count < kFewPieces ? extent.Expanded(extent.Width(), extent.Height())
                                    : extent.Scaled(kManyPiecesExtentRatio);
  // Data on one straight line has no outline, and a flat extent would leave the frame on that line too.
  if (extent.Width() == 0 || extent.Height() == 0) extent = extent.Expanded(std::max(extent.Width(), extent.Height()));
  const double height = FrameHeight(kExtentFrameRaise * cutoff);
  const double xmid = (extent.xmin + extent.xmax) / 2;
  const double ymid = (extent.ymin + extent.ymax) / 2;
  // Clockwise from the lower left, corners and side midpoints in turn, all at one height: 20 for a
  // cutoff of 10.
  for (const auto& [x, y] : {std::pair{extent.xmin, extent.ymin},
                             {extent.xmin, ymid},
                             {extent.xmin, extent.ymax},
                             {xmid, extent.ymax},
                             {extent.xmax, extent.ymax},
                             {extent.xmax, ymid},
                             {extent.xmax, extent.ymin},
                             {xmid, extent.ymin}}) {
    surface.AddPoint({x, y, height});
  }
}

}  // namespace kovu::allocation
