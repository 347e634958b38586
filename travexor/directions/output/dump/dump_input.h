#pragma once

#include "travexor/directions/output/shapes/shape_source.h"

namespace kovu::DirectionsX {

/// What both forms of the dump read beyond the route itself. Shapes are new ones, and null where there is none.
class DirectionsDumpInput {
 public:
  DirectionsDumpInput(const DirectionsRunOutputs& outputs, ShapeSource& shapes) : outputs_(outputs), shapes_(shapes) {}

  GeometryDef ShapeDefinition(GeometryType type) const {
    return {type, outputs_.context.network_spatial_reference, shapes_.HasZ(), true};
  }

  /// The stretch of its source feature that a route's edge or a side street covers, in the digitized direction.
  template <class Edge>
  Ref<Geometry> GetDumpEdgeGeometry(const Edge& edge) const {
    return CutSourceFeature(edge, std::minmax(edge.from_position, edge.to_position));
  }
  Ref<Geometry> GetDumpJunctionPoint(const junction_element& junction) const;
  signpost_record ReadSignpost(int64_t id) const { return outputs_.data.read_signpost(id); }

 private:
  Ref<Geometry> CutSourceFeature(const network_identity& edge, std::pair<double, double> stretch) const;

  const DirectionsRunOutputs& outputs_;
  ShapeSource& shapes_;
};

}  // namespace kovu::DirectionsX
