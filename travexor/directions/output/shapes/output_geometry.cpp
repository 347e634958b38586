/*
 * Cuts the points and lines of direction items out of the edge shapes that one ShapeSource reads.
 * A point comes from one edge or junction; a line is put together edge by edge, and for a maneuver
 * from up to two spans. All cutting is done in the source's spatial reference. Measures are set on
 * the finished cut, and Finish comes last, to strip unwanted Z and M and to project. The route
 * shape is the exception: it is only projected.
 */
#include "travexor/directions/output/shapes/output_geometry.h"

#include "travexor/directions/core/model/item_spans.h"

namespace kovu::DirectionsX {
namespace {

// Without a class or a spatial reference there is no domain, and Measure then accepts any value.
std::optional<Interval> ReadMeasureDomain(const Table* features) {
  const Ref<SpatialReference> reference = features ? features->GetSpatialReference() : nullptr;
  return reference ? std::optional(reference->MDomain()) : std::nullopt;
}

// One end outside the domain costs the shape all its measures. With a domain of 0 to 100, a line
// from 90 to 110 keeps none, not even the 90.
void Measure(Geometry& shape, double from, double to, const std::optional<Interval>& domain) {
  shape.SetHasM(true);
  if (domain && !(domain->Contains(from) && domain->Contains(to))) return shape.DropMeasures();
  shape.SetMeasures(from, to);
}

double ImpedanceAt(position edge, double source_position) {
  return InterpolateAccumulatedValue(edge, source_position, &element_base::accumulated_impedance);
}

}  // namespace

// Each kind of shape is held to the domain of its own output class. `project_to_` stays null when
// the output is in the network's spatial reference.
OutputGeometry::OutputGeometry(const DirectionsRunOutputs& outputs, ShapeSource& source, bool keep_z)
    : source_(source),
      keep_z_(keep_z && source.HasZ()),
      output_measures_(outputs.OutputMeasures()),
      point_measures_(ReadMeasureDomain(outputs.targets.points_class)),
      line_measures_(ReadMeasureDomain(outputs.targets.lines_class)),
      project_to_(outputs.ProjectOutput() ? outputs.context.spatial_reference : nullptr) {}

Ref<Geometry> OutputGeometry::MakeElementPoint(const DirectionItem& item) const {
  const position at = item.position;
  const Ref<Geometry> point = at.is_edge()
                                  ? source_.PointAlongEdge(at.edge(), TraversalFraction(at.edge(), item.edge_position))
                                  : MakeJunctionPoint(at);
  if (!point) return nullptr;
  if (output_measures_) {
    const double measure = (at.is_edge() ? at.previous_junction() : at).element().accumulated_impedance;
    Measure(*point, measure, measure, point_measures_);
  }
  Finish(*point);
  return point;
}

/// A stop is shown where the route passes it, not where it was picked.
Ref<Geometry> OutputGeometry::MakeJunctionPoint(position junction) const {
  // Such a junction is first sought at the start of the next edge with length (fraction 0), then
  // at the end of the previous one (fraction 1). An edge without a shape leads on to the next try,
  // and the junction's own shape is the last resort.
  if (junction.element().eid == kNoId) {
    for (const auto& [edge, end] :
         {std::pair(NextEdgeWithLength(junction), 0.0), std::pair(PreviousEdgeWithLength(junction), 1.0)}) {
      if (Ref<Geometry> point = edge ? source_.PointAlongEdge(edge.edge(), end) : nullptr) return point;
    }
  }
  return source_.JunctionShape(junction.junction());
}

Ref<Geometry> OutputGeometry::MakeSpanLine(const DirectionSpan& span) const {
  const auto line = Make<Geometry>(GeometryType::kPolyline, source_.GetSpatialReference());
  line->Reset(GeometryType::kPolyline, true, true);
  // The range stops before its end, so the position after the last edge is given to take that edge
  // in.
  for (const position at : position_range(span.first_edge, span.last_edge.next())) {
    const edge_element& edge = at.edge();
    // Only the outer edges are cut. A span inside a single edge is cut at both ends there, for
    // example from 0.25 to 0.75; edges in between go in whole, as 0 to 1.
    AppendEdge(edge, at == span.first_edge ? TraversalFraction(edge, span.from_position) : 0,
               at == span.last_edge ? TraversalFraction(edge, span.to_position) : 1, *line);
  }
  if (output_measures_) {
    Measure(*line, ImpedanceAt(span.first_edge, span.from_position), ImpedanceAt(span.last_edge, span.to_position),
            line_measures_);
  }
  Finish(*line);
  return line;
}

void OutputGeometry::AppendEdge(const edge_element& edge, double from, double to, Geometry& line) const {
  if (from == to) return;
  const Ref<const Geometry> shape = source_.EdgeShape(edge);
  // The exact comparison works because AppendEdge is given the constants 0 and 1 for inner edges.
  // A whole edge without a shape adds nothing, while a partial one has nothing to cut and throws.
  if (from == 0 && to == 1) {
    if (shape) line.AddSegments(shape->Curve());
    return;
  }
  if (!shape) throw HrException(E_NOINTERFACE, L"An edge of the route has no shape.");
  line.AddSegments(shape->SubCurve(from, to, source_.FractionMetric())->Curve());
}

Ref<Geometry> OutputGeometry::MakeManeuverLine(const DirectionItem& item) const {
  const DirectionSpan* maneuver = nullptr;
  const DirectionSpan* onward = nullptr;
  for (const DirectionSpan& span : item.spans) {
    if (span.kind == span_kind::maneuver_segment) maneuver = &span;
    if (span.kind == span_kind::segment) onward = &span;
    if (maneuver && onward) break;
  }
  if (!maneuver && !onward) throw HrException(E_UNEXPECTED, L"A maneuver covers no part of its route.");

  Ref<Geometry> line;
  // The order is fixed here, whatever the order of the item's spans: first through the maneuver,
  // then onward. Both pieces have been through Finish, so their vertices share one spatial
  // reference. If neither has length, `line` stays null.
  for (const DirectionSpan* span : {maneuver, onward}) {
    if (!span || span->empty()) continue;
    const Ref<Geometry> piece = MakeSpanLine(*span);
    if (line) {
      // Both vertices at the joint stay, since their measures differ by the cost of the junction.
      for (const Vertex& vertex : piece->Vertices()) line->AddVertex(vertex);
    } else if (!piece->IsEmpty()) {
      line = piece;
    }
  }
  return line;
}

Ref<Geometry> OutputGeometry::MakeRouteShape(const directions_route& route) const {
  const Ref<Geometry> shape = source_.RouteShape(route.route_id);
  if (shape) shape->Project(project_to_);
  return shape;
}

void OutputGeometry::Finish(Geometry& shape) const {
  if (!keep_z_) shape.SetHasZ(false);
  if (!output_measures_) shape.SetHasM(false);
  shape.Project(project_to_);
}

}  // namespace kovu::DirectionsX
