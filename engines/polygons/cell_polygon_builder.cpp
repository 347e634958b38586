/*
 * Turns street records, each with a cost at either end, into polygons of what lies within each
 * break cost, by marking grid cells, growing them by a trim and tracing their outline.
 * PrepareRecords comes first: it cuts records at the breaks and fills the ranges, extents and
 * working extent that window sizing and VertexKey read. For each break the chosen records are then
 * marked in a window, stamped with the trim's disk and traced, and RingToPolygon thins the ring
 * into vertices. Its decisions stay in vertex_kept_, so rings that share a border share its
 * vertices. Polygons run from the lowest break up, and taking each from the next turns them into
 * bands.
 */
#include "engines/polygons/cell_polygon_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "platform/geometry/topology.h"

namespace kovu {
namespace {

// The floor of RingToPolygon's tolerance: with cells of 10 a generalization of 5 is raised to
// 13.33. The corners of a diagonal stair of single cells lie about 0.71 cells from its chord, so
// such stairs are flattened.
constexpr double kMinimumGeneralization = 1.333;  // cells
// Compared with >, so eleven records are the first count whose break ends are shortened.
constexpr size_t kRecordsBeforeBreakEndTrim = 10;
// Compared with >, so a gap ring of 81 entries is the first one looked at as a hole.
constexpr size_t kSmallestHoleRing = 80;  // cell entries of a gap ring
constexpr double kRecordIndexCells = 50;  // index cells per side of a cell of the records' grid
/// A trim is crossed along a way half as long again as itself, at these speeds.
constexpr double kTrimDetour = 1.5;
constexpr double kCarMetersPerSecond = 10.0;
constexpr double kWalkerMetersPerSecond = 1.388;
constexpr double kSecondsPerMinute = 60.0;

// An empty envelope stays empty, so that growing it cannot invent an extent.
void Inflate(Envelope& envelope, double dx, double dy) {
  if (envelope.IsEmpty()) return;
  envelope.xmin -= dx, envelope.xmax += dx;
  envelope.ymin -= dy, envelope.ymax += dy;
}

// Holds the two ends alone: a street that winds can run outside it, which is why windows are sized
// by the extents of the marked cells instead.
Envelope EndsOf(const ServiceAreaLineRecord& record) {
  Envelope envelope;
  envelope.Add(Vertex{record.from_x, record.from_y});
  envelope.Add(Vertex{record.to_x, record.to_y});
  return envelope;
}

// Vertex arrays mark a missing entry with NaN rather than erasing it, so that points, keys, free
// and fixed keep the same index for the same corner. Only x is tested; the code that empties a
// vertex sets both.
bool IsEmptyPoint(const Vertex& point) { return std::isnan(point.x); }

/// Twice the area that the ring of points encloses: negative clockwise. Taken from the first point, so that map
/// coordinates of millions of units keep the digits of a small ring.
double TwiceSignedArea(std::span<const Vertex> ring) {
  if (ring.empty()) return 0;
  const Vertex origin = ring.front();
  double twice_area = 0;
  // The modulo closes the ring, so the first point need not be repeated; if it is, the extra edge
  // adds zero. The unit square (0,0), (0,1), (1,1), (1,0) runs clockwise and gives 0 - 1 - 1 + 0 =
  // -2.
  for (size_t i = 0; i < ring.size(); ++i) {
    const Vertex& a = ring[i];
    const Vertex& b = ring[(i + 1) % ring.size()];
    twice_area += (a.x - origin.x) * (b.y - origin.y) - (b.x - origin.x) * (a.y - origin.y);
  }
  return twice_area;
}

}  // namespace

Ref<Geometry> NewEmptyPolygon() { return Make<Geometry>(GeometryType::kPolygon); }

// Counts vertices over the whole geometry and measures nothing: null, empty and two-vertex
// polygons fail.
bool HasArea(const Ref<Geometry>& polygon) { return polygon && !polygon->IsEmpty() && polygon->VertexCount() > 2; }

// With either side null the polygon stays as it is, so a break without a polygon takes nothing
// from the next one.
void SubtractPolygon(Ref<Geometry>& polygon, const Ref<Geometry>& other, double sliver_width) {
  if (polygon && other) polygon = WithoutSlivers(*Simplified(*Difference(*polygon, *other)), sliver_width);
}

// Turns polygons that each hold all up to their break into bands, so they must come in ascending
// order of break. With breaks 5, 10 and 15 the third loses the second while that is still whole,
// then the second loses the first; the first stays a disk. Going upwards, the third would lose
// only the band from 5 to 10 and keep the middle.
void SplitPolygonsAtBreaks(FacilityPolygonResult& result, double sliver_width) {
  // From the last down, so that each takes away the disk of the break before, not its ring.
  for (size_t i = result.polygons.size(); i-- > 1;)
    SubtractPolygon(result.polygons[i], result.polygons[i - 1], sliver_width);
}

// Judges rings one at a time and keeps or drops them whole, holes included; their direction does
// not matter because the area is taken absolute. A ring without area is dropped whatever the
// width, zero included.
Ref<Geometry> WithoutSlivers(const Geometry& polygon, double width) {
  Ref<Geometry> kept = polygon.NewLike(polygon.Type());
  for (size_t part = 0; part < polygon.PartCount(); ++part) {
    const std::span<const Vertex> ring = polygon.Part(part);
    if (ring.empty()) continue;
    // Taken from the first vertex, so that map coordinates of millions of units keep the digits of a thin ring.
    const Vertex origin = ring.front();
    double twice_area = 0;
    double perimeter = 0;
    // Stops at the last stored edge, so a part has to repeat its first vertex at the end; an open
    // ring would lose its closing edge from both sums.
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
      const double x0 = ring[i].x - origin.x, y0 = ring[i].y - origin.y;
      const double x1 = ring[i + 1].x - origin.x, y1 = ring[i + 1].y - origin.y;
      twice_area += x0 * y1 - x1 * y0;
      perimeter += std::hypot(x1 - x0, y1 - y0);
    }
    // Twice the area over the perimeter is half the width of a thin ring.
    const double half_width = perimeter > 0 ? std::abs(twice_area) / perimeter : 0;
    if (half_width > 0 && 2 * half_width >= width) kept->AddPart(ring);
  }
  return kept;
}

namespace {

// With keep_largest the result is a single outer ring: the holes go as well as the other parts.
// Without it, or with fewer than two parts, the simplified polygon is returned whole.
Ref<Geometry> SimplifyPolygon(const Geometry& polygon, bool keep_largest) {
  Ref<Geometry> simple = Simplified(polygon);
  if (!keep_largest || simple->PartCount() < 2) return simple;
  // The outer ring with the most points; holes of a simplified polygon turn the other way.
  size_t best = 0, best_count = 0;
  for (size_t part = 0; part < simple->PartCount(); ++part) {
    const auto ring = simple->Part(part);
    double twice_area = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) twice_area += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    const bool outer = twice_area < 0;  // clockwise
    if (outer && ring.size() > best_count) best = part, best_count = ring.size();
  }
  // No part ran clockwise with any points, so there is no ring to prefer and the simplified
  // polygon is returned as it is.
  if (best_count == 0) return simple;
  return MakePolygon(simple->Part(best));
}

}  // namespace

Minutes TrimDistanceToMinutes(Meters trim, TrimCrossing crossing) {
  const double meters_per_second = crossing == TrimCrossing::kWalking ? kWalkerMetersPerSecond : kCarMetersPerSecond;
  return Minutes(trim.value * kTrimDetour / meters_per_second / kSecondsPerMinute);
}

// Cuts records so that none crosses a break, which lets later steps take or leave a record whole.
// The breaks must ascend for the binary search. The loop reads the size anew each time, so a rest
// appended at the end is cut again at the following break: 2 to 12 with breaks 5 and 10 becomes 2
// to 5 and 5 to 10, and what lies past 10 is dropped.
void SplitRecordsAtBreaks(std::vector<ServiceAreaLineRecord>& records, const std::vector<double>& breaks) {
  for (size_t i = 0; i < records.size(); ++i) {
    ServiceAreaLineRecord& record = records[i];
    // The first break strictly above the start: a rest that begins at a break is not cut there
    // again, which would never end.
    const auto next = std::upper_bound(breaks.begin(), breaks.end(), record.from_cost);
    if (next == breaks.end() || record.to_cost <= *next) continue;
    const double v = *next;
    // The divisor is positive, since the break lies above the start and below the end. For 2 to 12
    // cut at 5, t is 0.3, and a length of 100 becomes 30 and 70.
    const double t = (v - record.from_cost) / (record.to_cost - record.from_cost);
    ServiceAreaLineRecord split = record;
    split.from_source_position += t * (record.to_source_position - record.from_source_position);
    split.from_x += t * (record.to_x - record.from_x);
    split.from_y += t * (record.to_y - record.from_y);
    split.length *= 1 - t;
    split.from_cost = v;
    ServiceAreaLineRecord& shortened = records[i];
    // The cut is copied from the rest rather than computed again, so that both pieces meet in
    // exactly the same point.
    shortened.to_source_position = split.from_source_position;
    shortened.to_x = split.from_x;
    shortened.to_y = split.from_y;
    // Set to the break itself, not interpolated: MarkRecordEdgeCells finds the ranges stopped at a
    // break with ==, and a rounded value would miss them.
    shortened.to_cost = v;
    shortened.length *= t;
    // Past the last break no polygon needs the rest, so it is not stored.
    if (next + 1 != breaks.end()) records.push_back(split);  // invalidates `record`; it is not used again
  }
}

// Drops the breaks that no record starts below, as they hold no stretch of street: with a least
// cost of 3, breaks 2, 3 and 5 leave 5. Without records the least stays at the largest double, so
// no break is left and the callers' loops do nothing.
std::vector<double> BreaksAboveMinimumCost(std::span<const ServiceAreaLineRecord> records,
                                           const std::vector<double>& breaks) {
  double least = std::numeric_limits<double>::max();
  for (const ServiceAreaLineRecord& record : records) least = std::min(least, record.from_cost);
  std::vector<double> above;
  for (double value : breaks) {
    if (value > least) above.push_back(value);
  }
  return above;
}

Envelope RecordsEnvelope(const std::vector<ServiceAreaLineRecord>& records) {
  Envelope envelope;
  for (const ServiceAreaLineRecord& record : records) envelope.Add(EndsOf(record));
  return envelope;
}

// Empty boxes sort first and count as equal to one another, because their bounds have no
// meaningful order; std::sort needs that consistency.
bool EnvelopeBefore(const Envelope& a, const Envelope& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && !b.IsEmpty();
  return a.xmin < b.xmin;
}

// Returns boxes that no longer meet, without the empty ones. Each further pass has fewer boxes
// than the last, so the loop ends; an empty input comes back at once.
std::vector<Envelope> MergeOverlappingEnvelopes(std::vector<Envelope> envelopes) {
  std::sort(envelopes.begin(), envelopes.end(), EnvelopeBefore);
  // A merged box can meet one that none of its parts met: passes repeat until one merges nothing.
  for (;;) {
    std::vector<Envelope> merged;
    for (size_t i = 0; i < envelopes.size(); ++i) {
      if (envelopes[i].IsEmpty()) continue;
      Envelope box = envelopes[i];
      for (size_t k = i + 1; k < envelopes.size(); ++k) {
        if (envelopes[k].IsEmpty()) continue;
        // The order by xmin allows the early stop. It is tested against the unmerged box, so one
        // that only the grown box reaches waits for the next pass: with x from 0 to 4, 3 to 8 and
        // 7 to 9 at the same height, the first pass makes 0 to 8 and the second takes in the
        // third.
        if (envelopes[k].xmin > envelopes[i].xmax) break;
        // The absorbed box is emptied in place, so the outer loop skips it. The merged box keeps
        // its own xmin, the least of its parts, so the next pass finds the list still sorted.
        if (envelopes[k].Intersects(box)) box.Add(envelopes[k]), envelopes[k] = {};
      }
      merged.push_back(box);
    }
    if (merged.size() == envelopes.size()) return merged;
    envelopes = std::move(merged);
  }
}

// Empties the dropped points in place instead of erasing them, so that the run stays in step with
// its keys. Both ends are kept in every case, and a run of one or two points is left alone.
void ThinVertexRun(std::span<Vertex> run, double tolerance) {
  if (run.size() <= 2) return;
  tolerance = std::abs(tolerance);
  // Douglas and Peucker's halving: a point stays when it lies further than the tolerance from the chord of its part.
  std::vector<std::pair<size_t, size_t>> parts{{0, run.size() - 1}};
  // The parts wait on a list instead of in recursive calls, so a ring of very many points does not
  // deepen the call stack.
  std::vector<bool> keep(run.size(), false);
  keep.front() = keep.back() = true;
  while (!parts.empty()) {
    const auto [a, b] = parts.back();
    parts.pop_back();
    const Vertex& p = run[a];
    const Vertex& q = run[b];
    const double dx = q.x - p.x, dy = q.y - p.y, chord = std::hypot(dx, dy);
    // Below any tolerance, which is made non-negative above: a part without inner points is
    // therefore never split.
    double worst = -1;
    size_t worst_at = a;
    for (size_t i = a + 1; i < b; ++i) {
      // The cross product over the chord's length is the distance from its line: for (5,1) between
      // (0,0) and (10,0) it is 10 / 10 = 1, which a tolerance of 1.333 drops. Where both ends
      // coincide, as in a closed run, there is no line and the distance from that point is used.
      const double offset = chord > 0 ? std::abs(dy * (run[i].x - p.x) - dx * (run[i].y - p.y)) / chord
                                      : std::hypot(run[i].x - p.x, run[i].y - p.y);
      if (offset > worst) worst = offset, worst_at = i;
    }
    if (worst > tolerance) {
      keep[worst_at] = true;
      parts.emplace_back(a, worst_at);
      parts.emplace_back(worst_at, b);
    }
  }
  for (size_t i = 0; i < run.size(); ++i) {
    if (!keep[i]) run[i].x = run[i].y = std::numeric_limits<double>::quiet_NaN();
  }
}

CellPolygonBuilder::CellPolygonBuilder(CellPolygonSettings settings) : settings_(std::move(settings)) {
  // PrepareRecords looks the ids up by binary search and needs them in order.
  std::sort(settings_.excluded_source_ids.begin(), settings_.excluded_source_ids.end());
  trim_ = settings_.trim_distance;
  const double cs = settings_.grid.cell_size;
  // Beyond this the offsets of a trim's disk no longer fit the window's 32-bit cell steps.
  constexpr double kMostTrimCells = 20000;
  // In cells: a trim that is a whole number of cells but for rounding takes that many cells, not one more.
  constexpr double kWholeCellsSlack = 1e-9;
  // Rounded up, so that the cells cover the whole trim: 105 at a cell size of 10 takes 11 cells,
  // while a quotient of 10.0000000001 still takes 10.
  const double trim_cells = trim_ > 0 ? std::ceil(trim_ / cs - kWholeCellsSlack) : 0;
  // Decided before the cast below, which is undefined for a value too large for 32 bits. The entry
  // points return without polygons when this is false.
  drawable_ =
      std::isfinite(settings_.grid.origin_x) && std::isfinite(settings_.grid.origin_y) && trim_cells <= kMostTrimCells;
  trimCells_ = drawable_ ? static_cast<uint32_t>(trim_cells) : 0;
}

// Maps each facility to its first and last position, both inclusive: ids 4, 4, 7 give 0 to 1 and 2
// to 2. The records have to be grouped by facility first, which the sort in PrepareRecords sees
// to.
void CellPolygonBuilder::BuildFacilityRanges(const std::vector<ServiceAreaLineRecord>& records,
                                             std::map<uint32_t, FacilityRange>& ranges) {
  ranges.clear();
  for (size_t first = 0; first < records.size();) {
    size_t last = first;
    while (last + 1 < records.size() && records[last + 1].facility_id == records[first].facility_id) ++last;
    // A facility whose records are not together keeps its last run.
    ranges[records[first].facility_id] = FacilityRange{.first = first, .last = last};
    first = last + 1;
  }
}

double CellPolygonBuilder::LargestIndexCellSize() const { return settings_.grid.cell_size; }

// Indexes the facilities' boxes in cells of twenty times the smaller of their mean width and mean
// height: means of 300 and 200 give 4000. There must be at least one facility, as the means divide
// by their number.
void CellPolygonBuilder::IndexFacilities() {
  Envelope all;
  double widths = 0, heights = 0;
  for (const auto& [facility, envelope] : facility_envelopes_) {
    all.Add(envelope);
    widths += envelope.Width(), heights += envelope.Height();
  }
  const double count = static_cast<double>(facility_envelopes_.size());
  double cell = 20 * std::min(widths / count, heights / count);
  // Streets that all run straight along one axis have a mean width or height of zero, which would
  // give the index cells no size. The negated test catches NaN too.
  if (!(cell > 0)) cell = 10 * LargestIndexCellSize();
  Inflate(all, 10 * cell, 10 * cell);
  facility_index_.Init(all, cell, facility_envelopes_.size());
  for (const auto& [facility, envelope] : facility_envelopes_) facility_index_.Insert(facility, envelope);
}

// Stores positions in the records as the index's ids, so the records may not be sorted, erased or
// added to afterwards. The facility envelopes must already be filled, for they give the index its
// extent.
void CellPolygonBuilder::IndexRecords(const std::vector<ServiceAreaLineRecord>& records) {
  Envelope all;
  for (const auto& [facility, envelope] : facility_envelopes_) all.Add(envelope);
  record_index_.Init(all, kRecordIndexCells * LargestIndexCellSize(), records.size());
  for (size_t i = 0; i < records.size(); ++i) record_index_.Insert(static_cast<uint32_t>(i), EndsOf(records[i]));
}

// Readies the records and the state derived from them. The order matters: exclusion and cutting
// change the list, sorting moves it, and the ranges and extents hold positions in it, so they come
// last. After this call the caller must leave the order of the records alone.
void CellPolygonBuilder::PrepareRecords(std::vector<ServiceAreaLineRecord>& records, RecordUse use,
                                        const std::vector<double>& breaks) {
  if (!settings_.excluded_source_ids.empty()) {
    // Left out, a source parts a facility's streets into pieces, which are merged as the areas of their own; without
    // one, each facility's streets are one area.
    if (use == RecordUse::kMerged) {
      for (ServiceAreaLineRecord& record : records) record.facility_id = record.sequence;
    }
    std::erase_if(records, [&](const ServiceAreaLineRecord& record) {
      return std::binary_search(settings_.excluded_source_ids.begin(), settings_.excluded_source_ids.end(),
                                record.source_id);
    });
  }
  // Cut before sorting, because the rests are appended at the end; each carries its facility's id,
  // and the sort brings it to the others.
  SplitRecordsAtBreaks(records, breaks);
  // Overlapping polygons choose their records by scanning the whole list, so they need no
  // grouping.
  if (use != RecordUse::kOverlapping) {
    std::sort(records.begin(), records.end(), [](const ServiceAreaLineRecord& a, const ServiceAreaLineRecord& b) {
      return a.facility_id < b.facility_id;
    });
  }
  BuildFacilityRanges(records, ranges_);
  facility_envelopes_.clear();
  // Round the cells of the facility's streets, which a stored index may run far from their ends.
  FindRecordExtents(records);
  // record_extents_ runs parallel to the records, one box for each position.
  for (size_t i = 0; i < records.size(); ++i) facility_envelopes_[records[i].facility_id].Add(record_extents_[i]);
  // Polygons that share no area size the windows of their markings by them too, and so do a facility's own.
  if (use == RecordUse::kMerged) record_extents_ = {};
  if (facility_envelopes_.empty()) return;
  if (use == RecordUse::kShared) IndexFacilities();
  working_extent_ = {};
  for (const auto& [facility, envelope] : facility_envelopes_) working_extent_.Add(envelope);
  // By the trim that the polygons grow by, which polygons that share no area leave out while their cells are marked:
  // the vertices of their outlines must lie within the extent, or their keys would be those of others.
  const double trim = settings_.trim_distance;
  if (trim > 0) Inflate(working_extent_, 10 * trim, 10 * trim);
  // Grows each side by the longer side plus a cell: an extent of 1000 by 400 with cells of 10 and
  // no trim grows by 1010 all round, to 3020 by 2420. Corners of grown cells thus keep keys of
  // their own.
  const double grow = std::max(working_extent_.Width(), working_extent_.Height()) + settings_.grid.cell_size;
  Inflate(working_extent_, grow, grow);
}

// The margin is in cells: a trim of 10 and a longest record of 30 give 42. Callers step to cell +
// width and cell - width without asking whether that row exists, and rely on this border.
CellWindow CellPolygonBuilder::WindowAround(const Envelope& envelope, int64_t extra_margin) const {
  // Two cells beyond the trim and the longest record, so that the walks never reach the window's sides.
  return CellWindow(settings_.grid, envelope, int64_t{trimCells_} + extra_margin + 2);
}

// Sizes the window for the records of one break. It uses the stored extents while they exist.
CellWindow CellPolygonBuilder::SizeWindowForRecords(const std::vector<ServiceAreaLineRecord>& records,
                                                    const std::vector<size_t>& chosen) {
  Envelope envelope;
  double span = 0;
  for (size_t i : chosen) {
    envelope.Add(record_extents_.empty() ? Cells().PartExtent(records[i]) : record_extents_[i]);
    span =
        std::max({span, std::abs(records[i].to_x - records[i].from_x), std::abs(records[i].to_y - records[i].from_y)});
  }
  // This only ever grows, so later windows get at least the margin of earlier ones. A longest side
  // of 95 with cells of 10 counts as 10.
  maxEdgeSpanCells_ = std::max(maxEdgeSpanCells_, static_cast<uint32_t>(std::ceil(span / settings_.grid.cell_size)));
  return WindowAround(envelope, maxEdgeSpanCells_);
}

// Readies a set for the cells of one window; cell numbers have meaning only within the window they
// were made for. Paging starts at 67,108,864 cells, for instance 8192 by 8192.
void CellPolygonBuilder::SizeSet(CellSet& set, const CellWindow& window) {
  constexpr int64_t kPagedFrom = 0x4000000;
  set.SetPaged(window.CellCount() >= kPagedFrom);
  set.SetColumns(window.Width());
  set.Reset(window.CellCount());
}

namespace {

/// How many of a range's cells to keep: those from its start up to the last one that lies at least the trim (in whole
/// cells) from its last cell, and at least the one where it starts.
size_t CellsBeforeBreakEnd(const std::vector<int64_t>& cells, const CellWindow& window, uint32_t trim_cells) {
  // Expects the cells in order, from where the range starts to where the search stopped. In a
  // straight row of eight with a trim of three, the walk back from the end first reaches distance
  // 3 at k = 3, so 8 - 3 = 5 are kept. A range no longer than the trim, or one that never gets
  // that far from its end, keeps one cell.
  size_t kept = 1;
  if (cells.size() > trim_cells) {
    const int64_t end = cells.back();
    size_t k = 1;
    for (; k < cells.size(); ++k) {
      const int64_t cell = cells[cells.size() - 1 - k];
      const double dc = static_cast<double>(window.ColumnIn(cell) - window.ColumnIn(end));
      const double dr = static_cast<double>(window.RowIn(cell) - window.RowIn(end));
      // The distance is cut to whole cells: two across and two up is 2.83, counts as 2 and does
      // not yet satisfy a trim of 3.
      if (static_cast<uint32_t>(std::hypot(dc, dr)) >= trim_cells) break;
    }
    if (k < cells.size()) kept = cells.size() - k;
  }
  return kept;
}

}  // namespace

// Marks the cells of the chosen records in the set and reports the first and highest cell, the
// number of marks and the highest cost reached. A cell that several records cross is counted once
// for each, so the count can exceed the cells in the set. No marks leave the start cell negative,
// which callers test.
template <class Number>
CellPolygonBuilder::Marking CellPolygonBuilder::MarkRecordEdgeCells(std::vector<int64_t>& part_cells, CellSet& set,
                                                                    const CellWindow& window,
                                                                    std::span<const ServiceAreaLineRecord> records,
                                                                    const std::vector<Number>& chosen,
                                                                    double break_value, RegionSets regions) const {
  Marking marking;
  // Counted over all the records, not those chosen for this break: a break reached by only a few ranges ends them
  // where the search stopped as well as one reached by many.
  const bool shorten_break_ends = records.size() > kRecordsBeforeBreakEndTrim && trimCells_ > 0;
  const int64_t w = window.Width();
  const int64_t neighbours[] = {-1, 1, w - 1, w, w + 1, -w - 1, -w, 1 - w};
  for (const Number r : chosen) {
    if (CellSet* done = regions.marked_records) {
      // While regions are seeded, a record taken by an earlier region is not marked again.
      if (done->Contains(static_cast<int64_t>(r))) continue;
      done->Add(static_cast<int64_t>(r));
    }
    const ServiceAreaLineRecord& record = records[r];
    // Taken before the test for cells: a record that yields none still tells how far the search
    // came, and callers use that to decide whether a further break is worthwhile.
    marking.reached = std::max(marking.reached, record.to_cost);
    Cells().PartCells(record, window, part_cells);
    // Must be skipped here: shortening resizes to at least one entry and would turn an empty list
    // into cell 0.
    if (part_cells.empty()) continue;
    // A range that the search stopped at the break gives up its last cells, those within the trim of where it ends,
    // to the trim, which grows them back; the polygon then ends where the search did. They are measured from that end:
    // where a street winds, as many cells from the other end could reach farther back than the trim grows. The cell
    // where the range starts stays, so that a facility whose ranges all end within the trim of it still has its
    // polygon.
    if (shorten_break_ends && record.to_cost == break_value) {
      part_cells.resize(CellsBeforeBreakEnd(part_cells, window, trimCells_));
    }
    for (int64_t cell : part_cells) {
      if (marking.markedStartCell < 0) marking.markedStartCell = cell;
      marking.highest = std::max(marking.highest, cell);
      set.Add(cell);
      ++marking.markedCellCount;
      // The extent and the neighbours are gathered for region seeding alone; a caller that passes
      // no marked_records gets neither.
      if (regions.marked_records) {
        marking.extent.Add(window.ColumnIn(cell), window.RowIn(cell));
        if (regions.neighbour_cells) {
          for (int64_t offset : neighbours) regions.neighbour_cells->Add(cell + offset);
        }
      }
    }
  }
  return marking;
}

// Marks one region for the seeding. The box is replaced and the largest cell is a maximum carried
// over the calls, while the current cell keeps its former value when nothing was marked.
void CellPolygonBuilder::BuildCellRegion(RegionSeeding& seeding, CellSet& region,
                                         std::span<const ServiceAreaLineRecord> elements,
                                         const std::vector<uint32_t>& numbers, double break_value, CellBox& box,
                                         int64_t& current, int64_t& largest) {
  const Marking marking = MarkRecordEdgeCells(part_cells_, region, seeding.Window(), elements, numbers, break_value,
                                              {seeding.Consumed(), &seeding.Preferred()});
  seeding.CountRegionCells(marking.markedCellCount);
  box = marking.extent;
  if (marking.markedStartCell >= 0) current = marking.markedStartCell;
  largest = std::max(largest, marking.highest);
}

// Marks the records of one group, grows them by the trim and returns the outline in ring, sorted
// and without repeats. An empty ring means that nothing was marked. With spans given, ring holds
// the outlines of all parts and spans their rows; with null it holds one outline.
CellPolygonBuilder::Marking CellPolygonBuilder::MarkRecordGroupCells(
    RingTracer& tracer, TrimDiskOffsets& disk, std::vector<int64_t>& part_cells, CellSet& set, const CellWindow& window,
    const std::vector<ServiceAreaLineRecord>& records, const std::vector<size_t>& chosen, double break_value, bool fill,
    std::vector<int64_t>& ring, std::vector<CellSet::Span>* spans) const {
  ring.clear();
  if (spans) spans->clear();
  const Marking marking =
      MarkRecordEdgeCells(part_cells, set, window, std::span(records), chosen, break_value, RegionSets{});
  if (marking.markedCellCount == 0) return marking;
  // The trace starts from the highest marked cell: nothing is north of it.
  GrowByTrim(tracer, disk, set, window, marking.highest, fill, marking, ring, spans);
  return marking;
}

// Lists, as steps in cell number, what a disk of the trim's radius covers on each side and in each
// quadrant of a cell. A step of one row is the window's width, north being up in number, so the
// lists suit only windows of that width and are rebuilt for each growth.
void CellPolygonBuilder::BuildTrimDiskOffsets(int64_t width, TrimDiskOffsets& disk) const {
  for (auto& offsets : disk) offsets.clear();
  if (trim_ <= 0 || trimCells_ == 0) return;
  const int32_t r = static_cast<int32_t>(trimCells_);
  const int32_t w = static_cast<int32_t>(width);
  for (int32_t i = 1; i <= r; ++i) {
    disk[static_cast<int>(Side::kWest)].push_back(-i);
    disk[static_cast<int>(Side::kEast)].push_back(i);
    disk[static_cast<int>(Side::kNorth)].push_back(i * w);
    disk[static_cast<int>(Side::kSouth)].push_back(-i * w);
  }
  const int quadrant_base = 4;
  const std::pair<int, int> directions[] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};  // by Quadrant
  for (int q = 0; q < 4; ++q) {
    // Starts at 1 because the axes belong to the four sides. With a radius of 2 a quadrant holds
    // just (1,1), as (1,2) lies 2.24 away; at a width of 100 the first quadrant's step is -1 + 100
    // = 99.
    for (int32_t x = 1; x <= r; ++x) {
      for (int32_t y = 1; y <= r; ++y) {
        if (std::hypot(x, y) <= r) {
          disk[quadrant_base + q].push_back(directions[q].first * x + directions[q].second * y * w);
        }
      }
    }
  }
}

// Grows the marked cells by the trim and outlines the result. It first looks for a trace of a main
// part, then stamps the disk along the outlines, and last traces the grown area. The start must be
// a marked cell with nothing north of it.
void CellPolygonBuilder::GrowByTrim(RingTracer& tracer, TrimDiskOffsets& disk, CellSet& set, const CellWindow& window,
                                    int64_t start, bool fill, const Marking& marking, std::vector<int64_t>& ring,
                                    std::vector<CellSet::Span>* spans) const {
  if (!set.Contains(start)) return;
  BuildTrimDiskOffsets(window.Width(), disk);
  const TraceOptions outline{.sides = true, .visited = true};
  tracer.TraceRing(set, window, start, outline);
  // A ring far shorter than the perimeter of the marked area is that of an island: step to a larger part.
  const auto perimeter_scale = [](uint64_t cells) { return static_cast<size_t>(2 * std::sqrt(double(cells))); };
  // The scale is twice the root of the count, half the perimeter of a square of that many cells:
  // 10,000 marks give 200, and a ring of 50 is taken for an island. Up to 128 marks the first
  // trace is accepted as it is.
  if (tracer.Cells().size() < perimeter_scale(marking.markedCellCount) && marking.markedCellCount > 128) {
    const int64_t count = set.Count();
    const size_t limit = perimeter_scale(static_cast<uint64_t>(count));
    std::vector<std::vector<int64_t>> rings;
    while (tracer.Cells().size() < limit && count > 128) {
      // Rings already tried are collected, so that NextStartCell passes over all that they
      // enclose.
      rings.push_back(tracer.Cells());
      const int64_t next = NextStartCell(set, window, start, rings);
      if (next == start) break;
      start = next;
      tracer.TraceRing(set, window, start, outline);
      if (start == marking.markedStartCell) break;
    }
  }
  std::vector<int64_t> tops;
  // The other parts go first, while the last trace still matches the marked cells. Were the main
  // part grown before, its new outline would lie outside what that trace encloses, and it would be
  // taken for another part and grown twice.
  StampOtherParts(tracer, disk, set, window);
  StampTrimDisk(tracer, disk, set, window, start, tops);
  if (spans) {
    // The parts are carried on as areas of their own, each with its outline.
    OutlineEveryPart(set, window, ring, *spans);
  } else {
    tracer.TraceRing(set, window, start, {.visited = true});
    // The start can still lead to a short ring, so the tops of the lower runs in its column are
    // tried until one is long enough or none is left.
    for (size_t top = 0; tracer.Cells().size() < perimeter_scale(marking.markedCellCount) && top < tops.size(); ++top) {
      tracer.TraceRing(set, window, tops[top], {.visited = true});
    }
    ring = tracer.Cells();
    if (fill) FillRingInterior(set, ring, tracer.Visited(), true);
  }
  // A walk can pass a narrow place twice. TraceOuterPolygon needs the order as well, since it
  // takes the highest cells from the back.
  std::sort(ring.begin(), ring.end());
  ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
}

// Finds the highest cell below the start that lies outside the collected rings and has no marked
// cell north of it, so that a trace can begin there. Returning the start itself means that there
// is none.
int64_t CellPolygonBuilder::NextStartCell(const CellSet& set, const CellWindow& window, int64_t start,
                                          std::vector<std::vector<int64_t>>& rings) {
  CellSet done;
  SizeSet(done, window);
  FillRings(done, rings, window);
  CellSetIterator down(false);
  down.Start(set, start);
  for (int64_t cell = down.Next(); cell >= 0; cell = down.Next()) {
    if (cell > 0 && cell < start && !done.Contains(cell) && !set.Contains(cell + window.Width())) return cell;
  }
  return start;
}

// Rebuilds a filled area in this window from cells held in grid numbers. It returns the last cell
// of the resulting ring, or -1 when there is no cell to trace.
int64_t CellPolygonBuilder::LoadFilledOuterRing(RingTracer& tracer, CellSet& set, const CellWindow& window,
                                                const std::vector<GlobalCell>& cells, std::vector<int64_t>& ring) {
  ring = window.ToLocal(cells);
  if (ring.empty()) return -1;
  // The highest number lies in the topmost row, so nothing is north of it.
  const int64_t start = *std::max_element(ring.begin(), ring.end());
  set.AddList(ring);
  tracer.TraceRing(set, window, start, {.visited = true});
  ring = tracer.Cells();
  FillRingInterior(set, ring, tracer.Visited(), true);
  ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
  return ring.back();
}

// Stamping the outline is enough, since growth can only add cells beyond it. The trace must have
// been made with its sides recorded. The disk's first four lists go by side and the next four by
// quadrant, as BuildTrimDiskOffsets fills them.
void CellPolygonBuilder::StampAlong(CellSet& set, const RingTracer& trace, const TrimDiskOffsets& disk) {
  for (const auto& [side, cell] : trace.Sides()) set.AddOffsets(cell, disk[static_cast<int>(side)]);
  for (const auto& [quadrant, cell] : trace.Corners()) {
    set.AddOffsets(cell, disk[4 + static_cast<int>(quadrant)]);
  }
}

// Traces each part of the cells once, from the top down, and hands the trace to visit. The caller
// fills done beforehand with what should be passed over; each part's interior is added to it, so
// islands within an outline are not visited. The cells must not change during the walk.
template <class Visit>
void CellPolygonBuilder::ForEachPart(const CellSet& cells, const CellWindow& window, CellSet& done,
                                     TraceOptions options, Visit visit) {
  RingTracer part;
  std::vector<int64_t> ring;
  CellSetIterator down(false);
  down.Start(cells, -1);
  // The highest cell of a part lies on its outline, with nothing north of it.
  for (int64_t cell = down.Next(); cell >= 0; cell = down.Next()) {
    if (done.Contains(cell) || cells.Contains(cell + window.Width())) continue;
    // Switched on whatever the caller asked for, because the fill below needs the cells that the
    // walk passed outside the part.
    options.visited = true;
    part.TraceRing(cells, window, cell, options);
    visit(part);
    ring = part.Cells();
    FillRingInterior(done, ring, part.Visited(), false);
  }
}

// Grows the parts that the last trace does not enclose, so it must run while that trace is still
// in the tracer.
void CellPolygonBuilder::StampOtherParts(RingTracer& tracer, const TrimDiskOffsets& disk, CellSet& set,
                                         const CellWindow& window) const {
  if (trimCells_ == 0 || trim_ <= 0) return;
  // What the outline of the last trace encloses takes its disk from that trace.
  CellSet done;
  SizeSet(done, window);
  std::vector<int64_t> ring = tracer.Cells();
  FillRingInterior(done, ring, tracer.Visited(), false);
  // The walk goes over a copy: stamping into the set that is being walked would change the
  // outlines of parts still to come.
  const CellSet marked(set);
  ForEachPart(marked, window, done, {.sides = true}, [&](const RingTracer& part) { StampAlong(set, part, disk); });
}

// Gives the outline and the filled rows of each part. The out cells come from the walk round the
// outside, so a row runs straight across a hole within the part.
void CellPolygonBuilder::OutlineEveryPart(const CellSet& set, const CellWindow& window, std::vector<int64_t>& ring,
                                          std::vector<CellSet::Span>& spans) {
  ring.clear();
  spans.clear();
  CellSet done;
  SizeSet(done, window);
  std::vector<int64_t> visited;
  ForEachPart(set, window, done, {}, [&](RingTracer& part) {
    std::vector<int64_t>& cells = part.Cells();
    std::sort(cells.begin(), cells.end());
    visited.assign(part.Visited().begin(), part.Visited().end());
    std::sort(visited.begin(), visited.end());
    // Each row of the part runs from a cell of its outline to the first out cell east of it that the walk passed.
    for (int64_t cell : cells) {
      // With an outline cell at 105 and out cells at 104 and 109, the row is 105 to 108. Another
      // outline cell of that row, say 108, adds 108 to 108, so spans may overlap.
      const auto out = std::upper_bound(visited.begin(), visited.end(), cell);
      if (out != visited.end()) spans.emplace_back(cell, *out - 1);
    }
    ring.insert(ring.end(), cells.begin(), cells.end());
  });
}

// Stamps the disk along the last trace and moves the start, which is no longer on the outline:
// with a trim of three, at least the three cells north of it are now filled.
void CellPolygonBuilder::StampTrimDisk(const RingTracer& tracer, const TrimDiskOffsets& disk, CellSet& set,
                                       const CellWindow& window, int64_t& start, std::vector<int64_t>& tops) const {
  if (trimCells_ == 0 || trim_ <= 0) return;
  StampAlong(set, tracer, disk);
  // The highest cell of the start's column now starts the outline; the tops of the runs below it are fallbacks.
  for (int64_t c = start; c < set.Size(); c += window.Width()) {
    if (set.Contains(c)) {
      start = c;
    } else if (set.Contains(c - window.Width())) {
      tops.push_back(c - window.Width());
    }
  }
}

// Names a corner by one number that is the same for each ring that passes it. With the origin at
// 0, cells of 10 and an extent of 100 to 200 by 100 to 150, the first column and row are 9 and a
// row has 13 columns; the corner (120,130) gets (13 - 9) * 13 + 12 - 9 = 55. Zero stands for no
// key, and the extent's own corners start above it.
uint64_t CellPolygonBuilder::VertexKey(const Vertex& point) const {
  if (IsEmptyPoint(point) || working_extent_.IsEmpty()) return 0;
  // Traced points are cell corners, which lie on the grid's lines: each is named by the lines it lies on, counted from
  // the extent's first, so that two corners never share a key however the extent lies on the grid.
  const CellGrid& grid = settings_.grid;
  const auto line = [&](double at, double origin) { return std::llround((at - origin) / grid.cell_size); };
  const int64_t first_column = line(working_extent_.xmin, grid.origin_x) - 1;
  const int64_t first_row = line(working_extent_.ymin, grid.origin_y) - 1;
  const int64_t columns = line(working_extent_.xmax, grid.origin_x) + 2 - first_column;
  const int64_t key =
      (line(point.y, grid.origin_y) - first_row) * columns + line(point.x, grid.origin_x) - first_column;
  return key < 0 ? 0 : static_cast<uint64_t>(key);
}

// Undecided points go to free and points kept earlier to fixed; one dropped earlier goes to
// neither and so stays out of this ring too. The arrays must come in with all entries empty and as
// long as the points.
void CellPolygonBuilder::SortByDecision(const std::vector<Vertex>& points, std::vector<Vertex>& free,
                                        std::vector<Vertex>& fixed, std::vector<uint64_t>& keys) {
  for (size_t i = 0; i < points.size(); ++i) {
    keys[i] = VertexKey(points[i]);
    const auto decided = vertex_kept_.find(keys[i]);
    if (decided == vertex_kept_.end()) {
      free[i] = points[i];
    } else if (decided->second == 1) {
      fixed[i] = points[i];
    }
  }
}

// Thins each stretch of undecided points on its own, and as ThinVertexRun keeps both ends, a
// stretch never loses the points where it meets decided ones. The ring is not joined across its
// end, so its first and last points, if undecided, are kept as well.
void CellPolygonBuilder::ThinUndecidedRuns(std::vector<Vertex>& free, const std::vector<uint64_t>& keys,
                                           double tolerance) const {
  const size_t n = free.size();
  for (size_t i = 0; i < n;) {
    if (IsEmptyPoint(free[i])) {
      ++i;
      continue;
    }
    // The search starts one past the first point, so a locked vertex ends the run before it and
    // begins the next; as an end of its run it cannot be dropped.
    size_t end = i + 1;
    while (end < n && !IsEmptyPoint(free[end]) && !locked_vertices_.contains(keys[end])) ++end;
    // Runs of three points or fewer stay whole.
    if (end - i > 3) ThinVertexRun(std::span(free).subspan(i, end - i), tolerance);
    i = end;
  }
}

// Stores what became of the points, for the rings that follow. A point missing from both arrays
// was dropped, now or earlier; one in fixed already has its entry.
void CellPolygonBuilder::RememberDecisions(const std::vector<Vertex>& free, const std::vector<Vertex>& fixed,
                                           const std::vector<uint64_t>& keys) {
  for (size_t i = 0; i < free.size(); ++i) {
    if (!IsEmptyPoint(free[i])) {
      vertex_kept_[keys[i]] = 1;
    } else if (IsEmptyPoint(fixed[i])) {
      vertex_kept_[keys[i]] = 0;
    }
  }
}

// Thins a traced ring and returns it as a polygon or, without simplification and with out given,
// writes its vertices there and returns null. An out list left empty means that fewer than three
// remained. The order in which rings come matters, as the first to pass a corner decides it for
// the rest.
Ref<Geometry> CellPolygonBuilder::RingToPolygon(const std::vector<Vertex>& points, RingSimplification simplification,
                                                std::vector<Vertex>* out, OuterRingArea outer_area) {
  const bool simplify = simplification == RingSimplification::kSimplified;
  if (out) out->clear();
  const double tolerance = std::max(settings_.generalization, settings_.grid.cell_size * kMinimumGeneralization);
  const size_t n = points.size();
  const Vertex empty{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  std::vector<Vertex> free(n, empty), fixed(n, empty);
  std::vector<uint64_t> keys(n);
  SortByDecision(points, free, fixed, keys);
  // Applies to outer rings alone, which run clockwise and so have a negative area.
  const bool keep_area = outer_area == OuterRingArea::kKept && TwiceSignedArea(points) < 0;
  // A copy from before the thinning, which empties points in place and could not be undone
  // otherwise.
  const std::vector<Vertex> undecided = keep_area ? free : std::vector<Vertex>{};
  // A vertex that another ring of this run has kept or dropped is decided; so is a locked one, where three facilities
  // meet. Only runs of undecided vertices are generalized, so that shared borders stay shared.
  ThinUndecidedRuns(free, keys, tolerance);
  std::vector<Vertex> local;
  std::vector<Vertex>& kept = (!simplify && out) ? *out : local;
  // Joins the two arrays in the ring's own order; a corner is in one of them at most.
  const auto collect = [&] {
    kept.clear();
    for (size_t i = 0; i < n; ++i) {
      if (!IsEmptyPoint(free[i])) {
        kept.push_back(free[i]);
      } else if (!IsEmptyPoint(fixed[i])) {
        kept.push_back(fixed[i]);
      }
    }
  };
  collect();
  // Less than half a cell: the traced ring holds at least one whole cell.
  const double cell_area = settings_.grid.cell_size * settings_.grid.cell_size;
  if (keep_area && std::abs(TwiceSignedArea(kept)) < cell_area) {
    // The thinning had flattened the ring, so its undecided points come back. This precedes
    // RememberDecisions, which must store them as kept and not as dropped.
    free = undecided;
    collect();
  }
  RememberDecisions(free, fixed, keys);
  if (!simplify && out) {
    if (out->size() < 3) out->clear();
    return nullptr;
  }
  if (kept.size() <= 2) return nullptr;
  Ref<Geometry> polygon = MakePolygon(kept);
  return simplify ? SimplifyPolygon(*polygon, keepLargestRingOnly_) : polygon;
}

// Tries the candidates from the highest down until a ring yields a polygon with area. With
// first_decided the first ring is known to be no use and is traced only to be taken out of the
// way. The candidates must be sorted in ascending order.
Ref<Geometry> CellPolygonBuilder::TraceOuterPolygon(CellSet& set, const CellWindow& window,
                                                    const std::vector<int64_t>& candidates, bool first_decided) {
  std::vector<int64_t> set_aside;
  Ref<Geometry> result;
  for (auto candidate = candidates.rbegin(); candidate != candidates.rend(); ++candidate) {
    int64_t cell = *candidate;
    if (!set.Contains(cell)) continue;
    while (set.Contains(cell + window.Width())) cell += window.Width();
    tracer_.TraceRing(set, window, cell, {.points = true});
    if (first_decided) {
      first_decided = false;
    } else {
      result = RingToPolygon(tracer_.Points(), RingSimplification::kSimplified, nullptr);
      if (HasArea(result)) break;
    }
    // A ring without area is removed, so that the next candidates lead to other cells and not
    // round the same ring again.
    for (int64_t ring_cell : tracer_.Cells()) {
      if (set.Contains(ring_cell)) set.Remove(ring_cell), set_aside.push_back(ring_cell);
    }
  }
  // Puts the removed cells back, so that the caller's set is unchanged on return.
  set.AddList(set_aside);
  return HasArea(result) ? result : nullptr;
}

// Tells whether a gap holds a street that costs more than the break, and is thus a real hole,
// rather than ground without streets. Both ends must lie above the break. IndexRecords must have
// run on these same records.
bool CellPolygonBuilder::RingEnclosesUnreachedEdge(const std::vector<Vertex>& points,
                                                   const std::vector<GlobalCell>& ring, double break_value,
                                                   const std::vector<ServiceAreaLineRecord>& records) {
  const Envelope bounds = Envelope::Of(points);
  std::vector<size_t> candidates;
  double longest = 0;
  record_index_.Query(bounds, found_records_);
  for (const uint32_t i : found_records_) {
    const ServiceAreaLineRecord& record = records[i];
    if (record.from_cost > break_value && record.to_cost > break_value && EndsOf(record).Intersects(bounds)) {
      candidates.push_back(i);
      longest = std::max(longest, std::abs(record.to_x - record.from_x) + std::abs(record.to_y - record.from_y));
    }
  }
  if (candidates.empty()) return false;
  Envelope around = bounds;
  // Wide enough for records that reach well out of the gap: cells of 10 and a longest record of 80
  // give 2 * (100 + 80) = 360 on each side.
  const double grow = 2 * (10 * settings_.grid.cell_size + longest);
  Inflate(around, grow, grow);
  const CellWindow window = WindowAround(around, 0);
  CellSet inside;
  SizeSet(inside, window);
  std::vector<int64_t> cells = window.ToLocal(ring);
  RingTracer tracer;
  FillHighestRing(inside, cells, window, tracer);
  // The ring's own cells belong to the reached area around the gap, so a street that merely
  // touches them does not count.
  inside.RemoveList(window.ToLocal(ring));
  for (size_t i : candidates) {
    Cells().PartCells(records[i], window, part_cells_);
    for (int64_t cell : part_cells_) {
      if (inside.Contains(cell)) return true;
    }
  }
  return false;
}

// Sorts the outline cells into starts of outer rings and of holes, then builds one polygon from
// them. Candidates must be in ascending order and without repeats; they are walked from the back,
// so the upper parts come first. Null is returned when no outer ring keeps three vertices.
Ref<Geometry> CellPolygonBuilder::AssemblePolygonWithHoles(CellSet& set, const CellWindow& window, double break_value,
                                                           const std::vector<ServiceAreaLineRecord>& records,
                                                           const std::vector<int64_t>& candidates) {
  if (candidates.empty()) return nullptr;
  const int64_t w = window.Width();
  std::unordered_set<int64_t> done;
  std::vector<int64_t> outer_starts, hole_starts;
  for (size_t i = candidates.size(); i-- > 1;) {
    int64_t c = candidates[i];
    if (done.contains(c) || !set.Contains(c)) continue;
    const bool below = set.Contains(c - w), above = set.Contains(c + w);
    // A cell with filled neighbours both north and south lies inside its column run and starts
    // nothing.
    if (below && above) continue;
    bool outer = true;
    if (above) {
      // The lowest cell of its column run: the next cell down, past the gap, starts the gap's ring.
      outer = false;
      do c -= w;
      while (c > w && !set.Contains(c));
      // Either there is nothing filled further down, so the space is open ground and not a gap, or
      // the ring round this gap was already traced.
      if (c <= w || done.contains(c)) continue;
    } else if (!below) {
      outer = true;
    }
    tracer_.TraceRing(set, window, c, {.points = true});
    if (outer) {
      outer_starts.push_back(c);
    } else if (tracer_.Cells().size() > kSmallestHoleRing) {
      const std::vector<Vertex> points = tracer_.Points();
      const std::vector<int64_t> ring = tracer_.Cells();
      if (RingEnclosesUnreachedEdge(points, window.ToGlobal(ring), break_value, records)) hole_starts.push_back(c);
      // Recorded whether or not the gap became a hole, so that its other cells do not repeat the
      // costly test.
      done.insert(ring.begin(), ring.end());
      continue;
    }
    done.insert(tracer_.Cells().begin(), tracer_.Cells().end());
  }
  Ref<Geometry> polygon = NewEmptyPolygon();
  std::vector<Vertex> points;
  // The outer rings are thinned before the holes, so that where the two share a corner the outer
  // ring decides it.
  for (int64_t start : outer_starts) {
    tracer_.TraceRing(set, window, start, {.points = true});
    RingToPolygon(tracer_.Points(), RingSimplification::kNone, &points);
    if (points.size() >= 3) polygon->AddPart(points);
  }
  if (polygon->IsEmpty()) return nullptr;
  for (int64_t start : hole_starts) {
    tracer_.TraceRing(set, window, start, {.points = true});
    RingToPolygon(tracer_.Points(), RingSimplification::kNone, &points);
    if (points.size() >= 3) polygon->AddPart(points);
  }
  Ref<Geometry> result = SimplifyPolygon(*polygon, keepLargestRingOnly_);
  return HasArea(result) ? result : nullptr;
}

// Builds the polygons of one facility, whose id is read before the preparation reorders or removes
// records. The decisions on vertices are cleared first, so that one facility's polygons do not
// shape those of the next.
void CellPolygonBuilder::GenerateOverlapping(std::vector<ServiceAreaLineRecord>& records, bool rings, bool detailed,
                                             FacilityPolygonResult& result) {
  if (records.empty()) return;
  result.facility = static_cast<int32_t>(records.front().facility_id);
  if (!drawable_) return;
  facility_envelopes_.clear();
  vertex_kept_.clear();
  if (detailed) {
    GenerateOverlappingDetailed(records, rings, result);
  } else {
    GenerateOverlappingSimplified(records, rings, result);
  }
  record_extents_ = {};
}

// Returns positions in the records. As these were cut at the breaks, a street crossing the break
// has its near piece taken and its far piece left out.
std::vector<size_t> CellPolygonBuilder::WithinBreak(const std::vector<ServiceAreaLineRecord>& records,
                                                    double break_value) {
  std::vector<size_t> chosen;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].from_cost <= break_value && records[i].to_cost <= break_value) chosen.push_back(i);
  }
  return chosen;
}

// The breaks are filtered after the preparation, because leaving out sources can raise the least
// cost. A break dropped here cannot have cut anything, since it does not lie above any start.
void CellPolygonBuilder::PrepareOverlapping(std::vector<ServiceAreaLineRecord>& records,
                                            FacilityPolygonResult& result) {
  PrepareRecords(records, RecordUse::kOverlapping, result.breaks);
  result.breaks = BreaksAboveMinimumCost(records, result.breaks);
}

void CellPolygonBuilder::GenerateOverlappingDetailed(std::vector<ServiceAreaLineRecord>& records, bool rings,
                                                     FacilityPolygonResult& result) {
  keepLargestRingOnly_ = false;
  PrepareOverlapping(records, result);
  for (const double break_value : result.breaks) {
    const std::vector<size_t> chosen = WithinBreak(records, break_value);
    const CellWindow window = DetailedWindow(records, chosen);
    CellSet reached_cells, blocking;
    SizeSet(reached_cells, window);
    SizeSet(blocking, window);
    double reached = -1;
    MarkReachedAndBlockingCells(records, chosen, window, reached_cells, blocking, reached);
    Ref<Geometry> polygon = TraceTrimmedOutline(reached_cells, blocking, window);
    if (!KeepGoing()) return result.Reset();
    // Stores the cost reached, which can be less than the break. A missing polygon is stored as
    // null, so that both lists keep the same length.
    result.polygon_breaks.push_back(reached);
    result.polygons.push_back(polygon);
    // No street got as far as this break, so higher ones would repeat the same area: with streets
    // ending at 7 and breaks 5, 10 and 15, the results are for 5 and 7.
    if (reached != break_value) break;
  }
  ToMap(result);
  if (rings) SplitPolygonsAtBreaks(result, SliverWidth());
  SubtractPolygonBarriers(result);
}

// Gives each break one outline without holes. Cancelling empties the result rather than leaving
// some of the breaks done.
void CellPolygonBuilder::GenerateOverlappingSimplified(std::vector<ServiceAreaLineRecord>& records, bool rings,
                                                       FacilityPolygonResult& result) {
  if (!settings_.excluded_source_ids.empty()) {
    // Groups of one facility's records make separate areas: they are assembled as a merge of the groups.
    const int32_t facility = result.facility;
    FacilityPolygonResults merged{{facility, result}};
    GenerateMergedSimplified(records, rings, merged);
    if (merged.empty()) return result.Reset();
    // The merge names its result -1, so the facility's id is set again afterwards.
    result = merged.begin()->second;
    result.facility = facility;
    return;
  }
  keepLargestRingOnly_ = true;
  PrepareOverlapping(records, result);
  for (const double break_value : result.breaks) {
    const std::vector<size_t> chosen = WithinBreak(records, break_value);
    const CellWindow window = SizeWindowForRecords(records, chosen);
    CellSet cells;
    SizeSet(cells, window);
    std::vector<int64_t> outline;
    const Marking marking = MarkRecordGroupCells(tracer_, trim_disk_, part_cells_, cells, window, records, chosen,
                                                 break_value, false, outline, nullptr);
    Ref<Geometry> polygon;
    // With no cells marked there is no outline and the polygon stays null, but it is still stored
    // beside its break.
    if (!outline.empty()) polygon = TraceOuterPolygon(cells, window, outline);
    if (!KeepGoing()) return result.Reset();
    result.polygon_breaks.push_back(marking.reached);
    result.polygons.push_back(polygon);
    if (marking.reached != break_value) break;
  }
  ToMap(result);
  if (rings) SplitPolygonsAtBreaks(result, SliverWidth());
}

// Leaves null polygons alone and stops once a polygon is used up. A polygon that no barrier
// touches keeps its geometry untouched. The barriers themselves must not be null.
void CellPolygonBuilder::SubtractPolygonBarriers(FacilityPolygonResult& result) const {
  for (Ref<Geometry>& polygon : result.polygons) {
    for (const Ref<Geometry>& barrier : settings_.polygon_barriers) {
      if (!polygon || polygon->IsEmpty()) break;
      if (Disjoint(*polygon, *barrier)) continue;
      polygon = Simplified(*Difference(*polygon, *barrier));
    }
  }
}

// Builds one area per break over all facilities and writes it into the first result. Each range is
// marked in a small window of its own and then moved to the common one, where overlapping areas
// become one. Cancelling clears all results.
void CellPolygonBuilder::GenerateMergedSimplified(std::vector<ServiceAreaLineRecord>& records, bool rings,
                                                  FacilityPolygonResults& results) {
  if (records.empty() || results.empty() || !drawable_) return;
  FacilityPolygonResult& result = results.begin()->second;
  PrepareRecords(records, RecordUse::kMerged, result.breaks);
  if (records.empty()) return;
  IndexRecords(records);
  double largest = 0;
  for (const ServiceAreaLineRecord& record : records) largest = std::max({largest, record.from_cost, record.to_cost});
  result.facility = -1;
  result.breaks = BreaksAboveMinimumCost(records, result.breaks);
  const CellWindow common = CommonWindow(records);
  for (double& break_value : result.breaks) {
    // A break beyond the costliest record is lowered to that cost and is the last one drawn: with
    // a largest cost of 7, breaks 5, 10 and 15 give polygons for 5 and 7.
    if (break_value > largest) break_value = largest;
    result.polygon_breaks.push_back(break_value);
    std::vector<int64_t> candidates;
    std::deque<CellSet::Span> spans;
    for (const auto& [facility, range] : ranges_) {
      if (!KeepGoing()) return results.clear();
      if (!MarkRangeInCommonWindow(records, range, break_value, common, candidates, spans)) return results.clear();
    }
    CellSet area;
    // The spans of different facilities may overlap; together they form the area in which the
    // candidates are traced.
    area.SetRuns(spans, common.Width());
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    result.polygons.push_back(AssemblePolygonWithHoles(area, common, break_value, records, candidates));
    if (largest <= break_value) break;
  }
  ToMap(result);
  if (rings) SplitPolygonsAtBreaks(result, SliverWidth());
}

// The window that holds all records at once, so that a cell has the same number whichever facility
// it came from. The extents are computed here because PrepareRecords discards them for a merge.
CellWindow CellPolygonBuilder::CommonWindow(const std::vector<ServiceAreaLineRecord>& records) {
  Envelope all;
  double span = 0;
  for (const ServiceAreaLineRecord& record : records) {
    all.Add(Cells().PartExtent(record));
    span = std::max({span, std::abs(record.to_x - record.from_x), std::abs(record.to_y - record.from_y)});
  }
  maxEdgeSpanCells_ = std::max(maxEdgeSpanCells_, static_cast<uint32_t>(std::ceil(span / settings_.grid.cell_size)));
  return WindowAround(all, maxEdgeSpanCells_);
}

// Adds one range's outline and rows at this break to the shared lists. It returns false when the
// work was cancelled; a range with nothing within the break is no failure and returns true.
bool CellPolygonBuilder::MarkRangeInCommonWindow(std::vector<ServiceAreaLineRecord>& records,
                                                 const FacilityRange& range, double break_value,
                                                 const CellWindow& common, std::vector<int64_t>& candidates,
                                                 std::deque<CellSet::Span>& spans) {
  std::vector<size_t> chosen;
  for (size_t i = range.first; i <= range.last; ++i) {
    if (records[i].from_cost <= break_value && records[i].to_cost <= break_value) chosen.push_back(i);
  }
  if (chosen.empty()) return true;
  const CellWindow window = SizeWindowForRecords(records, chosen);
  CellSet cells;
  SizeSet(cells, window);
  std::vector<int64_t> outline;
  std::vector<CellSet::Span> facility_spans;
  MarkRecordGroupCells(tracer_, trim_disk_, part_cells_, cells, window, records, chosen, break_value, false, outline,
                       &facility_spans);
  if (!KeepGoing()) return false;
  // The two windows number their cells differently, so each goes through its grid position; one
  // outside the common window comes back negative and is left out.
  for (int64_t cell : outline) {
    if (const int64_t local = common.Local(window.Global(cell)); local >= 0) candidates.push_back(local);
  }
  for (const auto& [first, last] : facility_spans) {
    // Both windows lie on the same grid, so a row stays a row and moving its two ends is enough.
    const int64_t a = common.Local(window.Global(first)), b = common.Local(window.Global(last));
    if (a >= 0 && b >= 0) spans.emplace_back(a, b);
  }
  return true;
}

}  // namespace kovu
