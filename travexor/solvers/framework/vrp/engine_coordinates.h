#pragma once

#include <optional>

#include "platform/geometry/spatial_reference.h"
#include "platform/geometry/vertex.h"
#include "travexor/vrp/model/point.h"

namespace kovu {

/// How the routing engine measures its points: projected coordinates in meters, or longitude and latitude in radians.
/// The network's coordinates are multiplied by `factor`, its meters per linear unit or its radians per angular unit,
/// on their way to the engine and divided by it on their way back.
struct EngineCoordinates {
  bool projected = true;
  double factor = 1;

  VRP::Point ToEngine(double x, double y) const { return {x * factor, y * factor}; }
  VRP::Point ToEngine(const Vertex& vertex) const { return ToEngine(vertex.x, vertex.y); }
  Vertex FromEngine(double x, double y) const { return {x / factor, y / factor}; }
};

/// Those of a projected or geographic spatial reference; none for any other, or for none.
inline std::optional<EngineCoordinates> EngineCoordinatesOf(const SpatialReference* reference) {
  if (reference && reference->IsProjected())
    return EngineCoordinates{.projected = true, .factor = reference->MetersPerUnit()};
  if (reference && reference->IsGeographic())
    return EngineCoordinates{.projected = false, .factor = reference->RadiansPerUnit()};
  return std::nullopt;
}

}  // namespace kovu
