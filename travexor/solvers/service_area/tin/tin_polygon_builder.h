#pragma once

// Service-area polygons from a triangulated surface of travel costs: the reached ranges of edges go into a TIN at
// their costs, the TIN is closed off by a frame of high ground, and its contours at the breaks are the polygons.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engines/polygons/ground_frame.h"
#include "engines/polygons/service_area_line_record.h"
#include "platform/geometry/geometry.h"
#include "travexor/solvers/service_area/tin/facility_edge_summary.h"

namespace kovu {
class Tin;
}

namespace kovu::sa {

/// How the polygons of several facilities relate to one another.
enum class TinPolygonMode {
  kOverlapping,     ///< Each facility alone; the caller searches and builds one facility at a time.
  kNonOverlapping,  ///< Each facility alone, then every place is given to one facility of each pair.
  kMerged,          ///< One surface for all facilities together, one polygon per break.
};

/// One polygon: a facility's area between two breaks, or every facility's (facility -1).
struct PolygonEntry {
  int32_t facility = -1;
  double from_break = 0;
  double to_break = 0;
  Ref<Geometry> polygon;
};
using PolygonEntries = std::vector<PolygonEntry>;

/// What the solver decides for one polygon step.
struct TinPolygonSettings {
  /// The plane that the records, the shapes and the distances lie in; the polygons come out on its map.
  GroundFrame frame;
  TinPolygonMode mode = TinPolygonMode::kOverlapping;
  bool rings = false;  ///< Rings between consecutive breaks rather than disks.
  /// Pieces no longer than this, in map units, are not loaded as lines: 2 divided by the XY units.
  double min_piece_length = 0;
  /// For the polygons' outlines; not positive, or the largest double, for half the mean piece length.
  double generalize_tolerance = 0;
  /// Multiplies the last break in the refinement's tests: 1.2 where the search ran that far beyond the breaks.
  double cost_factor = 1;
  bool geographic = false;  ///< Map units are degrees.
  std::vector<uint32_t> excluded_sources;
  /// Each facility's ascending breaks; key -1 holds those of all facilities merged.
  std::map<int32_t, std::vector<double>> facility_breaks;
  /// Each facility's name, for messages and the names of inspection copies of its surface.
  std::map<int32_t, std::wstring> facility_names;
  /// The shape of an edge's source feature, for small searches; may be empty, and may answer null.
  std::function<Ref<Geometry>(uint32_t source_id, uint32_t source_oid)> source_shape;
  Ref<SpatialReference> spatial_reference;
  /// Asked before each heavy step; false stops the build with E_ABORT.
  std::function<bool()> keep_going;
  /// Told of each facility whose surface is being built.
  std::function<void(int32_t facility)> announce;
  /// Advances the progressor by the given number of steps; may be empty. Where polygons may overlap the caller steps
  /// once each facility's are written; apart, the builder steps once each facility's polygons are drawn; merged, it
  /// steps as the records load, as the pieces nest and at each break, about a third of the facilities each time.
  std::function<void(int64_t steps)> step;
};

/// What one call of `Generate` came to.
enum class TinPolygonOutcome {
  kBuilt,
  kNoRecords,         ///< Nothing to build from, or an empty result of the search.
  kNoEdgesTraversed,  ///< No usable piece, said for the first time in this polygon step.
};

/// Builds service-area polygons on a TIN from the records of a service-area search. One object serves one polygon
/// step; it remembers only that "no edges were traversed" was already said.
class TinPolygonBuilder {
 public:
  explicit TinPolygonBuilder(TinPolygonSettings settings) : settings_(std::move(settings)) {}

  /// Appends the polygons of the records to `polygons`: largest break first within a facility. A facility whose
  /// surface could not be built is added to `failed`, and its polygons are left out; running out of memory and
  /// cancelling end the whole call.
  TinPolygonOutcome Generate(std::vector<ServiceAreaLineRecord> records, PolygonEntries& polygons,
                             std::vector<int32_t>& failed);

  const TinPolygonSettings& settings() const { return settings_; }
  /// Steps once by the step that the last merged join took, else by 1: the step once merged polygons are written.
  void StepProgress() const;
  /// The rank at or below which pieces count as low-rank ones, as `Generate` last found it.
  int32_t level_threshold() const { return level_threshold_; }

  // The steps, for their tests.

  /// Splits each record where its cost passes a break; the rest starts 1% of the piece beyond the break.
  static void SplitRecordsAtBreaks(std::vector<ServiceAreaLineRecord>& records, const std::vector<double>& breaks);
  /// The facility's breaks up to its largest reached cost, closed by that cost.
  std::vector<double> CollectBreaks(const FacilityEdgeSummary& summary) const;
  /// A new TIN over the summary's extent, widened by half on each side and by the mean piece length.
  Tin CreateTin(const FacilityEdgeSummary& summary) const;
  /// Marks every record to be loaded with its true shape, when there are at most 64.
  bool PrepareEdgeGeometry(std::vector<ServiceAreaLineRecord>& records) const;
  bool IsSignificantPiece(const FacilityEdgeSummary& summary, const std::vector<ServiceAreaLineRecord>& records,
                          size_t index, const std::vector<double>& breaks) const;
  void LoadEdgesAsPoints(Tin& tin, const std::vector<ServiceAreaLineRecord>& records,
                         const FacilityEdgeSummary& summary, const std::vector<double>& breaks) const;
  void LoadEdgesAsLines(Tin& tin, const std::vector<ServiceAreaLineRecord>& records, const FacilityEdgeSummary& summary,
                        int32_t facility_filter) const;
  /// Closes the surface with a frame of points above the largest cost; returns the frame's first point.
  Vertex AddTinFrame(Tin& tin, const FacilityEdgeSummary& summary) const;
  /// Adds points that rise away from the network in the large triangles between it and the frame.
  void RefineTin(Tin& tin, const FacilityEdgeSummary& summary, const Vertex& frame_point, double factor,
                 double last_break) const;
  /// One disk per contour value of the facility, largest first.
  PolygonEntries BuildFacilityBreakPolygons(const Tin& tin, const FacilityEdgeSummary& summary,
                                            const std::vector<double>& breaks) const;
  /// One polygon per break for all facilities together, smallest break first.
  PolygonEntries BuildMergedBreakPolygons(const Tin& tin, const FacilityEdgeSummary& summary,
                                          const std::vector<double>& breaks) const;
  /// Takes the contoured polygons out of the frame. Rings and the overlaps between facilities are cut on the map:
  /// where two outlines run along each other, a cut leaves spikes and necks of no width that are valid only to the
  /// last bit of the coordinates it was made in, and taken out of the frame after it they crossed themselves.
  void ToMap(PolygonEntries& entries) const;
  /// Narrower than this, a ring that a cut leaves is a sliver of no width, far below the shortest piece loaded: where
  /// two outlines run along each other on a map in degrees, the cut leaves such rings, which cross themselves.
  double SliverWidth() const { return settings_.min_piece_length * 1e-3; }
  /// Turns disks, largest break first, into rings between consecutive breaks; the innermost stays a disk.
  void MakeRings(PolygonEntries& entries) const;
  /// Takes every overlap between polygons of different facilities from one of them.
  void SplitOverlapsBetweenFacilities(PolygonEntries& entries) const;

 private:
  struct MergedPiece;

  void CheckCancel() const;
  /// How many of the progressor's steps one stage of merged polygons takes: a third of the facilities'.
  double StageSteps() const;
  /// For a stage of merged polygons over `count` items: every how many items it steps, 0 for never; sets `step_`.
  int64_t StepsEvery(size_t count) const;
  std::vector<MergedPiece> MergedPieces(const Tin& tin, const FacilityEdgeSummary& summary,
                                        const std::vector<double>& breaks) const;
  void NestMergedPieces(std::vector<MergedPiece>& pieces, const std::vector<double>& breaks) const;
  PolygonEntries JoinMergedPieces(const std::vector<MergedPiece>& pieces, const std::vector<double>& breaks) const;
  void BuildOverlapping(std::vector<ServiceAreaLineRecord>& records, PolygonEntries& polygons);
  void BuildNonOverlapping(std::vector<ServiceAreaLineRecord>& records, PolygonEntries& polygons,
                           std::vector<int32_t>& failed);
  void BuildMerged(std::vector<ServiceAreaLineRecord>& records, PolygonEntries& polygons);
  bool IsExcluded(uint32_t source_id) const;
  void AddStraightPiece(Tin& tin, const ServiceAreaLineRecord& record, const FacilityEdgeSummary& summary,
                        int32_t facility_filter) const;
  bool AddShapedPiece(Tin& tin, const ServiceAreaLineRecord& record, const FacilityEdgeSummary& summary,
                      int32_t facility_filter) const;
  Ref<Geometry> RebuildPolygon(const Geometry& shape) const;
  void SaveForInspection(const Tin& tin, const FacilityEdgeSummary& summary) const;
  Vertex AddFrame(Tin& tin, const FacilityEdgeSummary& summary) const;
  bool AnyFacilityInside(const Geometry& shape) const;

  TinPolygonSettings settings_;
  FacilitySummaries summaries_;
  int32_t level_threshold_ = 1;
  bool no_edges_reported_ = false;
  /// How far each step of the progressor goes: more than 1 where a stage of merged polygons has fewer items than
  /// its share of the facilities' steps.
  mutable int64_t step_ = 1;
};

}  // namespace kovu::sa
