#pragma once

// Moving coordinates from one spatial reference to another. Each thread keeps the transformations it has used, so
// these functions may be called freely and from anywhere. A null or unknown reference on either side means "as is".

#include <span>

#include "platform/geometry/envelope.h"
#include "platform/geometry/vertex.h"

namespace kovu {

class SpatialReference;

/// Whether projecting could change any coordinate.
bool NeedsProjection(const SpatialReference* from, const SpatialReference* to);

/// Projects x and y in place. Z changes only in its unit, when both sides have a vertical system; M stays. Throws
/// E_FAIL when a vertex has no place in the target system, and then leaves all of them unchanged.
void Project(std::span<Vertex> vertices, const SpatialReference* from, const SpatialReference* to);

[[nodiscard]] Vertex Projected(Vertex vertex, const SpatialReference* from, const SpatialReference* to);

/// The bounds of the projected rectangle, whose sides may bulge. What has no place in the target system is left out.
[[nodiscard]] Envelope Projected(const Envelope& envelope, const SpatialReference* from, const SpatialReference* to);

}  // namespace kovu
