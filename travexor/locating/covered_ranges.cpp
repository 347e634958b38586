#include "travexor/locating/covered_ranges.h"

#include <algorithm>
#include <cmath>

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

/// The fractions of `curve` between which one of its own pieces lies.
Stretch StretchOf(CurveView curve, CurveView piece) {
  const double start = NearestPoint(curve, piece.Vertices().front()).fraction;
  const double end = NearestPoint(curve, piece.Vertices().back()).fraction;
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
    const double fraction = NearestPoint(line.Curve(), point).fraction;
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
    for (const Ref<Geometry>& chunk :
         barrier->IsPolyline() ? CutIntoChunks(*barrier, ChunkSize(*source.reference)) : std::vector{barrier}) {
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
