/*
 * Looks up the shapes of edges, junctions, stops and routes in the tables of a solve result. The
 * constructor checks the result, has missing shapes built and only then opens the cursors that the
 * look-ups use. The latest edge shape is kept, so that several requests in a row for one edge read
 * its row once.
 */
#include "travexor/directions/output/shapes/shape_source.h"

#include "travexor/interfaces/context.h"
#include "travexor/interfaces/result.h"

namespace kovu::DirectionsX {
namespace {

// A result that is no traversal result, or that has its shapes already, is left as it is.
void EnsureTraversalShapes(IRZContext& context, TrackCancel* cancel) {
  const auto result = As<IRZTraversalResult>(Get(context, &IRZContext::get_Result));
  if (!result || Get(result, &IRZTraversalResult::get_ShapesPopulated)) return;
  Check(Require<IRZTraversalResultEdit>(result)->PopulateElementShapes({}, cancel));
}

Ref<Geometry> ShapeOf(const Ref<Row>& row) { return row ? row->ShapeCopy() : nullptr; }

}  // namespace

ShapeSource::ShapeSource(const DirectionsRunOutputs& outputs) : data_(outputs.data) {
  const SolveResult& result = data_.result();
  if (!outputs.context.class_context || !result.junctions || !result.edges || !result.edges->IsFeatureClass()) {
    throw HrException(E_UNEXPECTED, L"Directions need the shapes of a traversal result.");
  }
  EnsureTraversalShapes(*outputs.context.class_context, outputs.cancel);
  edge_definition_ = *result.edges->GetGeometryDef();
  junction_rows_.emplace(*result.junctions, result.junctions->ShapeFieldName());
  edge_rows_.emplace(*result.edges, result.edges->ShapeFieldName());
}

// Heights count only in a projected reference, since degrees and heights do not add up to a
// length. An edge that rises 3 over a flat 4 is then 5 long.
Metric ShapeSource::FractionMetric() const {
  return HasZ() && !GetSpatialReference()->IsGeographic() ? Metric::k3D : Metric::k2D;
}

Ref<const Geometry> ShapeSource::EdgeShape(const edge_element& edge) {
  // A missing row is remembered too, as a null shape. The id is set last, so a read that throws
  // leaves the former pair matched.
  if (edge.row_id != cached_edge_id_) {
    const Ref<Row> row = edge_rows_->Find(edge.row_id);
    cached_edge_shape_ = row ? row->Shape() : nullptr;
    cached_edge_id_ = edge.row_id;
  }
  return cached_edge_shape_;
}

Ref<Geometry> ShapeSource::PointAlongEdge(const edge_element& edge, double fraction) {
  const Ref<const Geometry> line = EdgeShape(edge);
  return line && !line->IsEmpty() ? line->PointAt(fraction, FractionMetric()) : nullptr;
}

Ref<Geometry> ShapeSource::JunctionShape(const junction_element& junction) {
  // Without a junction row, `sid` tells whether the location is among the origins or the
  // destinations, and `soid` is its row there.
  if (junction.row_id != kNoId) return ShapeOf(junction_rows_->Find(junction.row_id));
  const SolveResult& result = data_.result();
  return ShapeOf(
      (junction.sid == data_.schema.origins.id ? result.origins : result.destinations)->FindRow(junction.soid));
}

Ref<Geometry> ShapeSource::RouteShape(int64_t route_id) const {
  return ShapeOf(data_.result().routes->FindRow(route_id));
}

}  // namespace kovu::DirectionsX
