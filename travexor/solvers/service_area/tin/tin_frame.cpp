/*
 * Surrounds a loaded surface with points higher than its largest cost, then adds points along long
 * edges to shape the open ground between the streets. The frame has to go in first: the point it
 * returns is where the refinement finds its starting triangle. From there the refinement walks
 * inward from triangle to triangle, collects points and adds them in one batch.
 */
#include <cmath>
#include <deque>

#include "platform/geometry/tin.h"
#include "platform/geometry/topology.h"
#include "travexor/solvers/service_area/tin/debug_tin.h"
#include "travexor/solvers/service_area/tin/tin_polygon_builder.h"

namespace kovu::sa {
namespace {

// Fewer refinement points than this are not worth a batch.
constexpr size_t kLeastRefinementPoints = 33;

}  // namespace

void TinPolygonBuilder::SaveForInspection(const Tin& tin, const FacilityEdgeSummary& summary) const {
  const auto name = settings_.facility_names.find(summary.facility);
  SaveDebugTin(tin, name != settings_.facility_names.end() ? name->second : L"Merged_SA_Layer");
}

Vertex TinPolygonBuilder::AddTinFrame(Tin& tin, const FacilityEdgeSummary& summary) const {
  Vertex first = AddFrame(tin, summary);
  // A merged surface is not saved at this stage; RefineTin saves in every mode once it gets past
  // its early returns, replacing any copy saved here under the same name.
  if (settings_.mode != TinPolygonMode::kMerged) SaveForInspection(tin, summary);
  return first;
}

Vertex TinPolygonBuilder::AddFrame(Tin& tin, const FacilityEdgeSummary& summary) const {
  // A largest cost of 100 puts the frame at 120, so a contour at any break up to that cost can
  // close inside it. For a cost of 0, the height still lies above the small contour value that
  // BuildFacilityBreakPolygons uses then.
  const double height = summary.largest_cost == 0 ? 0.0001 : 1.2 * summary.largest_cost;
  const double margin = 4 * summary.mean_piece_length;
  // The frame follows the buffered outline where it can. Non-overlapping mode, a zero mean piece
  // length, an empty outline or an empty buffer all lead to the box below.
  if (settings_.mode != TinPolygonMode::kNonOverlapping && summary.mean_piece_length > 0) {
    const Ref<Geometry> outline = tin.Outline();
    if (!outline->IsEmpty()) {
      const Ref<Geometry> frame = Buffer(*outline, margin);
      if (!frame->IsEmpty()) {
        std::vector<Vertex> points;
        for (const Vertex& vertex : frame->Vertices()) points.push_back({vertex.x, vertex.y, height});
        for (const Vertex& point : points) tin.AddPoint(point);
        return points.front();
      }
    }
  }
  Envelope extent;
  for (Tin::NodeId node = Tin::kOuterNodeCount; node < tin.NodeCount(); ++node) extent.Add(tin.Node(node));
  if (extent.IsEmpty()) extent = {summary.min_x, summary.min_y, summary.max_x, summary.max_y};
  extent = extent.Expanded(margin);
  const double middle_x = (extent.xmin + extent.xmax) / 2, middle_y = (extent.ymin + extent.ymax) / 2;
  // The four corners and the middles of the four sides, in order round the box; the first is the
  // point returned.
  const Vertex frame[] = {{extent.xmin, extent.ymin}, {extent.xmin, middle_y},    {extent.xmin, extent.ymax},
                          {middle_x, extent.ymax},    {extent.xmax, extent.ymax}, {extent.xmax, middle_y},
                          {extent.xmax, extent.ymin}, {middle_x, extent.ymin}};
  for (const Vertex& point : frame) tin.AddPoint({point.x, point.y, height});
  return {frame[0].x, frame[0].y, height};
}

void TinPolygonBuilder::RefineTin(Tin& tin, const FacilityEdgeSummary& summary, const Vertex& frame_point,
                                  double factor, double last_break) const {
  // Written as a negation so that a NaN factor returns too.
  if (!(factor > 0)) return;
  const Tin::TriangleId start = tin.TriangleAt(frame_point);
  if (start == Tin::kNone) return;
  const double m = summary.mean_piece_length;
  const double slope = summary.sum_piece_length > 0 ? summary.sum_cost_span / summary.sum_piece_length : 0;
  const bool overlapping = settings_.mode == TinPolygonMode::kOverlapping;
  // One flag per directed edge, numbered three to a triangle. The flags and the queued IDs hold
  // only while the triangulation stays unchanged, which is why new points are collected and added
  // after the walk.
  std::vector<bool> visited(3 * static_cast<size_t>(tin.TriangleCount()), false);
  std::vector<Vertex> points;
  // Breadth first from the frame inward, across the plain edges that are long or high.
  std::deque<Tin::TriangleId> queue{start};
  const int64_t most_pops = 2 * static_cast<int64_t>(tin.TriangleCount());
  for (int64_t pops = 0; !queue.empty() && pops < most_pops; ++pops) {
    const Tin::TriangleId triangle = queue.front();
    queue.pop_front();
    for (int i = 0; i < 3; ++i) {
      const Tin::EdgeId edge = 3 * triangle + i;
      if (visited[edge]) continue;
      visited[edge] = true;
      // The walk does not cross a constrained edge; it reaches the far side only by going round.
      if (tin.IsConstrained(edge)) continue;
      const Vertex& a = tin.Node(tin.Origin(edge));
      const Vertex& b = tin.Node(tin.Destination(edge));
      const double length = tin.Length(edge);
      const bool long_edge = length >= factor * m;
      const bool high = a.z >= last_break || b.z >= last_break;
      const bool beyond = a.z >= last_break * settings_.cost_factor || b.z >= last_break * settings_.cost_factor;
      // Outside overlapping mode, a long or a high edge is enough. In overlapping mode, a short
      // edge must also reach the last break times the cost factor: with a break of 10 and a factor
      // of 1.5, an end at 12 does not let the walk through, but one at 15 does.
      if (!((long_edge || high) && (!overlapping || long_edge || beyond))) continue;
      if (const Tin::EdgeId twin = tin.Twin(edge); twin != Tin::kNone && !visited[twin]) {
        visited[twin] = true;
        if (tin.IsDataTriangle(Tin::TriangleOf(twin))) queue.push_back(Tin::TriangleOf(twin));
      }
      if (!std::isnan(a.z) && !std::isnan(b.z) && length >= 20 * m && m > 0) {
        const double d = std::hypot(b.x - a.x, b.y - a.y);
        // With a mean of 5 and an edge 100 long, t is 0.05: points go in 5 from either end and at
        // the middle. The middle one is raised by the cost of half the edge at the mean cost per
        // unit, so at 0.1 per unit it lies 5 above the average of the ends.
        const double t = m / d;
        points.push_back(Interpolate(a, b, t));
        points.push_back(Interpolate(a, b, 1 - t));
        points.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2 + slope * d * 0.5});
      }
    }
  }
  for (Vertex& point : points) point.m = kNoOrdinate;
  // Each long edge gives three points, so a batch needs at least eleven such edges.
  if (points.size() >= kLeastRefinementPoints) tin.AddPoints(points);
  SaveForInspection(tin, summary);
}

}  // namespace kovu::sa
