#pragma once

#include <optional>

#include "travexor/directions/output/shapes/shape_source.h"

namespace kovu::DirectionsX {

/// Makes the points and lines of direction items as one output wants them: in the run's spatial reference, with or
/// without Z, and with the accumulated impedance as M when the solve's lines are measured. Each shape is a new one.
class OutputGeometry {
 public:
  /// Z is kept only where the source has it.
  OutputGeometry(const DirectionsRunOutputs& outputs, ShapeSource& source, bool keep_z);

  /// Null when the traversal result has no shape there.
  Ref<Geometry> MakeElementPoint(const DirectionItem& item) const;
  /// Empty for a span without length.
  Ref<Geometry> MakeSpanLine(const DirectionSpan& span) const;
  /// The way through a maneuver and on to the next one; null when it has no length.
  Ref<Geometry> MakeManeuverLine(const DirectionItem& item) const;
  /// The shape that the solver gave the route, without a change to its measures; may be null.
  Ref<Geometry> MakeRouteShape(const directions_route& route) const;

 private:
  Ref<Geometry> MakeJunctionPoint(position junction) const;
  void AppendEdge(const edge_element& edge, double from, double to, Geometry& line) const;
  void Finish(Geometry& shape) const;

  ShapeSource& source_;
  bool keep_z_;
  bool output_measures_;
  /// Measures outside the domain of the class that takes them are dropped.
  std::optional<Interval> point_measures_;
  std::optional<Interval> line_measures_;
  Ref<SpatialReference> project_to_;
};

}  // namespace kovu::DirectionsX
