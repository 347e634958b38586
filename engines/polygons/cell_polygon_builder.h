#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engines/polygons/cell_grid.h"
#include "engines/polygons/cell_set.h"
#include "engines/polygons/edge_cells.h"
#include "engines/polygons/element_grid_index.h"
#include "engines/polygons/facility_polygon_result.h"
#include "engines/polygons/ground_frame.h"
#include "engines/polygons/labelled_cell_heap.h"
#include "engines/polygons/region_seeding.h"
#include "engines/polygons/ring_tracer.h"
#include "engines/polygons/service_area_line_record.h"
#include "platform/framework/amount.h"
#include "platform/geometry/envelope.h"

namespace kovu {

struct CellPolygonSettings {
  /// The plane that the grid, the records and the distances lie in; the polygons come out on its map.
  GroundFrame frame;
  CellGrid grid;
  /// In map units, how far polygons reach beyond the reached network; negative for no trim.
  double trim_distance = -1;
  /// In map units; outlines are generalized by at least 1.333 cells anyway.
  double generalization = 0;
  /// Sources whose records make no polygon.
  std::vector<uint32_t> excluded_source_ids;
  /// Null for the straight lines between the records' ends.
  const EdgeCells* edge_cells = nullptr;
  /// Asked in every loop; false stops the run, which then leaves no partial result.
  std::function<bool()> keep_going;
  /// Areas closed to travel, on the map: detailed polygons leave them out.
  std::vector<Ref<Geometry>> polygon_barriers;
  /// How many threads beside the calling one may share the work on polygons that share no area: settling the cells
  /// that the facilities divide between them, finding the corners where three facilities meet, and cutting each
  /// facility's breaks by its last polygon and making its rings. Each facility is worked on by one thread, which makes
  /// the same polygons on any number.
  size_t helper_threads = 0;
};

/// Makes service-area polygons from the reached ranges of a search: it marks the raster cells that each reached range
/// passes through, grows them by the trim distance, and traces the outline of the marked cells into rings. One polygon
/// for each facility (or for all of them merged) and break, as disks or, with `rings`, as the band between a break and
/// the one before. The records may be reordered, split and shortened; results are only appended to.
///
/// One builder serves one run of one mode.
class CellPolygonBuilder : public CellRegionBuilder {
 public:
  explicit CellPolygonBuilder(CellPolygonSettings settings);

  /// Polygons of one facility that may overlap others'. `records` are that facility's.
  void GenerateOverlapping(std::vector<ServiceAreaLineRecord>& records, bool rings, bool detailed,
                           FacilityPolygonResult& result);
  /// One polygon per facility and break, the facilities sharing no area; `results` has a record for each facility
  /// with its breaks.
  void GenerateNonOverlapping(std::vector<ServiceAreaLineRecord>& records, bool rings, FacilityPolygonResults& results);
  /// One polygon per break for all facilities together, traced from each facility's marked cells; enclosed gaps
  /// that hold network reached only beyond the break become holes. The first record of `results` takes them.
  void GenerateMergedSimplified(std::vector<ServiceAreaLineRecord>& records, bool rings,
                                FacilityPolygonResults& results);
  /// As the simplified merge, but the trim reaches out by a wavefront that stops where one from unreached network
  /// gets first. Detailed polygons, merged or not, leave out the polygon barriers.
  void GenerateMergedDetailed(std::vector<ServiceAreaLineRecord>& records, bool rings, FacilityPolygonResults& results);

  uint32_t TrimCells() const { return trimCells_; }

  /// Marks the cells of the listed records that the seeding has not consumed, so that `RegionSeeding` can hand this
  /// builder the records of a break region by region.
  void BuildCellRegion(RegionSeeding& seeding, CellSet& region, std::span<const ServiceAreaLineRecord> elements,
                       const std::vector<uint32_t>& numbers, double break_value, CellBox& box, int64_t& current,
                       int64_t& largest) override;

 private:
  struct FacilityRange {
    size_t first = 0;
    size_t last = 0;  ///< Included.
    Envelope envelope;
    /// For each break that the marking reached: one list of global cells per record group.
    std::vector<std::vector<std::vector<GlobalCell>>> marked;
    std::vector<double> reached;  ///< The cost that each break's marking reached.
    std::vector<std::vector<GlobalCell>> settled;
  };
  struct Marking {
    uint64_t markedCellCount = 0;  ///< A cell marked twice counts twice.
    int64_t markedStartCell = -1;  ///< The first cell marked.
    int64_t highest = -1;
    double reached = -1;  ///< The largest to cost of the marked records.
    CellBox extent;       ///< Of the marked cells, where the records' regions are seeded.
  };
  /// Where a marking keeps track of a seeded region: the records put into regions so far, which it skips and adds
  /// to, and the cells next to the regions, to which it adds the eight neighbours of every cell it marks.
  struct RegionSets {
    CellSet* marked_records = nullptr;
    CellSet* neighbour_cells = nullptr;
  };

  bool KeepGoing() const { return !settings_.keep_going || settings_.keep_going(); }
  const EdgeCells& Cells() const { return settings_.edge_cells ? *settings_.edge_cells : straight_; }
  /// Whether the edges' cells may be read on several threads at once; the straight lines always may.
  bool CellsReadableAtOnce() const { return !settings_.edge_cells || settings_.edge_cells->ReadableAtOnce(); }

  void GenerateOverlappingDetailed(std::vector<ServiceAreaLineRecord>& records, bool rings,
                                   FacilityPolygonResult& result);
  void GenerateOverlappingSimplified(std::vector<ServiceAreaLineRecord>& records, bool rings,
                                     FacilityPolygonResult& result);
  /// The records whose both costs lie within the break.
  static std::vector<size_t> WithinBreak(const std::vector<ServiceAreaLineRecord>& records, double break_value);

  /// How the polygons being made take a facility's records.
  enum class RecordUse {
    kOverlapping,  ///< each facility on its own, in the records' order
    kShared,       ///< sorted by facility, with the facilities' envelopes indexed to find neighbours that share cells
    kMerged,       ///< sorted by facility, or where sources are left out by group, whose key stands for it
  };
  /// Drops the records of excluded sources, splits the others at the breaks, and finds each facility's records and
  /// envelope.
  void PrepareRecords(std::vector<ServiceAreaLineRecord>& records, RecordUse use, const std::vector<double>& breaks);
  /// Prepares one facility's records for polygons that may overlap others', and keeps the breaks that it reaches.
  void PrepareOverlapping(std::vector<ServiceAreaLineRecord>& records, FacilityPolygonResult& result);
  /// Where each facility's records lie in `records`, which are sorted by facility.
  static void BuildFacilityRanges(const std::vector<ServiceAreaLineRecord>& records,
                                  std::map<uint32_t, FacilityRange>& ranges);
  /// The largest cell of the index that the builder knows: that of the grid it draws on. Its grids of envelopes are
  /// sized by it where their envelopes give no size.
  double LargestIndexCellSize() const;
  /// Files each facility's envelope, so that its neighbours are found without a pass over all.
  void IndexFacilities();
  /// Files each record's envelope under its place in `records`.
  void IndexRecords(const std::vector<ServiceAreaLineRecord>& records);
  /// Round the parts of the chosen records, from the extents found as they were prepared where they are kept.
  CellWindow SizeWindowForRecords(const std::vector<ServiceAreaLineRecord>& records, const std::vector<size_t>& chosen);
  CellWindow WindowAround(const Envelope& envelope, int64_t extra_margin) const;
  static void SizeSet(CellSet& set, const CellWindow& window);
  /// Marks the cells of the chosen records, each record's cells drawn in `part_cells`. Where there are more than a
  /// few records in all, one that the search stopped at the break gives up its last cells to the trim.
  template <class Number>
  Marking MarkRecordEdgeCells(std::vector<int64_t>& part_cells, CellSet& set, const CellWindow& window,
                              std::span<const ServiceAreaLineRecord> records, const std::vector<Number>& chosen,
                              double break_value, RegionSets regions) const;
  /// The cells that the trim's disk adds beyond the side that a trace walks, for each `Side`, and beyond the convex
  /// corner that it turns, for each `Quadrant` after them, as offsets in a window of one width.
  using TrimDiskOffsets = std::array<std::vector<int32_t>, 8>;
  /// Marks, grows by the trim and leaves the outline's cells, sorted, in `ring`; traced with `tracer`, the trim's
  /// disk laid out in `disk`.
  Marking MarkRecordGroupCells(RingTracer& tracer, TrimDiskOffsets& disk, std::vector<int64_t>& part_cells,
                               CellSet& set, const CellWindow& window,
                               const std::vector<ServiceAreaLineRecord>& records, const std::vector<size_t>& chosen,
                               double break_value, bool fill, std::vector<int64_t>& ring,
                               std::vector<CellSet::Span>* spans) const;
  void GrowByTrim(RingTracer& tracer, TrimDiskOffsets& disk, CellSet& set, const CellWindow& window, int64_t start,
                  bool fill, const Marking& marking, std::vector<int64_t>& ring,
                  std::vector<CellSet::Span>* spans) const;
  /// The highest cell below `start` that lies outside every ring traced so far and has nothing north of it, or
  /// `start` when there is none.
  static int64_t NextStartCell(const CellSet& set, const CellWindow& window, int64_t start,
                               std::vector<std::vector<int64_t>>& rings);
  /// Stamps the trim disk along the sides and convex corners that `trace` walked.
  static void StampAlong(CellSet& set, const RingTracer& trace, const TrimDiskOffsets& disk);
  /// Stamps the trim disk along the outlines of the parts of `set` that the last trace does not enclose. Ranges that
  /// end at the break give up their last cells, which can part the cells of facilities whose searches met there, or
  /// of streets that meet at the corner of a cell; grown, the parts join again where the trim reaches across.
  void StampOtherParts(RingTracer& tracer, const TrimDiskOffsets& disk, CellSet& set, const CellWindow& window) const;
  /// Traces, from the highest down, the outline of every part of `cells` that `done` does not hold, hands each trace
  /// to `visit`, and adds to `done` what the outline encloses.
  template <class Visit>
  static void ForEachPart(const CellSet& cells, const CellWindow& window, CellSet& done, TraceOptions options,
                          Visit visit);
  /// The cells of the outlines of every part of `set`, and the row spans that the outlines enclose. The records of a
  /// group need not all meet: facilities of one group whose areas lie apart, or ranges that gave up their ends at
  /// the break, leave parts that the trim does not join, and each is an area of the polygon.
  static void OutlineEveryPart(const CellSet& set, const CellWindow& window, std::vector<int64_t>& ring,
                               std::vector<CellSet::Span>& spans);
  /// Stamps the trim disk along the sides and convex corners of the last trace; `start` rises to the top of its
  /// column and `tops` takes the tops of the runs below it.
  void StampTrimDisk(const RingTracer& tracer, const TrimDiskOffsets& disk, CellSet& set, const CellWindow& window,
                     int64_t& start, std::vector<int64_t>& tops) const;
  /// Loads the global cells into `set` and keeps only the part that holds the highest of them, its holes filled,
  /// traced with `tracer`; `ring` becomes that part's ring, sorted. Gives the highest cell, or -1 for no cells.
  static int64_t LoadFilledOuterRing(RingTracer& tracer, CellSet& set, const CellWindow& window,
                                     const std::vector<GlobalCell>& cells, std::vector<int64_t>& ring);
  /// Lays out the trim's disk in a window `width` cells wide; without a trim it holds no offsets.
  void BuildTrimDiskOffsets(int64_t width, TrimDiskOffsets& disk) const;

  /// The polygon of the first ring of the candidates' outline cells, from the highest down, whose generalized points
  /// keep an area. With `first_decided` the first ring's points were decided already and gave none.
  Ref<Geometry> TraceOuterPolygon(CellSet& set, const CellWindow& window, const std::vector<int64_t>& candidates,
                                  bool first_decided = false);
  /// Whether an outer ring (clockwise) that generalizing would leave with no area keeps its undecided points instead:
  /// the outline of a cell or two, narrower than the tolerance, would otherwise fold into a line.
  enum class OuterRingArea { kMayFold, kKept };
  /// Whether the polygon of a generalized ring is simplified, or left for the caller to join with other rings first.
  enum class RingSimplification { kNone, kSimplified };
  /// Null when fewer than three points remain; with `out` and no simplification the points go there and no polygon is
  /// made.
  Ref<Geometry> RingToPolygon(const std::vector<Vertex>& points, RingSimplification simplification,
                              std::vector<Vertex>* out, OuterRingArea outer_area = OuterRingArea::kMayFold);
  /// Each point's key, and the point in `free` where no ring decided it yet or in `fixed` where one kept it.
  void SortByDecision(const std::vector<Vertex>& points, std::vector<Vertex>& free, std::vector<Vertex>& fixed,
                      std::vector<uint64_t>& keys);
  /// Generalizes each run of undecided vertices that no locked vertex breaks.
  void ThinUndecidedRuns(std::vector<Vertex>& free, const std::vector<uint64_t>& keys, double tolerance) const;
  /// Notes which vertices this ring kept and dropped, for the rings that share them.
  void RememberDecisions(const std::vector<Vertex>& free, const std::vector<Vertex>& fixed,
                         const std::vector<uint64_t>& keys);
  /// The window round all the records' cells, with room for the longest edge.
  CellWindow CommonWindow(const std::vector<ServiceAreaLineRecord>& records);
  /// Marks the range's records within the break and adds their outline cells and row spans in the common window;
  /// false when cancelled.
  bool MarkRangeInCommonWindow(std::vector<ServiceAreaLineRecord>& records, const FacilityRange& range,
                               double break_value, const CellWindow& common, std::vector<int64_t>& candidates,
                               std::deque<CellSet::Span>& spans);
  uint64_t VertexKey(const Vertex& point) const;
  Ref<Geometry> AssemblePolygonWithHoles(CellSet& set, const CellWindow& window, double break_value,
                                         const std::vector<ServiceAreaLineRecord>& records,
                                         const std::vector<int64_t>& candidates);
  bool RingEnclosesUnreachedEdge(const std::vector<Vertex>& points, const std::vector<GlobalCell>& ring,
                                 double break_value, const std::vector<ServiceAreaLineRecord>& records);

  /// The window of a detailed polygon of the chosen records: round their cells and the network within reach of the
  /// trim.
  CellWindow DetailedWindow(const std::vector<ServiceAreaLineRecord>& records, const std::vector<size_t>& chosen) const;
  Ref<Geometry> TraceTrimmedOutline(const CellSet& reached, const CellSet& blocking, const CellWindow& window);
  /// The polygon of every ring of the cells, simplified; null when none is left.
  Ref<Geometry> PolygonOfEveryRing(const CellSet& won, const CellWindow& window);
  void MarkReachedAndBlockingCells(const std::vector<ServiceAreaLineRecord>& records, const std::vector<size_t>& chosen,
                                   const CellWindow& window, CellSet& reached, CellSet& blocking, double& reached_cost);

  /// Takes the traced polygons out of the frame. The overlays that follow (rings, overlaps between facilities,
  /// barriers) work on the map: what they make is valid to the last bit in the coordinates that they make it in,
  /// where two outlines run along each other a spike or a neck of no width, which taking it out of the frame after
  /// them would turn into a ring that crosses itself.
  void ToMap(FacilityPolygonResult& result) const { settings_.frame.Out(result); }
  void ToMap(FacilityPolygonResults& results) const { settings_.frame.Out(results); }
  void SubtractPolygonBarriers(FacilityPolygonResult& result) const;
  /// With `rings`, turns each facility's polygons into rings after.
  void SeparateOverlaps(FacilityPolygonResults& results, bool rings) const;
  /// Narrower than this, a ring that an overlay leaves is a sliver, far below anything that the cells outline.
  double SliverWidth() const { return settings_.grid.cell_size * 1e-4; }
  std::vector<uint32_t> FindNeighbourFacilities(uint32_t facility);
  /// The work sets of a settlement between facilities, its queue and its tracer. A thread that settles keeps one from
  /// one settlement to the next, so that each finds its memory in place.
  struct Settler {
    struct {
      CellSet own, all, filled, outlines, gap, outside, scratch;
    } sets;
    LabelledCellHeap queue{{-1.0f, -1, -1}, 32768};
    RingTracer tracer;
  };
  /// Reads the builder's ranges and writes only the facility's own envelope and `settled`, so that facilities may be
  /// settled on several threads at once, each with a settler of its own; false when cancelled.
  bool SettleSharedCells(Settler& settler, uint32_t facility, const std::vector<uint32_t>& neighbours,
                         const std::vector<GlobalCell>& own, std::vector<GlobalCell>& settled);
  /// Each facility's cells and a list of the cells of each group of its neighbours' last break, by facility key.
  using FacilityCellLists = std::vector<std::pair<uint32_t, std::vector<int64_t>>>;
  /// False when cancelled.
  bool ListNeighbourCells(uint32_t facility, const std::vector<uint32_t>& neighbours, const std::vector<int64_t>& mine,
                          const CellWindow& window, FacilityCellLists& lists) const;
  /// Fills into `filled` every outline round the cells of all the lists, from the highest cell down.
  static void FillEveryOutline(RingTracer& tracer, const FacilityCellLists& lists, const CellWindow& window,
                               CellSet& all, CellSet& filled);
  /// Fills into `outlines` the main outline of each list's cells.
  static void OutlineEachList(RingTracer& tracer, const FacilityCellLists& lists, const CellWindow& window,
                              CellSet& outlines, CellSet& scratch);
  /// Finds the extent of every record's part into `record_extents_`, on the calling thread and, where the edges' cells
  /// may be read on several at once, up to `helper_threads` more, once the calling thread has kept what they are read
  /// from.
  void FindRecordExtents(const std::vector<ServiceAreaLineRecord>& records);
  /// Marks the cells of each facility's breaks, up to the first break that its records do not reach, on the calling
  /// thread and, where the edges' cells may be read on several at once and there is no trim, up to `helper_threads`
  /// more.
  void MarkFacilitiesBreaks(const std::vector<ServiceAreaLineRecord>& records, bool grouped,
                            const FacilityPolygonResults& results);
  /// Appends the outline cells of each part of `cells`, from the highest part down, as a list of its own; a part that
  /// another encloses is passed over, as the filled outline holds it. Where a source is left out, the streets of one
  /// group of records can lie apart, and each part is then filled, settled and traced as its own.
  static void ListEveryPart(RingTracer& tracer, const CellSet& cells, const CellWindow& window,
                            std::vector<std::vector<GlobalCell>>& lists);
  /// Settles the cells of each facility's last break against its neighbours, on the calling thread and up to
  /// `helper_threads` more; false when cancelled.
  bool SettleLastBreaks();
  /// Appends each facility's polygon and break value of every break; false when cancelled.
  bool TraceFacilitiesPolygons(const std::vector<ServiceAreaLineRecord>& records, bool grouped,
                               FacilityPolygonResults& results);
  /// Loads into `cells` the cells of each group of a break, and their outline cells, sorted, into `candidates`; traced
  /// with `tracer`, the trim's disk laid out in `disk`.
  void LoadBreakCells(RingTracer& tracer, TrimDiskOffsets& disk, const std::vector<std::vector<GlobalCell>>& lists,
                      bool last, const CellWindow& window, CellSet& cells, std::vector<int64_t>& candidates) const;
  /// A break's outline as tracing takes it before the vertices are decided in turn: the points of the first ring
  /// that `TraceOuterPolygon` would trace, if any candidate lies in the cells.
  struct RingAhead {
    bool found = false;
    std::vector<Vertex> points;
  };
  /// Loads a break's cells and traces its first ring with `tracer` and `disk`. It reads only the facility's range and
  /// writes nothing of the builder's, so facilities may be traced ahead on several threads at once.
  void TraceRingAhead(RingTracer& tracer, TrimDiskOffsets& disk, const FacilityRange& range, size_t b,
                      RingAhead& ahead) const;
  /// The corners of each facility's settled cells as vertex keys, sorted and each once.
  using SettledCorners = std::unordered_map<uint32_t, std::vector<uint64_t>>;
  std::vector<uint64_t> SettledCornerKeys(uint32_t facility) const;
  /// The corners where the settled cells of three or more of a facility's neighbours meet, itself among them, which
  /// its polygons keep; `corners` holds those of every neighbour.
  static std::vector<uint64_t> JunctionVertices(const std::vector<uint32_t>& neighbours, const SettledCorners& corners);

  CellPolygonSettings settings_;
  EdgeCells straight_;
  double trim_ = 0;  ///< In map units; not above 0 for no trim.
  uint32_t trimCells_ = 0;
  /// Whether the raster can be laid: a grid whose corner lies beyond a double, or a trim of more cells than the
  /// raster's numbers hold, draws no polygon, as an infinite trim draws none.
  bool drawable_ = true;
  uint32_t maxEdgeSpanCells_ = 0;
  bool keepLargestRingOnly_ = false;

  std::map<uint32_t, FacilityRange> ranges_;
  std::unordered_map<uint32_t, Envelope> facility_envelopes_;
  ElementGridIndex facility_index_;
  ElementGridIndex record_index_;
  std::vector<uint32_t> found_records_;
  Envelope working_extent_;
  std::unordered_map<uint64_t, uint8_t> vertex_kept_;
  std::unordered_set<uint64_t> locked_vertices_;
  TrimDiskOffsets trim_disk_;
  RingTracer tracer_;
  std::vector<int64_t> part_cells_;
  /// The extent of each prepared record's part, by the record's place; empty where the records are not prepared so.
  std::vector<Envelope> record_extents_;
};

/// Who crosses the trim of a polygon, for the speed at which it is crossed.
enum class TrimCrossing { kDriving, kWalking };

/// How long a trim takes to cross at the speed of a car or of a walker, along a way half as long again as the trim.
Minutes TrimDistanceToMinutes(Meters trim, TrimCrossing crossing);

/// Cuts each record where its cost crosses a break, so that no piece spans one; what lies beyond the last break goes.
void SplitRecordsAtBreaks(std::vector<ServiceAreaLineRecord>& records, const std::vector<double>& breaks);
/// The breaks above the least from cost of the records, in their order.
std::vector<double> BreaksAboveMinimumCost(std::span<const ServiceAreaLineRecord> records,
                                           const std::vector<double>& breaks);
Envelope RecordsEnvelope(const std::vector<ServiceAreaLineRecord>& records);
/// The order of envelopes by minimum x, empty ones first. Two empty envelopes are equal, so that this is an order that
/// a sort may be given.
bool EnvelopeBefore(const Envelope& a, const Envelope& b);
/// The envelopes with every group of overlapping ones replaced by the box round them, so that an area that they
/// cover is loaded once; ordered by minimum x.
std::vector<Envelope> MergeOverlappingEnvelopes(std::vector<Envelope> envelopes);
/// A new polygon without rings.
Ref<Geometry> NewEmptyPolygon();
/// Whether the polygon is there and holds a ring of three points or more.
bool HasArea(const Ref<Geometry>& polygon);
/// `polygon` less `other`, without the slivers narrower than `sliver_width` that the difference leaves; nothing
/// changes when either is null.
void SubtractPolygon(Ref<Geometry>& polygon, const Ref<Geometry>& other, double sliver_width);
/// Turns the disks of a result into rings: each polygon but the first less the one before it, without the slivers
/// narrower than `sliver_width` that the difference leaves.
void SplitPolygonsAtBreaks(FacilityPolygonResult& result, double sliver_width);
/// The polygon without its rings that are narrower than `width`. Where two outlines run along each other, an overlay
/// of them leaves such rings, of no area but with vertices a hair apart, which a projection or a rounding of the
/// coordinates folds onto each other.
Ref<Geometry> WithoutSlivers(const Geometry& polygon, double width);
/// Removes points of the run (by making them NaN) so that the outline stays within `tolerance`; the ends stay.
void ThinVertexRun(std::span<Vertex> run, double tolerance);

}  // namespace kovu
