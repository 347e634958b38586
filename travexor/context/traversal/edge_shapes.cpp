#include "travexor/context/traversal/edge_shapes.h"

#include "travexor/context/traversal/traversal_result.h"
#include "travexor/interfaces/solver.h"

namespace kovu {
namespace {

/// Heights count towards a position along a feature, except where they cannot be added to degrees.
Metric MetricOfPositions(const GeometryDef& edges) {
  return edges.has_z && !edges.spatial_reference->IsGeographic() ? Metric::k3D : Metric::k2D;
}

}  // namespace

EdgeCutter::EdgeCutter(const Table& edges, double tolerance)
    : from_field_(edges.FieldIndex(kFromPositionField)),
      to_field_(edges.FieldIndex(kToPositionField)),
      metric_(MetricOfPositions(*edges.GetGeometryDef())),
      tolerance_(tolerance) {}

Ref<Geometry> EdgeCutter::Cut(const Row& edge, const Geometry& feature) const {
  return Cut(edge.Double(from_field_, -1), edge.Double(to_field_, -1), feature);
}

Ref<Geometry> EdgeCutter::Cut(double from, double to, const Geometry& feature) const {
  constexpr Interval kFractions{0, 1};
  const bool is_part = kFractions.Contains(from) && kFractions.Contains(to) && !(from == 0 && to == 1);
  const Ref<Geometry> shape = is_part ? feature.SubCurve(from, to, metric_) : feature.Copy();
  if (tolerance_ > 0) shape->Generalize(tolerance_);
  return shape;
}

double GeneralizationTolerance(IRZContext* context) {
  const auto solver = context ? As<IRZSolverOutputGeneralizationImpl>(Get(context, &IRZContext::get_Solver)) : nullptr;
  return solver ? Get(solver, &IRZSolverOutputGeneralizationImpl::GetGeneralizationTolerance, nullptr) : 0;
}

EdgeRowShapes::EdgeRowShapes(RZTraversalResult& result, TrackCancel* cancel)
    : result_(result),
      cancel_(cancel),
      cutter_(*result.ElementClass(ElementType::kEdge),
              GeneralizationTolerance(Get(&result, &RZTraversalResult::get_Context).get())) {}

void EdgeRowShapes::Read(int32_t source_id, std::vector<int64_t> feature_ids) {
  if (std::optional<SourceShapeLookup>& features = Features(source_id)) features->Read(std::move(feature_ids), cancel_);
}

Ref<Geometry> EdgeRowShapes::ShapeOf(const TraversedEdge& edge) {
  std::optional<SourceShapeLookup>& features = Features(edge.source_id);
  if (!features) return nullptr;
  const Ref<const Geometry> feature = features->GetShape(edge.source_oid);
  return feature ? cutter_.Cut(edge.from_position, edge.to_position, *feature) : nullptr;
}

std::optional<SourceShapeLookup>& EdgeRowShapes::Features(int32_t source_id) {
  const auto [found, added] = sources_.try_emplace(source_id);
  if (added) {
    if (const Ref<Table> features = result_.FeaturesGivingShapes(ElementType::kEdge, source_id)) {
      found->second.emplace(*features, std::vector<int64_t>{}, cancel_);
    }
  }
  return found->second;
}

}  // namespace kovu
