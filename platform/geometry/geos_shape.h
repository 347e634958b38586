#pragma once

// Shapes on their way to GEOS and back. GEOS sees x and y only.

#include <memory>

#include <geos_c.h>

#include "platform/geometry/geometry.h"

namespace kovu::geos {

/// The calling thread's context. Objects made in one may be used and destroyed in another.
GEOSContextHandle_t Context();

struct Deleter {
  void operator()(GEOSGeometry* shape) const { GEOSGeom_destroy_r(Context(), shape); }
  void operator()(const GEOSPreparedGeometry* shape) const { GEOSPreparedGeom_destroy_r(Context(), shape); }
};

using Shape = std::unique_ptr<GEOSGeometry, Deleter>;
using PreparedShape = std::unique_ptr<const GEOSPreparedGeometry, Deleter>;

/// Each takes what a GEOS call returned, and throws with its message if that stands for failure.
Shape Own(GEOSGeometry* shape);
PreparedShape Own(const GEOSPreparedGeometry* shape);
bool Answer(char answer);

/// Always valid, whatever the shape.
Shape From(const Geometry& shape);

/// Appends the members of `source` that are of the target's dimension; the others are left out.
void AppendTo(const GEOSGeometry* source, Geometry& target);

}  // namespace kovu::geos
