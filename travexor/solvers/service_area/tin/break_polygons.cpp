#include <algorithm>
#include <cmath>

#include "engines/polygons/cell_polygon_builder.h"
#include "platform/geometry/tin.h"
#include "platform/geometry/topology.h"
#include "travexor/solvers/service_area/tin/tin_in_memory_feature_class.h"
#include "travexor/solvers/service_area/tin/tin_polygon_builder.h"
#include "travexor/solvers/service_area/tin/vertex_thinning.h"

namespace kovu::sa {
namespace {

// The one contour of a facility whose largest reached cost is 0.
constexpr double kZeroCostContour = 5e-05;
// A merged contour piece shorter than this many mean piece lengths, with no facility in it, is noise.
constexpr double kLeastMergedPieceLength = 30.0;
// Break values this near are one.
constexpr double kSameBreak = 0x1p-42;
constexpr double kRemoved = -1.0;

/// The contours at a level, each as a polygon of its own.
std::vector<Ref<Geometry>> ContourPieces(const Tin& tin, double level) {
  std::vector<Ref<Geometry>> pieces;
  for (const ContourLine& contour : ContourLines(tin, {&level, 1}))
    pieces.push_back(MakePolygon(contour.line->Part(0)));
  return pieces;
}

int32_t FindBreakIndex(const std::vector<double>& breaks, double value) {
  for (size_t k = 0; k < breaks.size(); ++k) {
    if (std::abs(breaks[k] - value) <= kSameBreak) return static_cast<int32_t>(k);
  }
  return -1;
}

}  // namespace

Ref<Geometry> TinPolygonBuilder::RebuildPolygon(const Geometry& shape) const {
  auto polygon = Make<Geometry>(GeometryType::kPolygon, settings_.spatial_reference);
  polygon->AddParts(shape);
  return Simplified(*polygon);
}

bool TinPolygonBuilder::AnyFacilityInside(const Geometry& shape) const {
  if (shape.IsEmpty()) return false;
  for (const auto& [facility, summary] : summaries_) {
    if (Contains(shape, *MakePoint({summary.start_x, summary.start_y}, settings_.spatial_reference))) return true;
  }
  return false;
}

PolygonEntries TinPolygonBuilder::BuildFacilityBreakPolygons(const Tin& tin, const FacilityEdgeSummary& summary,
                                                             const std::vector<double>& breaks) const {
  CheckCancel();
  std::vector<double> values;
  if (summary.largest_cost == 0) {
    values.push_back(kZeroCostContour);
  } else {
    for (double b : breaks) {
      if (b > summary.largest_cost) {
        values.push_back(summary.largest_cost);
        break;
      }
      values.push_back(b);
    }
  }
  const double m = summary.mean_piece_length;
  const double tolerance =
      settings_.generalize_tolerance > 0 && settings_.generalize_tolerance < FacilityEdgeSummary::kLargest
          ? settings_.generalize_tolerance
          : m / 2;
  const ThinningFrame frame{settings_.min_piece_length, settings_.geographic};
  PolygonEntries entries;
  for (double value : values) {
    // Only the longest contour of a value makes its polygon; islands and holes of that value are dropped.
    Ref<Geometry> best;
    double best_length = 0;
    for (const Ref<Geometry>& piece : ContourPieces(tin, value)) {
      if (const double length = piece->Length(); length > best_length) {
        best_length = length;
        best = piece;
      }
    }
    if (!best) continue;
    const Ref<Geometry> traced = best->Copy();
    best->Generalize(tolerance);
    Ref<Geometry> thinned = ThinVerticesByAngle(best, m / 2, frame);
    if (settings_.mode == TinPolygonMode::kNonOverlapping) thinned = CutVertexLoops(thinned, m / 10, frame);
    Ref<Geometry> polygon = RebuildPolygon(*thinned);
    // A loop narrower than the tolerance generalizes away, though the break reaches streets: the loop as traced
    // still bounds them.
    if (polygon->IsEmpty()) polygon = RebuildPolygon(*traced);
    if (polygon->IsEmpty()) continue;
    entries.push_back({summary.facility, 0.0, value, std::move(polygon)});
  }
  std::reverse(entries.begin(), entries.end());
  return entries;
}

/// A contour piece of the merged surface, the break it was contoured at and that break's place; of one break with
/// a piece around it, it moves on to the next break or goes (kRemoved).
struct TinPolygonBuilder::MergedPiece {
  Ref<Geometry> polygon;
  double value;
  int32_t break_index;
};

PolygonEntries TinPolygonBuilder::BuildMergedBreakPolygons(const Tin& tin, const FacilityEdgeSummary& summary,
                                                           const std::vector<double>& breaks) const {
  std::vector<MergedPiece> pieces = MergedPieces(tin, summary, breaks);
  NestMergedPieces(pieces, breaks);
  return JoinMergedPieces(pieces, breaks);
}

/// The contour pieces of every break, largest first; a short one that holds no facility is noise.
std::vector<TinPolygonBuilder::MergedPiece> TinPolygonBuilder::MergedPieces(const Tin& tin,
                                                                            const FacilityEdgeSummary& summary,
                                                                            const std::vector<double>& breaks) const {
  const double least_length = kLeastMergedPieceLength * summary.mean_piece_length;
  std::vector<MergedPiece> pieces;
  for (double value : breaks) {
    for (const Ref<Geometry>& contour : ContourPieces(tin, value)) {
      const double length = contour->Length();
      if (length < least_length && !AnyFacilityInside(*MakeEnvelope(contour->Bounds()))) continue;
      Ref<Geometry> polygon = RebuildPolygon(*contour);
      if (length < least_length && !AnyFacilityInside(*polygon)) continue;
      pieces.push_back({std::move(polygon), value, FindBreakIndex(breaks, value)});
    }
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const MergedPiece& a, const MergedPiece& b) { return a.polygon->Area() > b.polygon->Area(); });
  return pieces;
}

/// A piece inside a larger one becomes its hole; of one value, it then moves on to the next break or goes.
void TinPolygonBuilder::NestMergedPieces(std::vector<MergedPiece>& pieces, const std::vector<double>& breaks) const {
  const int64_t steps_every = StepsEvery(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (steps_every > 0 && i > 0 && static_cast<int64_t>(i) % steps_every == 0) StepProgress();
    for (size_t j = i + 1; j < pieces.size(); ++j) {
      CheckCancel();
      MergedPiece& outer = pieces[i];
      MergedPiece& inner = pieces[j];
      if (inner.value != kRemoved && std::abs(inner.break_index - outer.break_index) > 1) continue;
      if (!settings_.rings && inner.value != kRemoved && outer.value > inner.value) continue;
      if (inner.polygon->IsEmpty() ||
          Disjoint(*outer.polygon, *MakePoint(inner.polygon->Vertices()[0], settings_.spatial_reference))) {
        continue;
      }
      outer.polygon->AddParts(*inner.polygon);
      if (outer.value == inner.value) {
        const int32_t b = FindBreakIndex(breaks, inner.value);
        inner.value =
            settings_.rings && b >= 0 && b + 1 < static_cast<int32_t>(breaks.size()) ? breaks[b + 1] : kRemoved;
      }
    }
  }
}

/// The pieces of each break joined into one simplified polygon, smallest break first.
PolygonEntries TinPolygonBuilder::JoinMergedPieces(const std::vector<MergedPiece>& pieces,
                                                   const std::vector<double>& breaks) const {
  PolygonEntries entries;
  // Each break steps, so far that the breaks together take their share of the facilities' steps.
  if (!breaks.empty())
    step_ = std::max<int64_t>(1, static_cast<int64_t>(StageSteps() / static_cast<double>(breaks.size())));
  for (size_t k = 0; k < breaks.size(); ++k) {
    CheckCancel();
    StepProgress();
    Ref<Geometry> joined;
    for (const MergedPiece& piece : pieces) {
      if (piece.value != breaks[k]) continue;
      if (!joined) {
        joined = piece.polygon;
      } else {
        joined->AddParts(*piece.polygon);
      }
    }
    if (!joined) continue;
    const double from = settings_.rings && k > 0 ? breaks[k - 1] : 0.0;
    entries.push_back({-1, from, breaks[k], Simplified(*joined)});
  }
  return entries;
}

void TinPolygonBuilder::MakeRings(PolygonEntries& entries) const {
  CheckCancel();
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    entries[i].polygon = WithoutSlivers(*Difference(*entries[i].polygon, *entries[i + 1].polygon), SliverWidth());
    entries[i].from_break = entries[i + 1].to_break;
  }
}

void TinPolygonBuilder::SplitOverlapsBetweenFacilities(PolygonEntries& entries) const {
  for (size_t i = 0; i < entries.size(); ++i) {
    for (size_t j = i + 1; j < entries.size(); ++j) {
      if (entries[j].facility == entries[i].facility) continue;
      Ref<Geometry>& earlier = entries[i].polygon;
      Ref<Geometry>& later = entries[j].polygon;
      if (!earlier->Bounds().Intersects(later->Bounds()) || Disjoint(*earlier, *later)) continue;
      // The earlier polygon gives up the overlap, unless it lies wholly inside the later one, which gets a hole.
      if (Contains(*later, *earlier)) {
        later = WithoutSlivers(*Difference(*later, *earlier), SliverWidth());
      } else {
        earlier = WithoutSlivers(*Difference(*earlier, *later), SliverWidth());
      }
    }
  }
}

}  // namespace kovu::sa
