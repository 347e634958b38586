#include "travexor/locating/covered_ranges.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/geometry/topology.h"
#include "platform/network/barriers.h"
#include "platform/store/errors.h"
#include "travexor/base/conversions.h"
#include "travexor/locating/source_geometry.h"

namespace kovu {
namespace {

constexpr double kPositionTolerance = 0x1p-22;

/// A line is searched in chunks of about this length, since the envelope of a long one holds most of the network.
constexpr double kChunkMeters = 2000;
constexpr double kChunkDegrees = 0.017966223499820338;

double ChunkSize(const SpatialReference& reference) {
  if (reference.IsGeographic()) return kChunkDegrees;
  return reference.IsProjected() ? kChunkMeters / reference.MetersPerUnit() : std::numeric_limits<double>::max();
}

/// The shares of the way from `from` to `to` between which it lies within `area`; none where it passes by or only
/// touches it.
std::optional<Stretch> StretchWithin(const Vertex& from, const Vertex& to, const Envelope& area) {
  Stretch within{0, 1};
  // Each side of the area in turn: how far the segment goes toward it, and how far it may go.
  const double toward[] = {from.x - to.x, to.x - from.x, from.y - to.y, to.y - from.y};
  const double room[] = {from.x - area.xmin, area.xmax - from.x, from.y - area.ymin, area.ymax - from.y};
  for (int side = 0; side < 4; ++side) {
    if (std::isnan(room[side]) || std::isnan(toward[side]) || (room[side] < 0 && toward[side] >= 0))
      return std::nullopt;
    if (toward[side] == 0) continue;
    const double share = room[side] / toward[side];
    if (toward[side] > 0) {
      within.to = std::min(within.to, share);
    } else {
      within.from = std::max(within.from, share);
    }
  }
  if (!(within.from < within.to)) return std::nullopt;
  return within;
}

/// Vertices within the tolerance of each other are one point. A line that has one point twice, as a route has where
/// it turns at a junction, comes back from a file in other coordinates with a hair between the two; the overlay reads
/// that hair as a turn off the street that the line follows, and would cover only the ends of the next street.
Ref<Geometry> WithoutNearRepeats(const Geometry& line) {
  const double tolerance = line.Tolerance();
  const Ref<Geometry> kept_line = line.NewLike(line.Type());
  std::vector<Vertex> kept;
  for (size_t part = 0; part < line.PartCount(); ++part) {
    const std::span<const Vertex> vertices = line.Part(part);
    if (vertices.empty()) continue;
    kept.clear();
    for (const Vertex& vertex : vertices) {
      if (kept.empty() || Distance(kept.back(), vertex) > tolerance) kept.push_back(vertex);
    }
    // The part ends where it ended, and a part shorter than the tolerance stays as it was.
    if (kept.size() == 1) {
      kept_line->AddPart(vertices);
      continue;
    }
    kept.back() = vertices.back();
    kept_line->AddPart(kept);
  }
  return kept_line;
}

/// The pieces of `line` within `area`, as the parts of a line of their own. Chunks beyond every feature would find
/// nothing, and a stray far vertex would make millions of them.
Ref<Geometry> PiecesWithin(const Geometry& line, const Envelope& area) {
  const Ref<Geometry> pieces = line.NewLike(GeometryType::kPolyline);
  std::vector<Vertex> piece;
  const auto end_piece = [&] {
    if (piece.size() > 1) pieces->AddPart(piece);
    piece.clear();
  };
  for (size_t part = 0; part < line.PartCount(); ++part) {
    const std::span<const Vertex> vertices = line.Part(part);
    for (size_t i = 1; i < vertices.size(); ++i) {
      const std::optional<Stretch> within = StretchWithin(vertices[i - 1], vertices[i], area);
      if (!within) {
        end_piece();
        continue;
      }
      if (within->from > 0) end_piece();
      if (piece.empty()) piece.push_back(Interpolate(vertices[i - 1], vertices[i], within->from));
      piece.push_back(Interpolate(vertices[i - 1], vertices[i], within->to));
      if (within->to < 1) end_piece();
    }
    end_piece();
  }
  return pieces;
}

/// Neighbouring chunks share a vertex.
std::vector<Ref<Geometry>> CutIntoChunks(Geometry& line, double size) {
  line.Densify(size);
  std::vector<Ref<Geometry>> chunks;
  for (size_t part = 0; part < line.PartCount(); ++part) {
    for (std::span<const Vertex> rest = line.Part(part); rest.size() > 1;) {
      const auto is_beyond = [&](const Vertex& v) {
        return std::abs(v.x - rest[0].x) + std::abs(v.y - rest[0].y) > size;
      };
      const size_t count = std::find_if(rest.begin() + 2, rest.end(), is_beyond) - rest.begin();
      chunks.push_back(MakePolyline(rest.first(count), line.GetSpatialReference()));
      rest = rest.subspan(count - 1);
    }
  }
  return chunks;
}

/// The fraction of the point of `curve` nearest to `point`. The start of a later part lies at the fraction where the
/// part before ends, and the network gives that position to the earlier part's edge: the least one past it is the
/// later part's.
double FractionOfPlace(CurveView curve, const Vertex& point) {
  const CurveHit hit = NearestPoint(curve, point);
  return hit.starts_part ? std::nextafter(hit.fraction, 1.0) : hit.fraction;
}

/// The fractions of `curve` between which one of its own pieces lies.
Stretch StretchOf(CurveView curve, CurveView piece) {
  const double start = FractionOfPlace(curve, piece.Vertices().front());
  const double end = FractionOfPlace(curve, piece.Vertices().back());
  const Stretch between{std::min(start, end), std::max(start, end)};
  const double middle = NearestPoint(curve, PointAt(piece, 0.5)).fraction;
  if (between.from <= middle && middle <= between.to) return between;

  // The curve touches itself, as a loop does, so an end of the piece has two fractions.
  const double half = Length(piece) / Length(curve) / 2;
  return {std::max(middle - half, 0.0), std::min(middle + half, 1.0)};
}

/// Sorts the stretches, and drops those that lie inside another.
void DropNested(std::vector<Stretch>& stretches) {
  std::ranges::sort(stretches, {}, [](const Stretch& stretch) { return std::pair(stretch.from, -stretch.to); });
  const auto nested =
      std::ranges::unique(stretches, [](const Stretch& kept, const Stretch& next) { return next.to <= kept.to; });
  stretches.erase(nested.begin(), nested.end());
}

/// In fractions of the line's length on the map.
std::vector<Stretch> SharedStretches(const Geometry& barrier, const Geometry& line) {
  std::vector<Stretch> stretches;
  const Ref<Geometry> points = Intersection(line, barrier, Dimension::kPoints);
  for (const Vertex& point : points->Vertices()) {
    const double fraction = FractionOfPlace(line.Curve(), point);
    stretches.push_back({fraction, fraction});
  }
  if (barrier.IsPolyline() || barrier.IsArea()) {
    const Ref<Geometry> pieces = Intersection(line, barrier, Dimension::kLines);
    for (size_t part = 0; part < pieces->PartCount(); ++part)
      stretches.push_back(StretchOf(line.Curve(), pieces->Part(part)));
  }
  DropNested(stretches);
  return stretches;
}

void AddStretch(RZLocationRanges& ranges, Edge edge, Stretch stretch) {
  const double start = edge.FromPosition();
  const double end = edge.ToPosition();
  if (stretch.to < start || stretch.from > end) return;
  const double from = stretch.from <= start ? 0 : PositionFraction(start, end, stretch.from);
  const double to = stretch.to >= end ? 1 : PositionFraction(start, end, stretch.to);
  Check(ranges.AddEdgeRange(edge.Id(), EdgeDirection::kAlong, from, to));
  Check(ranges.AddEdgeRange(edge.Id(), EdgeDirection::kAgainst, 1 - to, 1 - from));
}

void AddEdges(RZLocationRanges& ranges, const SnapSource& source, const Geometry& barrier, Cursor& features) {
  const PreparedGeometry prepared(barrier);
  for (const Row& feature : features) {
    const Ref<Geometry> line = feature.Shape();
    const std::vector<Stretch> stretches =
        prepared.Contains(*line) ? std::vector<Stretch>(1) : SharedStretches(barrier, *line);
    const auto position = [&](double fraction) {
      return PositionOfPlanarFraction(line->Curve(), fraction, source.metric);
    };
    for (const Edge edge : source.network->EdgesOfFeature(source.id, GetOIDAsLong(feature.Id()))) {
      for (const Stretch& stretch : stretches) AddStretch(ranges, edge, {position(stretch.from), position(stretch.to)});
    }
  }
}

void AddJunctions(RZLocationRanges& ranges, const SnapSource& source, Cursor& features) {
  for (const Row& feature : features) {
    const Junction junction = source.network->JunctionOfFeature(source.id, GetOIDAsLong(feature.Id()));
    if (junction) Check(ranges.AddJunction(junction.Id()));
  }
}

}  // namespace

double PositionFraction(double from, double to, double position) {
  if (std::abs(position - to) < kPositionTolerance) position = to;
  if (std::abs(position - from) < kPositionTolerance) position = from;
  if (!(std::min(from, to) <= position && position <= std::max(from, to))) throw HrException(E_INVALIDARG);
  return position == from ? 0 : (position - from) / (to - from);
}

Ref<RZLocationRanges> FindCoveredRanges(const SnapSource& source, const Geometry& shape, const std::wstring& where) {
  const Ref<Geometry> barrier = shape.Copy();
  barrier->SetHasZ(false);
  barrier->SetHasM(false);
  barrier->Project(source.reference);

  auto ranges = Make<RZLocationRanges>();
  try {
    const double chunk_size = ChunkSize(*source.reference);
    const auto chunks = [&] {
      if (!barrier->IsPolyline()) return std::vector{barrier};
      const Ref<Geometry> near =
          PiecesWithin(*WithoutNearRepeats(*barrier), source.table->Extent().Expanded(chunk_size));
      return CutIntoChunks(*near, chunk_size);
    };
    for (const Ref<Geometry>& chunk : chunks()) {
      const Ref<Cursor> features =
          source.table->Search({.where = where, .fields = source.table->ShapeFieldName(), .shape = chunk});
      source.has_lines ? AddEdges(*ranges, source, *chunk, *features) : AddJunctions(*ranges, source, *features);
    }
  } catch (const DamagedRowError& damaged) {
    // Without the feature the ranges would leave out what it covers, so they are not given.
    throw DamagedRowError(damaged.table, damaged.id,
                          damaged.reason + L" Mend or delete the feature, then build the network dataset again.");
  }
  return ranges;
}

}  // namespace kovu
