/*
 * Converts polygons into GEOS multipolygons and asks GEOS about their validity, areas, overlaps,
 * distances and containment. Methods that take a Geometry convert it afresh through From on each
 * call. The shapes made along the way are handed to owned_, directly or through Keep, and live
 * until the GeosCheck is destroyed, so a pointer got from From must not be used after that.
 */
#pragma once

// Polygons handed to GEOS, which shares no code with the builder, to judge validity and measure overlaps.

#include <geos_c.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"

namespace kovu::test {

class GeosCheck {
 public:
  GeosCheck() : context_(GEOS_init_r()) {}
  ~GeosCheck() {
    // Shapes are destroyed before the context is finished, because destroying them needs the
    // context.
    for (GEOSGeometry* shape : owned_) GEOSGeom_destroy_r(context_, shape);
    GEOS_finish_r(context_);
  }

  /// Clockwise rings are shells and the others holes of the shell that holds them.
  const GEOSGeometry* From(const Geometry& polygon) {
    std::vector<GEOSGeometry*> shells;
    std::vector<std::vector<GEOSGeometry*>> holes;
    std::vector<GEOSGeometry*> loose_holes;
    for (size_t part = 0; part < polygon.PartCount(); ++part) {
      const auto ring = polygon.Part(part);
      double twice_area = 0;
      // Shoelace sum over a closed ring, whose last vertex repeats the first. It is negative for a
      // clockwise ring: (0,0), (0,1), (1,1), (1,0), (0,0) gives -2, so that ring is a shell.
      for (size_t i = 0; i + 1 < ring.size(); ++i) twice_area += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
      GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(context_, static_cast<unsigned>(ring.size()), 2);
      for (size_t i = 0; i < ring.size(); ++i)
        GEOSCoordSeq_setXY_r(context_, sequence, static_cast<unsigned>(i), ring[i].x, ring[i].y);
      GEOSGeometry* linear = GEOSGeom_createLinearRing_r(context_, sequence);
      if (twice_area < 0) {
        shells.push_back(linear);
        // Keeps holes in step with shells, so that holes[s] belongs to shells[s].
        holes.emplace_back();
      } else {
        loose_holes.push_back(linear);
      }
    }
    for (GEOSGeometry* hole : loose_holes) {
      bool placed = false;
      for (size_t s = 0; s < shells.size() && !placed; ++s) {
        // GEOSGeom_createPolygon_r takes over the ring it is given, so the test works on clones
        // and the ring itself stays free for the final polygon.
        GEOSGeometry* shell_area =
            GEOSGeom_createPolygon_r(context_, GEOSGeom_clone_r(context_, shells[s]), nullptr, 0);
        GEOSGeometry* hole_area = GEOSGeom_createPolygon_r(context_, GEOSGeom_clone_r(context_, hole), nullptr, 0);
        if (GEOSCovers_r(context_, shell_area, hole_area) == 1) holes[s].push_back(hole), placed = true;
        GEOSGeom_destroy_r(context_, shell_area);
        GEOSGeom_destroy_r(context_, hole_area);
      }
      if (!placed) ++unplaced_holes_;
    }
    std::vector<GEOSGeometry*> polygons;
    for (size_t s = 0; s < shells.size(); ++s) {
      // Each polygon takes over its shell and holes, and the collection below takes over the
      // polygons, so that only the collection has to go into owned_.
      polygons.push_back(
          GEOSGeom_createPolygon_r(context_, shells[s], holes[s].data(), static_cast<unsigned>(holes[s].size())));
    }
    GEOSGeometry* multi = GEOSGeom_createCollection_r(context_, GEOS_MULTIPOLYGON, polygons.data(),
                                                      static_cast<unsigned>(polygons.size()));
    owned_.push_back(multi);
    return multi;
  }

  bool Valid(const Geometry& polygon) {
    const GEOSGeometry* shape = From(polygon);
    // GEOS answers 1 for yes, 0 for no and 2 for an error, so an error counts as invalid.
    const bool valid = GEOSisValid_r(context_, shape) == 1;
    if (!valid) {
      char* reason = GEOSisValidReason_r(context_, shape);
      last_reason_ = reason;
      GEOSFree_r(context_, reason);
    }
    return valid && unplaced_holes_ == 0;
  }
  const std::string& Reason() const { return last_reason_; }

  double Area(const GEOSGeometry* shape) {
    double area = 0;
    GEOSArea_r(context_, shape, &area);
    return area;
  }
  double Area(const Geometry& polygon) { return Area(From(polygon)); }
  double SharedArea(const Geometry& a, const Geometry& b) {
    return Area(Keep(GEOSIntersection_r(context_, From(a), From(b))));
  }
  /// Of `a` outside `b`.
  double AreaOutside(const Geometry& a, const Geometry& b) {
    return Area(Keep(GEOSDifference_r(context_, From(a), From(b))));
  }
  double UnionArea(const std::vector<const Geometry*>& shapes) {
    // Needs at least one shape. The running union starts as a clone because the loop destroys it
    // at each step, while the shape from From belongs to owned_. Only the last union is kept.
    GEOSGeometry* all = GEOSGeom_clone_r(context_, From(*shapes.front()));
    for (size_t i = 1; i < shapes.size(); ++i) {
      GEOSGeometry* next = GEOSUnion_r(context_, all, From(*shapes[i]));
      GEOSGeom_destroy_r(context_, all);
      all = next;
    }
    return Area(Keep(all));
  }
  double Distance(const Geometry& polygon, double x, double y) {
    double distance = 0;
    GEOSDistance_r(context_, From(polygon), Keep(GEOSGeom_createPointFromXY_r(context_, x, y)), &distance);
    return distance;
  }
  bool Contains(const Geometry& polygon, double x, double y) {
    GEOSGeometry* point = Keep(GEOSGeom_createPointFromXY_r(context_, x, y));
    // A point on the polygon's boundary is not contained, and a GEOS error reads as false.
    return GEOSContains_r(context_, From(polygon), point) == 1;
  }

 private:
  GEOSGeometry* Keep(GEOSGeometry* shape) {
    owned_.push_back(shape);
    return shape;
  }

  GEOSContextHandle_t context_;
  std::vector<GEOSGeometry*> owned_;
  int unplaced_holes_ = 0;
  std::string last_reason_;
};

}  // namespace kovu::test
