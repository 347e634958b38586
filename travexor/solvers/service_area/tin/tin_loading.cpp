/*
 * Turns the line records of service areas into the points and lines of a surface whose height is
 * the cost of reaching a place, so that a contour at a break value bounds the ground reached
 * within it. Records can first be cut at the breaks and marked for their true shapes; they are
 * then loaded either as sorted points followed by the significant lines, or as lines alone. Both
 * ways try a record's street shape when it is marked and fall back to a straight line. The
 * facility filter decides which records count as the facility's own and which stand as walls.
 */
#include <algorithm>
#include <cmath>

#include "platform/geometry/tin.h"
#include "travexor/solvers/service_area/tin/tin_polygon_builder.h"

namespace kovu::sa {
namespace {

// Mass points go into the TIN in sorted batches of at most this many.
constexpr size_t kPointBatch = 32000;
// Up to this many records, the true shapes of their edges are loaded.
constexpr size_t kMostShapedRecords = 64;
// Up to this many pieces, every piece of a facility is significant.
constexpr int32_t kMostPiecesAllSignificant = 2048;

Vertex FromPoint(const ServiceAreaLineRecord& record) { return {record.from_x, record.from_y, record.from_cost}; }
Vertex ToPoint(const ServiceAreaLineRecord& record) { return {record.to_x, record.to_y, record.to_cost}; }

/// Sorted by x and y; of points at one place, the first after sorting goes in.
void FlushPoints(Tin& tin, std::vector<Vertex>& points) {
  // The sort is stable, so of points at one place in a batch, the one pushed first survives with
  // its height. Points of different batches are not compared here.
  std::stable_sort(points.begin(), points.end(),
                   [](const Vertex& a, const Vertex& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  points.erase(std::unique(points.begin(), points.end(), [](const Vertex& a, const Vertex& b) { return SameXY(a, b); }),
               points.end());
  tin.AddPoints(points);
  points.clear();
}

// Flushes only when a batch is full, so the caller must flush once more after its last point.
void AddPoint(Tin& tin, std::vector<Vertex>& points, const Vertex& point) {
  points.push_back(point);
  if (points.size() >= kPointBatch) FlushPoints(tin, points);
}

/// The envelope that a facility's TIN is started on: its pieces' ends, widened by half on each side and by the mean
/// piece length.
Envelope TinExtent(const FacilityEdgeSummary& summary) {
  const Envelope data{summary.min_x, summary.min_y, summary.max_x, summary.max_y};
  return data.Scaled(1.5).Expanded(summary.mean_piece_length);
}

bool BreakWithin(const std::vector<double>& breaks, double from, double to) {
  // Both ends are exclusive: a break equal to either cost does not count as within.
  return std::any_of(breaks.begin(), breaks.end(), [&](double b) { return from < b && b < to; });
}

}  // namespace

// The breaks must be in ascending order for the binary search. A cut-off rest is appended to the
// records, and since the loop reads the size afresh, it comes up later and is cut again at the
// next break; a piece from 0 to 30 with breaks 10 and 20 thus ends as three.
void TinPolygonBuilder::SplitRecordsAtBreaks(std::vector<ServiceAreaLineRecord>& records,
                                             const std::vector<double>& breaks) {
  for (size_t i = 0; i < records.size(); ++i) {
    ServiceAreaLineRecord& record = records[i];
    const auto above = std::upper_bound(breaks.begin(), breaks.end(), record.from_cost);
    if (above == breaks.end() || !(*above < record.to_cost)) continue;
    const double b = *above;
    // For a piece with rising source positions, costs 0 to 10 and a break at 4, t is 0.4. The
    // record then ends at 0.4 of its way, and the rest starts at 0.41 with cost 4 and 0.59 of the
    // length.
    const double t = (b - record.from_cost) / (record.to_cost - record.from_cost);
    const double rest_start = record.to_source_position > record.from_source_position ? t + 0.01 : t - 0.01;
    // The rest is worked out from the record's original end, so this must come before the record
    // is shortened below.
    ServiceAreaLineRecord rest = record;
    if (0 < rest_start && rest_start < 1) {
      rest.from_source_position += rest_start * (record.to_source_position - record.from_source_position);
      rest.from_cost = b;
      rest.from_x += rest_start * (record.to_x - record.from_x);
      rest.from_y += rest_start * (record.to_y - record.from_y);
      rest.length = (1 - (t + 0.01)) * record.length;
    }
    record.to_cost = b;
    record.to_x = record.from_x + t * (record.to_x - record.from_x);
    record.to_y = record.from_y + t * (record.to_y - record.from_y);
    record.to_source_position =
        record.from_source_position + t * (record.to_source_position - record.from_source_position);
    record.length = t * record.length;
    if (0 < rest_start && rest_start < 1) records.push_back(rest);  // May move `record`; it is not used after this.
  }
}

// Breaks of 5, 10 and 15 with a largest cost of 12 give 5, 10 and 12: the first break that lies
// above the largest cost is replaced by that cost, and later ones are dropped. This relies on the
// facility's breaks being in ascending order.
std::vector<double> TinPolygonBuilder::CollectBreaks(const FacilityEdgeSummary& summary) const {
  const auto found = settings_.facility_breaks.find(summary.facility);
  if (found == settings_.facility_breaks.end() || found->second.empty()) {
    throw HrException(E_UNEXPECTED, L"A facility of the service-area polygons has no break values.");
  }
  std::vector<double> breaks;
  for (double b : found->second) {
    if (b > summary.largest_cost) {
      breaks.push_back(summary.largest_cost);
      break;
    }
    breaks.push_back(b);
  }
  return breaks;
}

Tin TinPolygonBuilder::CreateTin(const FacilityEdgeSummary& summary) const { return Tin(TinExtent(summary)); }

// Only marks the records; the shapes themselves are asked for in AddShapedPiece. On false, no
// record has been changed, and unmarked ones load as straight lines.
bool TinPolygonBuilder::PrepareEdgeGeometry(std::vector<ServiceAreaLineRecord>& records) const {
  if (!settings_.source_shape || records.size() > kMostShapedRecords) return false;
  for (ServiceAreaLineRecord& record : records) record.shape_fetched = 1;
  return true;
}

bool TinPolygonBuilder::IsExcluded(uint32_t source_id) const {
  return std::find(settings_.excluded_sources.begin(), settings_.excluded_sources.end(), source_id) !=
         settings_.excluded_sources.end();
}

// Picks the pieces that shape the contours when a facility has too many to load all as lines.
// Small facilities, the first records and non-overlapping mode skip the choice.
bool TinPolygonBuilder::IsSignificantPiece(const FacilityEdgeSummary& summary,
                                           const std::vector<ServiceAreaLineRecord>& records, size_t index,
                                           const std::vector<double>& breaks) const {
  if (summary.piece_count <= kMostPiecesAllSignificant || index < kMostShapedRecords ||
      settings_.mode == TinPolygonMode::kNonOverlapping) {
    return true;
  }
  const ServiceAreaLineRecord& record = records[index];
  // A piece that starts at or beyond the last break cannot move a contour inward, so it is not
  // significant whatever its rank.
  if (breaks.empty() || breaks.back() <= record.from_cost) return false;
  if (record.hierarchy_rank <= level_threshold_) return true;
  for (size_t k = 0; k < breaks.size(); ++k) {
    if (breaks[k] < record.from_cost) continue;
    const double previous = k > 0 ? breaks[k - 1] : 0;
    if (record.from_cost < breaks[k] && breaks[k] < record.to_cost) return true;
    // Holds from three fifths of the way between two breaks onward. With breaks 10 and 20, a piece
    // starting at 16 passes, as 4 * 1.5 is not more than 6; one starting at 15 fails, as 7.5 is
    // more than 5.
    if ((breaks[k] - record.from_cost) * 1.5 <= record.from_cost - previous) return true;
  }
  return false;
}

// Makes three passes: the ends of significant pieces, then the ends of the others, then the
// significant pieces again as lines. The flush after each point pass keeps the two groups in
// separate batches and puts every point in before the first line.
void TinPolygonBuilder::LoadEdgesAsPoints(Tin& tin, const std::vector<ServiceAreaLineRecord>& records,
                                          const FacilityEdgeSummary& summary, const std::vector<double>& breaks) const {
  CheckCancel();
  const double last = breaks.empty() ? 0 : breaks.back();
  // Pieces much shorter than the mean add nothing; without lengths (no length attribute) every piece counts.
  const double least_length = 0.05 * summary.mean_source_length;
  // With a mean source length of 100, pieces of length 5 or less are left out.
  const auto long_enough = [&](const ServiceAreaLineRecord& record) {
    return record.length > least_length || summary.mean_source_length == 0;
  };
  std::vector<bool> significant(records.size());
  for (size_t i = 0; i < records.size(); ++i) significant[i] = IsSignificantPiece(summary, records, i, breaks);
  std::vector<Vertex> points;
  for (size_t i = 0; i < records.size(); ++i) {
    const ServiceAreaLineRecord& record = records[i];
    if (!significant[i] || IsExcluded(record.source_id)) continue;
    // A piece whose source positions nearly coincide gives no points here, but the line pass does
    // not test for that.
    if (long_enough(record) && std::abs(record.from_source_position - record.to_source_position) >= 1e-6) {
      AddPoint(tin, points, FromPoint(record));
      AddPoint(tin, points, ToPoint(record));
    }
  }
  FlushPoints(tin, points);
  for (size_t i = 0; i < records.size(); ++i) {
    const ServiceAreaLineRecord& record = records[i];
    if (significant[i] || IsExcluded(record.source_id)) continue;
    // A piece just beyond the last break that passes a break adds nothing but noise to the contours.
    if (record.from_cost - last < (last * 1.25 - record.from_cost) * 0.1 &&
        BreakWithin(breaks, record.from_cost, record.to_cost)) {
      continue;
    }
    if (long_enough(record)) {
      AddPoint(tin, points, FromPoint(record));
      AddPoint(tin, points, ToPoint(record));
    }
  }
  FlushPoints(tin, points);
  for (size_t i = 0; i < records.size(); ++i) {
    const ServiceAreaLineRecord& record = records[i];
    if (!significant[i] || IsExcluded(record.source_id) || !long_enough(record)) continue;
    // The short-circuit matters: the straight line goes in only when no shaped one did.
    if (!record.shape_fetched || !AddShapedPiece(tin, record, summary, -1)) AddStraightPiece(tin, record, summary, -1);
  }
}

// A filter of -1 loads every record as the facility's own. Any other filter loads that facility's
// records first and then its neighbours' as walls.
void TinPolygonBuilder::LoadEdgesAsLines(Tin& tin, const std::vector<ServiceAreaLineRecord>& records,
                                         const FacilityEdgeSummary& summary, int32_t facility_filter) const {
  CheckCancel();
  // Merged polygons load every facility's records at once, and step as they go.
  const int64_t steps_every = settings_.mode == TinPolygonMode::kMerged ? StepsEvery(records.size()) : 0;
  for (size_t i = 0; i < records.size(); ++i) {
    // The step count is 0 outside merged mode and is tested first, so the remainder is never taken
    // by zero.
    if (steps_every > 0 && i > 0 && static_cast<int64_t>(i) % steps_every == 0) StepProgress();
    const ServiceAreaLineRecord& record = records[i];
    if (facility_filter != -1 && static_cast<int32_t>(record.facility_id) != facility_filter) continue;
    if (IsExcluded(record.source_id)) continue;
    if (!record.shape_fetched || !AddShapedPiece(tin, record, summary, facility_filter)) {
      AddStraightPiece(tin, record, summary, facility_filter);
    }
  }
  if (facility_filter == -1) return;
  // Other facilities' pieces within the TIN's extent go in as walls above this facility's costs, so that its surface
  // does not spread over ground that another facility reached.
  const Envelope extent = TinExtent(summary);
  for (const ServiceAreaLineRecord& record : records) {
    if (static_cast<int32_t>(record.facility_id) == facility_filter || IsExcluded(record.source_id)) continue;
    // One end inside is enough. Walls go in straight even where the record is marked for its
    // shape.
    if (extent.Contains(FromPoint(record)) || extent.Contains(ToPoint(record))) {
      AddStraightPiece(tin, record, summary, facility_filter);
    }
  }
}

void TinPolygonBuilder::AddStraightPiece(Tin& tin, const ServiceAreaLineRecord& record,
                                         const FacilityEdgeSummary& summary, int32_t facility_filter) const {
  if (record.from_cost < 0 || record.to_cost < 0) return;
  Vertex from = FromPoint(record), to = ToPoint(record);
  const double distance = Distance(from, to);
  if (distance <= settings_.min_piece_length) return;
  const bool own = facility_filter == -1 || static_cast<int32_t>(record.facility_id) == facility_filter;
  // Compared with the filter itself, so a load with filter -1 does not subdivide the line of any
  // facility whose ID is not -1.
  const bool low_rank =
      static_cast<int32_t>(record.facility_id) == facility_filter && record.hierarchy_rank <= level_threshold_;
  if (!own) {
    const auto other = summaries_.find(static_cast<int32_t>(record.facility_id));
    if (other == summaries_.end()) return;
    // A wall is trimmed by a third of its own facility's mean piece length at both ends. With a
    // mean of 30 the cut is 10: a piece 100 long stands from 10 to 90, and one of 25 or less is
    // left out, as too little would remain.
    const double cut = other->second.mean_piece_length / 3;
    if (distance <= cut * 2.5) return;
    const double t = cut / distance;
    const Vertex start = Interpolate(from, to, t), end = Interpolate(from, to, 1 - t);
    from = {start.x, start.y, summary.largest_cost * 1.025};
    to = {end.x, end.y, summary.largest_cost * 1.025};
  }
  if (settings_.mode == TinPolygonMode::kOverlapping) {
    // Ground already lower than this piece is left as it is.
    const double z = tin.HeightAt({(from.x + to.x) / 2, (from.y + to.y) / 2});
    // For a piece from 10 to 12 the mean is 11, so it is skipped where the surface at its middle
    // lies below about 10.78. NaN, where there is no height, lets the piece in.
    if (!std::isnan(z) && z * 1.02 < (from.z + to.z) * 0.5) return;
  }
  std::vector<Vertex> line{from, to};
  if (own && low_rank && summary.mean_piece_length > 0) {
    const double step = summary.mean_piece_length / 10;
    // With a mean of 50 the step is 5, so a piece 42 long is divided into 9 parts with 10
    // vertices. The cap bounds the vertices of a very long piece.
    const int pieces = std::min(1024, static_cast<int>(std::ceil(distance / step)));
    line.clear();
    for (int k = 0; k <= pieces; ++k) line.push_back(Interpolate(from, to, static_cast<double>(k) / pieces));
  }
  tin.AddLine(line);
}

// Every false return comes before the TIN is touched, so the caller can add the straight piece
// instead without loading the record twice.
bool TinPolygonBuilder::AddShapedPiece(Tin& tin, const ServiceAreaLineRecord& record,
                                       const FacilityEdgeSummary& summary, int32_t facility_filter) const {
  if (!settings_.source_shape) return false;
  const Ref<Geometry> shape = settings_.source_shape(record.source_id, record.source_oid);
  if (!shape || shape->IsEmpty()) return false;
  const Ref<Geometry> part = shape->SubCurve(record.from_source_position, record.to_source_position);
  if (summary.mean_piece_length > 0) part->Generalize(summary.mean_piece_length / 10);
  std::vector<Vertex> line(part->Vertices().begin(), part->Vertices().end());
  if (line.size() < 2) return false;
  const bool own = facility_filter == -1 || static_cast<int32_t>(record.facility_id) == facility_filter;
  double along = 0;
  // Measured after generalizing, on the same vertices that are walked below, so the share of the
  // way covered fits the line that goes in.
  const double length = part->Length();
  for (size_t i = 0; i < line.size(); ++i) {
    if (i > 0) along += Distance(line[i - 1], line[i]);
    if (!own) {
      line[i].z = summary.largest_cost * 1.1;
    } else if (i == 0) {
      line[i].z = record.from_cost;
    } else if (i + 1 == line.size()) {
      line[i].z = record.to_cost;
    } else {
      // Inner vertices take their cost by distance along the line: from 10 to 20, a vertex a
      // quarter of the way along gets 12.5. The ends are set directly above, so they carry the
      // record's exact costs.
      line[i].z = (length > 0 ? along / length : 0) * std::abs(record.from_cost - record.to_cost) + record.from_cost;
    }
  }
  tin.AddLine(line);
  return true;
}

}  // namespace kovu::sa
