#pragma once

// From the surface of one facility to its polygons: the contours at the breaks become polygons, small ones that hold
// no facility go, the rest are smoothed, pockets and inner breaks are punched in as holes, and each break's pieces
// become one polygon.

#include <span>
#include <vector>

#include "platform/com/object.h"
#include "platform/geometry/vertex.h"

namespace kovu {
class Geometry;
class SpatialReference;
class Tin;
class TrackCancel;
}  // namespace kovu

namespace kovu::allocation {

/// One polygon of an assembly. A value of `kDropped` marks one that is to go.
struct WorkPolygon {
  static constexpr double kDropped = -1.0;
  Ref<Geometry> polygon;
  double value = 0;          ///< The contour's level, snapped to the break just above it.
  int32_t break_index = -1;  ///< In the break list; -1 when the value matches none.
  bool unreached = false;    ///< Lies in ground that no facility reached.
};

/// One finished polygon of a generation.
struct FacilityPolygonRecord {
  Ref<Geometry> polygon;
  int32_t facility_id = -1;  ///< -1 for all facilities merged.
  double break_value = 0;
  int32_t ordinal = 0;  ///< Its place among the polygons of its assembly.
};

struct AssemblySettings {
  double cutoff = 0;                        ///< The largest accumulated cost; no break is contoured above it.
  bool rings = false;                       ///< Each break's polygon covers only the band from the break below.
  bool true_shapes = false;                 ///< The surface follows the edges' shapes.
  double generalize_distance = 0;           ///< Map units; 0 leaves the outlines as contoured.
  std::span<const Vertex> facility_points;  ///< Small polygons holding one of these stay.
  Ref<SpatialReference> reference;
  TrackCancel* track_cancel = nullptr;
};

/// The breaks without those at or below 0 or above the cutoff; the cutoff itself stands in for breaks above it when
/// none equals it. Ascending and distinct on entry.
std::vector<double> CleanBreaks(std::span<const double> breaks, double cutoff);

/// The polygon of one contour, valid, in the data's system.
Ref<Geometry> ContourToPolygon(std::span<const Vertex> ring, Ref<SpatialReference> reference);

std::vector<WorkPolygon> FetchRawContourPolygons(const Tin& surface, std::span<const double> breaks,
                                                 const Ref<SpatialReference>& reference);
void RemoveTrivialPolygons(std::vector<WorkPolygon>& polygons, std::span<const double> breaks,
                           std::span<const Vertex> facility_points);
/// Largest area first.
void SortPolygonsByArea(std::vector<WorkPolygon>& polygons);
void GeneralizePolygons(std::vector<WorkPolygon>& polygons, double max_offset, TrackCancel* track_cancel);
/// Whether the polygon lies in ground raised above the cutoff, as seen from the triangles under its vertices.
bool IsUnreachedPocket(const Tin& surface, const Geometry& polygon, double value, double cutoff);
void SubtractPolygons(std::vector<WorkPolygon>& polygons, std::span<const double> breaks, const Tin& surface,
                      const AssemblySettings& settings);
/// One polygon per break that has any, ascending.
void UnionPolygonsPerBreak(std::vector<WorkPolygon>& polygons, std::span<const double> breaks,
                           TrackCancel* track_cancel);

/// The whole assembly of one facility's polygons, appended to `results`. E_ABORT on cancel.
void AssembleFacilityPolygons(const Tin& surface, std::span<const double> breaks, int32_t facility_id,
                              const AssemblySettings& settings, std::vector<FacilityPolygonRecord>& results);

/// Removes the overlaps between facilities: the smaller break wins, and between equal breaks the later record.
void ClipPolygonsBetweenFacilities(std::vector<FacilityPolygonRecord>& results);

}  // namespace kovu::allocation
