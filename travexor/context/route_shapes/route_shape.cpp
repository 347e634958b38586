/*
 * Collects the vertices of successive edges in leg_, sets or clears their measures, and at the end
 * of a leg moves them into the line as a part. Vertices that repeat their predecessor within the
 * precision of the spatial reference are dropped on the way.
 */
#include "travexor/context/route_shapes/route_shape.h"

#include <cmath>

namespace kovu {
namespace {

constexpr double kFallbackMTolerance = 0x1p-41;

}  // namespace

RouteShape::RouteShape(Ref<SpatialReference> reference, bool has_z, bool with_measures)
    : line_(Make<Geometry>(GeometryType::kPolyline, reference)),
      with_measures_(with_measures),
      precision_(reference->GetPrecision()) {
  line_->Reset(GeometryType::kPolyline, has_z, true);
  // A NaN tolerance would make each measure comparison false, and vertices that differ only in
  // measure would be dropped. The fallback is about 4.5e-13.
  if (std::isnan(precision_.m_tolerance)) precision_.m_tolerance = kFallbackMTolerance;
}

void RouteShape::AddEdge(const Geometry& edge, double from, double to) {
  if (edge.IsEmpty()) return;
  leg_.insert(leg_.end(), edge.Vertices().begin(), edge.Vertices().end());
  // Taken after the insertion, which may move the vector's storage.
  const std::span<Vertex> added = std::span(leg_).last(edge.VertexCount());
  if (with_measures_) {
    SetMeasures(added, from, to);
  } else {
    for (Vertex& vertex : added) vertex.m = kNoOrdinate;
  }
}

void RouteShape::EndLeg() {
  kept_.clear();
  for (size_t i = 0; i < leg_.size(); ++i) {
    // The first and last vertices stay whatever they equal, so a leg of two equal points keeps
    // both. The comparison is with the preceding vertex of the leg, not with the last one kept.
    if (i == 0 || i + 1 == leg_.size() || Differ(leg_[i - 1], leg_[i])) kept_.push_back(leg_[i]);
  }
  line_->AddPart(kept_);
  leg_.clear();
}

bool RouteShape::Differ(const Vertex& a, const Vertex& b) const {
  if (std::abs(a.x - b.x) > precision_.xy_tolerance || std::abs(a.y - b.y) > precision_.xy_tolerance) return true;
  if (std::abs(a.m - b.m) > precision_.m_tolerance) return true;
  // A missing Z against a present one needs its own test, since a difference with NaN never
  // exceeds the tolerance. Two missing ones count as equal.
  return line_->HasZ() && (std::isnan(a.z) != std::isnan(b.z) || std::abs(a.z - b.z) > precision_.z_tolerance);
}

}  // namespace kovu
