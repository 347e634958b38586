#pragma once

#include <optional>

#include "platform/store/random_access_cursor.h"
#include "platform/store/table.h"
#include "travexor/directions/output/run_outputs.h"

namespace kovu::DirectionsX {

/// Reads the shapes of a solve's traversal result, in its spatial reference. A row that is missing has a null shape.
class ShapeSource {
 public:
  /// Has the traversal result build its shapes first, if it has not yet.
  explicit ShapeSource(const DirectionsRunOutputs& outputs);

  bool HasZ() const { return edge_definition_.has_z; }
  const Ref<SpatialReference>& GetSpatialReference() const { return edge_definition_.spatial_reference; }
  /// How fractions along an edge are measured.
  Metric FractionMetric() const;

  /// The traveled piece of the edge, in the direction of travel.
  Ref<const Geometry> EdgeShape(const edge_element& edge);

  // These give new shapes.

  Ref<Geometry> PointAlongEdge(const edge_element& edge, double fraction);
  /// A stop of a route that traverses nothing has no junction row; it lies where its location does.
  Ref<Geometry> JunctionShape(const junction_element& junction);
  Ref<Geometry> RouteShape(int64_t route_id) const;

 private:
  const DataAccess& data_;
  GeometryDef edge_definition_;
  std::optional<RandomAccessCursor> junction_rows_;
  std::optional<RandomAccessCursor> edge_rows_;
  int64_t cached_edge_id_ = kNoId;
  Ref<const Geometry> cached_edge_shape_;
};

}  // namespace kovu::DirectionsX
