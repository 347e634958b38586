#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/geometry/envelope.h"
#include "travexor/solvers/service_area/allocation/contour_polygons.h"
#include "travexor/solvers/service_area/allocation/edge_cache.h"
#include "travexor/solvers/service_area/allocation/shape_population.h"

namespace kovu {
class Geometry;
class SpatialReference;
class TrackCancel;
}  // namespace kovu

namespace kovu::allocation {

/// The breaks wanted for one facility ("partition"), as the traversed rows name it.
struct AccumulationRanges {
  int32_t partition_id = 0;
  std::vector<double> ranges;
};

enum class FacilityPolygons {
  kExclusive,    ///< Each place belongs to one facility.
  kOverlapping,  ///< Each facility's polygons as if it were alone.
  kMerged,       ///< One set for all facilities together.
};

/// What a generation reads: the traversed rows with the places of their junctions, and what the modes need besides.
struct TraversalInput {
  std::span<const TraversedEdgeRow> rows;
  JunctionCoordinateTable junctions;  ///< Of this traversal result only.
  Envelope junctions_extent;          ///< When the rows carry no facility.
  /// The least-cost junction of each facility, for merged polygons: a small polygon holding one stays.
  std::vector<Vertex> facility_points;
  SourceShapes shapes;
  EdgeFeatures edge_features;  ///< For polygons that follow the edges' shapes.
  Ref<SpatialReference> reference;
};

struct GeneratorSettings {
  FacilityPolygons mode = FacilityPolygons::kExclusive;
  bool by_facility = true;  ///< The rows carry their facility in a partition field.
  bool rings = true;
  bool follow_edge_shapes = false;  ///< Pieces run along their features' shapes, not straight.
  double trim_metres = 100;         ///< Not negative.
  double generalize_distance = 0;   ///< Map units.
  TravelDirection direction = TravelDirection::kFromFacility;
  std::vector<int32_t> excluded_sources;
  std::vector<std::pair<int32_t, std::wstring>> facility_names;
  std::wstring facility_class_name;
  TrackCancel* track_cancel = nullptr;
};

/// One polygon handed out: largest breaks first.
struct AllocationPolygon {
  Ref<Geometry> polygon;
  double value = 0;
  std::optional<int32_t> facility_id;  ///< None unless the rows carry their facility.
};

/// Turns the edges that a solve traversed, each with the accumulated cost at its ends, into the polygons reachable
/// within each break of each facility: one triangulated surface per facility, whose heights are the costs, contoured
/// at the breaks.
///
/// Warnings (a facility that gets nothing, edges all excluded) are gathered in `Warnings`; failures throw.
class AllocationPolygonGenerator {
 public:
  std::vector<AllocationPolygon> CreatePolygons(const TraversalInput& input,
                                                std::span<const AccumulationRanges> facilities,
                                                const GeneratorSettings& settings);

  const std::vector<std::wstring>& Warnings() const { return warnings_; }
  /// After a call that failed part way, the polygons made before the failure, largest break first; once. None in
  /// exclusive mode unless the failure came after the clipping between facilities.
  std::vector<AllocationPolygon> TakeFinishedPolygons();
  /// The cache of the latest generation, sorted by facility.
  const TraversalEdgeCache& Cache() const { return cache_; }

 private:
  struct Run;
  struct FacilitySurface;

  /// Builds the polygons of every facility as the mode asks. Whether some piece was traversed, where polygons may
  /// overlap and each facility fills the cache anew; false otherwise, for the caller to ask of the cache. Nothing
  /// when exclusive polygons have no edges at all, for which the call answers no polygons.
  std::optional<bool> BuildAllFacilities(Run& run);
  /// Enters a facility's pieces into its surface: along the shapes of their edges, or as straight lines. False when
  /// there is nothing to follow.
  bool AddPieces(FacilitySurface& facility, const Run& run, std::vector<TraversalEdgeRecord>& partition);
  /// The surface's frame, and its trim to the extent of the facility.
  void FinishSurface(FacilitySurface& facility, const Run& run);
  void AssemblePolygons(FacilitySurface& facility, const Run& run);

  std::wstring FacilityName(const GeneratorSettings& settings, int32_t facility_id) const;
  bool CheckFacilityHasEdges(const GeneratorSettings& settings, int32_t facility_id);
  /// The polygons of one facility (or of all for -1) from `pieces`; false when there was nothing to cover.
  bool BuildFacility(const Run& run, std::span<const TraversalEdgeRecord> pieces, int32_t facility_id);
  /// The polygons gathered so far, largest break first; the gathering starts anew.
  std::vector<AllocationPolygon> HandOut(const Run& run);

  TraversalEdgeCache cache_;
  std::vector<FacilityPolygonRecord> results_;
  std::vector<AllocationPolygon> finished_;  ///< Of a call that failed part way.
  std::vector<std::wstring> warnings_;
};

/// The distinct breaks of one facility, or of all for -1, ascending.
std::vector<double> CollectBreakValues(std::span<const AccumulationRanges> facilities, int32_t facility_id);

}  // namespace kovu::allocation
