#pragma once

// Shapes and spatial references as JSON: the platform's own form, and GeoJSON for other programs.

#include "platform/framework/json.h"
#include "platform/geometry/geometry.h"

namespace kovu {

/// {"wkid": 4326} or {"wkt": "..."}, with "vcsWkid" for a vertical system; {} for the unknown system.
Json SpatialReferenceToJson(const SpatialReference& reference);
/// Null for a null value.
Ref<SpatialReference> SpatialReferenceFromJson(const Json& json);

struct GeometryJsonOptions {
  bool with_spatial_reference = true;
  bool with_z = true;
  bool with_m = true;
};

/// {"x", "y"}, {"points"}, {"paths"}, {"rings"} or {"xmin", ...}, with "hasZ", "hasM" and "spatialReference".
Json GeometryToJson(const Geometry& shape, GeometryJsonOptions options = {});

/// Also reads "curvePaths" and "curveRings" with circular arcs. `reference` is for a shape that names none. Throws
/// E_INVALIDARG when the value is not a shape.
Ref<Geometry> GeometryFromJson(const Json& json, Ref<SpatialReference> reference = nullptr);

/// A GeoJSON geometry, projected to WGS 84, with Z but without M; null for an empty shape.
Json ToGeoJson(const Geometry& shape);

}  // namespace kovu
