/*
 * Turns the cost surface of one facility into one polygon per break. AssembleFacilityPolygons runs
 * the steps in a fixed order over one vector of WorkPolygon: contours become polygons, small ones
 * may go, outlines are smoothed, nested ones are punched into their containers, and the pieces of
 * a break are joined. The fields value and break_index carry the state from step to step, with
 * kDropped marking what the join must leave out. ClipPolygonsBetweenFacilities is not part of that
 * chain: it needs the records of all facilities to be in place.
 */
#include "travexor/solvers/service_area/allocation/contour_polygons.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/com/error.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/tin.h"
#include "platform/geometry/topology.h"
#include "travexor/solvers/service_area/tin/tin_in_memory_feature_class.h"

namespace kovu::allocation {

namespace {

constexpr double kSnapShare = 0.009;
// An absolute difference, unlike kSnapShare, which is a share of the break.
constexpr double kBreakMatch = 0.001;
constexpr double kTrivialLengthShare = 1 / 20.0;
constexpr int kFewestGeneralizedVertices = 3;
constexpr double kBeyondReachRaise = 1.2;
constexpr double kPocketTolerance = 0.0001;

void PollCancel(TrackCancel* track_cancel) {
  if (IsCancelled(track_cancel)) throw HrException(E_ABORT);
}

// The first break within the tolerance wins; -1 puts the polygon in the group of those that match
// none.
int32_t BreakIndex(std::span<const double> breaks, double value) {
  for (size_t k = 0; k < breaks.size(); ++k) {
    if (std::fabs(value - breaks[k]) < kBreakMatch) return static_cast<int32_t>(k);
  }
  return -1;
}

/// A contour just below a break (the surface's rounding) takes the break's value; one above stays as it is.
double SnapToBreak(std::span<const double> breaks, double value) {
  for (double b : breaks) {
    // For a break of 10 the margin is 0.09: a contour at 9.95 becomes 10, while one at 9.9 keeps
    // its value.
    if (b > value && std::fabs(value - b) < kSnapShare * b) return b;
  }
  return value;
}

bool Relates(const Geometry& a, const Geometry& b) { return Overlaps(a, b) || Touches(a, b); }

}  // namespace

// With breaks 5, 10, 15 and a cutoff of 12 the result is 5, 10, 12. With a cutoff of 10 it is 5,
// 10, as the cutoff is already there. Breaks 5, 10 under a cutoff of 12 stay as they are, since
// nothing was dropped above.
std::vector<double> CleanBreaks(std::span<const double> breaks, double cutoff) {
  std::vector<double> cleaned;
  bool met_cutoff = false;
  bool dropped_above = false;
  for (double b : breaks) {
    if (b > cutoff) {
      dropped_above = true;
    } else if (b > 0) {
      met_cutoff |= b == cutoff;
      cleaned.push_back(b);
    }
  }
  if (dropped_above && !met_cutoff) cleaned.push_back(cutoff);
  return cleaned;
}

Ref<Geometry> ContourToPolygon(std::span<const Vertex> ring, Ref<SpatialReference> reference) {
  // Contours have their area on the left; polygons run their outer rings clockwise.
  std::vector<Vertex> clockwise(ring.rbegin(), ring.rend());
  // The level travels in WorkPolygon::value, so the outline needs no heights.
  for (Vertex& vertex : clockwise) vertex.z = kNoOrdinate;
  return Simplified(*MakePolygon(clockwise, std::move(reference)));
}

std::vector<WorkPolygon> FetchRawContourPolygons(const Tin& surface, std::span<const double> breaks,
                                                 const Ref<SpatialReference>& reference) {
  std::vector<WorkPolygon> polygons;
  for (const ContourLine& contour : ContourLines(surface, breaks)) {
    Ref<Geometry> polygon = ContourToPolygon(contour.line->Part(0), reference);
    if (!polygon || polygon->IsEmpty()) continue;
    // Snapping has to come before the index lookup: 9.95 is too far from a break of 10 for
    // BreakIndex and would give -1. It also makes the value exactly equal to the break, on which
    // UnionPolygonsPerBreak relies.
    const double value = SnapToBreak(breaks, contour.value);
    polygons.push_back({std::move(polygon), value, BreakIndex(breaks, value)});
  }
  return polygons;
}

// Measures each polygon against the longest outline of its own break index. If the longest is
// 2000, the limit is 100, and an outline of 90 goes unless a facility lies in it. The longest
// itself stays, as it cannot be below a twentieth of its own length.
void RemoveTrivialPolygons(std::vector<WorkPolygon>& polygons, std::span<const double> breaks,
                           std::span<const Vertex> facility_points) {
  std::vector<double> lengths;
  std::vector<std::pair<int32_t, double>> longest;  // per break index
  for (const WorkPolygon& polygon : polygons) {
    lengths.push_back(polygon.polygon->Length());
    auto entry =
        std::find_if(longest.begin(), longest.end(), [&](const auto& e) { return e.first == polygon.break_index; });
    if (entry == longest.end()) {
      longest.emplace_back(polygon.break_index, lengths.back());
    } else {
      entry->second = std::max(entry->second, lengths.back());
    }
  }
  std::vector<WorkPolygon> kept;
  for (size_t i = 0; i < polygons.size(); ++i) {
    // The lookup cannot fail, because the first loop made an entry for every index present, -1
    // included.
    const double limit =
        std::find_if(longest.begin(), longest.end(), [&](const auto& e) { return e.first == polygons[i].break_index; })
            ->second *
        kTrivialLengthShare;
    const bool holds_facility = std::any_of(facility_points.begin(), facility_points.end(), [&](const Vertex& at) {
      return Contains(*polygons[i].polygon, *MakePoint({at.x, at.y}, polygons[i].polygon->GetSpatialReference()));
    });
    if (lengths[i] < limit && !holds_facility) continue;
    kept.push_back(std::move(polygons[i]));
    kept.back().break_index = BreakIndex(breaks, kept.back().value);
  }
  polygons = std::move(kept);
}

// Sorts indexes rather than polygons, so each area is computed once. A null polygon counts as area
// 0 and goes last; equal areas keep their order.
void SortPolygonsByArea(std::vector<WorkPolygon>& polygons) {
  std::vector<double> areas;
  for (const WorkPolygon& polygon : polygons) areas.push_back(polygon.polygon ? polygon.polygon->Area() : 0);
  std::vector<size_t> order(polygons.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return areas[a] > areas[b]; });
  std::vector<WorkPolygon> sorted;
  for (size_t i : order) sorted.push_back(std::move(polygons[i]));
  polygons = std::move(sorted);
}

void GeneralizePolygons(std::vector<WorkPolygon>& polygons, double max_offset, TrackCancel* track_cancel) {
  if (max_offset == 0) return;
  SortPolygonsByArea(polygons);
  std::vector<Ref<Geometry>> candidates;
  for (const WorkPolygon& polygon : polygons) {
    Ref<Geometry> candidate = polygon.polygon->Copy();
    candidate->Generalize(max_offset);
    const bool usable = !candidate->IsEmpty() && candidate->VertexCount() >= kFewestGeneralizedVertices;
    // A candidate that collapsed is replaced by the unsmoothed outline, so every index has
    // something to compare with.
    candidates.push_back(usable ? candidate : polygon.polygon);
  }
  for (size_t i = 0; i < polygons.size(); ++i) {
    PollCancel(track_cancel);
    // A smoothed outline that would meet a neighbour keeps its shape: the two would no longer fit together.
    bool meets = false;
    for (size_t j = 0; j < polygons.size() && !meets; ++j) {
      if (j == i) continue;
      // Checked against both forms of the neighbour, since it is not yet settled which one a later
      // neighbour will keep. Accepted outlines are written back at once, so for earlier neighbours
      // the first test already sees the final shape.
      meets = Relates(*candidates[i], *polygons[j].polygon) || Relates(*candidates[i], *candidates[j]);
    }
    if (!meets) polygons[i].polygon = candidates[i];
  }
}

// Each vertex that falls on a triangle must see a corner above the cutoff and no reached corner
// above value. With a cutoff of 10 and a value of 9, corners 12, 8, 7 pass, while 12, 9.5, 7 fail
// because 9.5 was reached beyond the value. If no vertex has a triangle, highest stays 0.
bool IsUnreachedPocket(const Tin& surface, const Geometry& polygon, double value, double cutoff) {
  if (value < 0) throw HrException(E_INVALIDARG);
  double highest = 0;
  for (const Vertex& vertex : polygon.Vertices()) {
    const Tin::TriangleId triangle = surface.TriangleAt(vertex);
    if (triangle == Tin::kNone) continue;
    highest = -std::numeric_limits<double>::infinity();
    double reached = 0;
    for (int corner = 0; corner < 3; ++corner) {
      const double height = surface.Node(surface.Corner(triangle, corner)).z;
      highest = std::max(highest, height);
      if (height <= cutoff) reached = std::max(reached, height);
    }
    if (!(highest > cutoff) || reached > value) return false;
  }
  // Above the cutoff is not enough: the height has to be the raise for unreached ground, 12 for a
  // cutoff of 10. Ground raised by another factor, such as 1.1, is no pocket.
  return std::fabs(highest - kBeyondReachRaise * cutoff) <= kPocketTolerance;
}

void SubtractPolygons(std::vector<WorkPolygon>& polygons, std::span<const double> breaks, const Tin& surface,
                      const AssemblySettings& settings) {
  PollCancel(settings.track_cancel);
  // Largest first puts a container ahead of whatever lies in it, so the inner loop need only look
  // at later entries.
  SortPolygonsByArea(polygons);
  for (WorkPolygon& polygon : polygons) polygon.unreached = false;
  for (size_t i = 0; i < polygons.size(); ++i) {
    WorkPolygon& container = polygons[i];
    // A dropped polygon is normally done with, but an unreached one still has to pass its state on
    // to everything inside it.
    if (container.value == WorkPolygon::kDropped && !container.unreached) continue;
    for (size_t j = i + 1; j < polygons.size(); ++j) {
      PollCancel(settings.track_cancel);
      WorkPolygon& hole = polygons[j];
      const bool dropped = hole.value == WorkPolygon::kDropped;
      // Only the same or a neighbouring break is punched in; a polygon further off lies within one
      // of those between.
      if (!dropped && std::abs(hole.break_index - container.break_index) > 1) continue;
      // Without rings a polygon covers all ground up to its break, so a smaller break inside it
      // must not leave a hole.
      if (!settings.rings && !dropped && container.value > hole.value) continue;
      // One vertex stands for the whole outline, which holds as long as contours do not cross. The
      // container is tested with the holes it has so far, and larger holes are punched first.
      const Vertex first = hole.polygon->Vertices().front();
      if (Disjoint(*container.polygon, *MakePoint({first.x, first.y}, container.polygon->GetSpatialReference())))
        continue;
      if (container.unreached) {
        hole.unreached = true;
        hole.value = WorkPolygon::kDropped;
        continue;
      }
      // Reversed on a copy, because the hole's own polygon must keep its direction to act as a
      // container later.
      Ref<Geometry> punched = hole.polygon->Copy();
      punched->Reverse();
      container.polygon->AddParts(*punched);
      // A pocket holds ground costlier than its container's break. A smaller break punched in for rings holds the
      // cheaper ground nearer the facility, though its outline may border unreached ground as closely.
      if (settings.true_shapes && hole.value > 0 && hole.value >= container.value &&
          IsUnreachedPocket(surface, *hole.polygon, hole.value, settings.cutoff)) {
        hole.unreached = true;
        hole.value = WorkPolygon::kDropped;
      } else if (container.value == hole.value) {
        // A hole of the same break: with rings it belongs to the next band out.
        const auto at = std::find(breaks.begin(), breaks.end(), hole.value);
        const bool has_next = at != breaks.end() && at + 1 != breaks.end();
        // With rings and breaks 5 and 10, a 5 contour inside another 5 encloses ground of the next
        // band and becomes 10. At the last break, or without rings, it is only a hole and is
        // dropped.
        hole.value = has_next && settings.rings ? *(at + 1) : WorkPolygon::kDropped;
      }
    }
  }
  for (WorkPolygon& polygon : polygons) {
    if (polygon.value == WorkPolygon::kDropped) polygon.polygon = nullptr;
  }
}

void UnionPolygonsPerBreak(std::vector<WorkPolygon>& polygons, std::span<const double> breaks,
                           TrackCancel* track_cancel) {
  PollCancel(track_cancel);
  std::vector<WorkPolygon> merged;
  for (double b : breaks) {
    Ref<Geometry> accumulator;
    PollCancel(track_cancel);
    for (const WorkPolygon& polygon : polygons) {
      // The exact comparison works because values were copied from the break list. A contour that
      // matched no break is left out here.
      if (!polygon.polygon || polygon.value != b) continue;
      if (!accumulator) {
        accumulator = polygon.polygon->Copy();
      } else {
        accumulator->AddParts(*polygon.polygon);
      }
    }
    if (accumulator) merged.push_back({Simplified(*accumulator), b, -1});
  }
  polygons = std::move(merged);
}

void AssembleFacilityPolygons(const Tin& surface, std::span<const double> breaks, int32_t facility_id,
                              const AssemblySettings& settings, std::vector<FacilityPolygonRecord>& results) {
  PollCancel(settings.track_cancel);
  const std::vector<double> levels = CleanBreaks(breaks, settings.cutoff);
  std::vector<WorkPolygon> polygons = FetchRawContourPolygons(surface, levels, settings.reference);
  // With true shapes the small outlines stay, so that SubtractPolygons can test them as pockets.
  if (!settings.true_shapes) RemoveTrivialPolygons(polygons, levels, settings.facility_points);
  GeneralizePolygons(polygons, settings.generalize_distance, settings.track_cancel);
  SubtractPolygons(polygons, levels, surface, settings);
  UnionPolygonsPerBreak(polygons, levels, settings.track_cancel);
  for (size_t i = 0; i < polygons.size(); ++i) {
    // The ordinal counts polygons, not breaks: if the second of three breaks has none, the third
    // gets 1.
    results.push_back({polygons[i].polygon, facility_id, polygons[i].value, static_cast<int32_t>(i)});
  }
}

// Works in two passes. The first settles differing breaks: where a 5 and a 10 overlap, the 10
// loses the shared ground. That leaves equal breaks for the second, where the earlier record gives
// way. Records with the same facility id are not compared, so a result merged under -1 stays
// unchanged.
void ClipPolygonsBetweenFacilities(std::vector<FacilityPolygonRecord>& results) {
  for (FacilityPolygonRecord& record : results) {
    for (const FacilityPolygonRecord& other : results) {
      if (other.facility_id == record.facility_id || !(other.break_value < record.break_value)) continue;
      if (Intersects(*record.polygon, *other.polygon)) record.polygon = Difference(*record.polygon, *other.polygon);
    }
  }
  for (size_t i = 0; i < results.size(); ++i) {
    for (size_t j = i + 1; j < results.size(); ++j) {
      if (results[j].facility_id == results[i].facility_id) continue;
      if (Intersects(*results[i].polygon, *results[j].polygon)) {
        results[i].polygon = Difference(*results[i].polygon, *results[j].polygon);
      }
    }
  }
}

}  // namespace kovu::allocation
