/*
 * Makes polygons from traversed edge rows by caching the rows as pieces, entering the pieces into
 * a triangulated surface, framing and trimming that surface, and contouring it at the breaks.
 * CreatePolygons checks the input and fixes the distances in a Run, BuildAllFacilities picks the
 * pieces by mode, and BuildFacility takes them through the surface steps. These steps share
 * `cache_`, which must be filled before a surface is built because its largest cost is their
 * cutoff. Polygons gather in `results_` until HandOut sorts and empties it; a failing call leaves
 * what it may still give in `finished_`.
 */
#include "travexor/solvers/service_area/allocation/allocation_polygon_generator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/com/error.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/geometry/tin.h"
#include "travexor/solvers/framework/messages.h"
#include "travexor/solvers/service_area/allocation/exclusive_preparation.h"
#include "travexor/solvers/service_area/allocation/facility_extent.h"
#include "travexor/solvers/service_area/allocation/map_units.h"
#include "travexor/solvers/service_area/allocation/messages.h"
#include "travexor/solvers/service_area/allocation/orderings.h"
#include "travexor/solvers/service_area/allocation/surface_population.h"
#include "travexor/solvers/service_area/allocation/surface_trimming.h"
#include "travexor/solvers/service_area/messages.h"
#include "travexor/solvers/service_area/tin/messages.h"

namespace kovu::allocation {

namespace {

inline constexpr HRESULT kNoAccumulationRanges = MakeHResult(0x80045012);
inline constexpr HRESULT kNoEdgesTraversed = MakeHResult(0x8004513A);

/// A break of 0 is contoured just above it; it is handed out as 0 again.
constexpr double kZeroBreakStandIn = 0.0001;
constexpr double kTraversedPieceSpan = 1e-6;
constexpr double kUntrimmedCurveMetres = 5;

// Positions closer together than kTraversedPieceSpan count as one place, so a piece from 0.4 to
// 0.4 is not traversed, while one from 0.4 to 0.5 is. The sign of the difference is dropped, so a
// piece from 0.5 to 0.4 counts as well.
bool AnyPieceTraversed(const TraversalEdgeCache& cache) {
  return std::any_of(cache.pieces.begin(), cache.pieces.end(), [](const auto& piece) {
    return std::fabs(piece.from_position - piece.to_position) >= kTraversedPieceSpan;
  });
}

std::vector<TraversedEdgeRow> RowsOfFacility(std::span<const TraversedEdgeRow> rows, int32_t facility_id) {
  std::vector<TraversedEdgeRow> of;
  for (const TraversedEdgeRow& row : rows) {
    if (row.facility_id == facility_id) of.push_back(row);
  }
  return of;
}

}  // namespace

// What one CreatePolygons call shares with its steps. It refers to the caller's input and settings
// without owning them, so it must not outlive the call.
struct AllocationPolygonGenerator::Run {
  const TraversalInput& input;
  std::span<const AccumulationRanges> facilities;
  const GeneratorSettings& settings;
  std::vector<double> all_breaks;
  double trim_map_units = 0;
  double resolution_step = 0;
  double curve_generalization = 0;  ///< Map units.
  SharedSourceEdges shared;         ///< Of the exclusive cache.

  bool exclusive() const { return settings.mode == FacilityPolygons::kExclusive; }
  bool merged() const { return settings.mode == FacilityPolygons::kMerged; }
  /// The rows name their facility and the polygons are per facility.
  bool by_facility() const { return settings.by_facility && !merged(); }

  EdgeCacheSettings CacheSettings() const {
    return {.excluded_sources = settings.excluded_sources,
            .by_facility = by_facility(),
            .exclusive = exclusive(),
            .direction = settings.direction,
            .breaks = all_breaks,
            .shapes = input.shapes,
            .track_cancel = settings.track_cancel};
  }
};

// With facility 1 asking for 10 and 5 and facility 2 for 5 and 20, all facilities together give 5,
// 10, 20 and facility 2 alone gives 5, 20. Values are matched exactly, so 5 and 5.0001 both stay.
std::vector<double> CollectBreakValues(std::span<const AccumulationRanges> facilities, int32_t facility_id) {
  std::vector<double> breaks;
  for (const AccumulationRanges& facility : facilities) {
    if (facility_id != kAllFacilities && facility.partition_id != facility_id) continue;
    for (double value : facility.ranges) {
      if (std::find(breaks.begin(), breaks.end(), value) == breaks.end()) breaks.push_back(value);
    }
    if (facility_id != kAllFacilities) break;
  }
  std::sort(breaks.begin(), breaks.end());
  return breaks;
}

std::wstring AllocationPolygonGenerator::FacilityName(const GeneratorSettings& settings, int32_t facility_id) const {
  for (const auto& [id, name] : settings.facility_names) {
    if (id == facility_id) return name.empty() ? Message::UnnamedLocation(facility_id) : name;
  }
  return {};
}

// Asks the cache as it was last filled, so it must follow CacheTraversalEdges for the same
// facility. An empty cache adds a warning and is not a failure.
bool AllocationPolygonGenerator::CheckFacilityHasEdges(const GeneratorSettings& settings, int32_t facility_id) {
  if (!cache_.pieces.empty()) return true;
  const std::wstring name =
      facility_id == kAllFacilities ? std::wstring(Message::AllFacilities()) : FacilityName(settings, facility_id);
  warnings_.push_back(Message::AllEdgesExcluded(name, settings.facility_class_name));
  return false;
}

/// The surface of one facility, or of all for -1, within its extent.
struct AllocationPolygonGenerator::FacilitySurface {
  Tin& surface;
  const Envelope& extent;
  SurfaceSteps steps;
  int32_t facility_id;
};

// The pieces go in before the frame and the trim, and the contours come last. Both false returns
// come before AssemblePolygons, so no polygon of this facility is in `results_` then.
bool AllocationPolygonGenerator::BuildFacility(const Run& run, std::span<const TraversalEdgeRecord> pieces,
                                               int32_t facility_id) {
  const ExtentSettings extent_settings{
      .source = run.by_facility() ? FacilityExtentSource::kFacilityPieces : FacilityExtentSource::kJunctions,
      .junctions_extent = run.input.junctions_extent,
      .exclusive = run.exclusive(),
      .trim_map_units = run.trim_map_units};
  const std::optional<Envelope> extent = ComputeFacilityExtent(pieces, kAllFacilities, extent_settings);
  if (!extent) return false;
  const SurfaceSteps steps = ChooseSurfaceSteps(*extent, run.input.reference.get(), run.resolution_step);
  Tin surface(SurfaceEnvelope(*extent));
  // Holds references to the local surface and extent, so it is valid only within this call.
  FacilitySurface facility{surface, *extent, steps, facility_id};

  std::vector<TraversalEdgeRecord> partition(pieces.begin(), pieces.end());
  // Only overlapping mode gets past this test, as merged mode passes kAllFacilities. The pieces
  // are a copy, so `cache_.pieces` stays as it was.
  if (facility_id != kAllFacilities && !run.exclusive()) {
    partition = ResolveMinimumImpedancePieces(partition, run.settings.direction);
  }
  if (!AddPieces(facility, run, partition)) return false;
  FinishSurface(facility, run);
  AssemblePolygons(facility, run);
  return true;
}

bool AllocationPolygonGenerator::AddPieces(FacilitySurface& facility, const Run& run,
                                           std::vector<TraversalEdgeRecord>& partition) {
  const GeneratorSettings& settings = run.settings;
  // A trim that was asked for but came out as 0 map units, as on an unknown coordinate system,
  // leaves `trims` false. The surface still does not count as untrimmed then: that takes a setting
  // of 0 as well.
  const bool trims = run.trim_map_units > 0;
  const PopulationSettings population{.direction = settings.direction,
                                      .cutoff = cache_.largest_cost,
                                      .surface_step = facility.steps.surface,
                                      .untrimmed = settings.trim_metres == 0 && !trims,
                                      .track_cancel = settings.track_cancel};
  if (!settings.follow_edge_shapes) {
    AddPieceLines(facility.surface, partition, population);
    // Takes the whole cache, which holds the rows of all facilities in exclusive mode, so that the
    // pieces of the other facilities are in this surface too.
    if (run.exclusive()) {
      AddOtherFacilitiesPieces(facility.surface, cache_.pieces, facility.facility_id, facility.extent, population);
    }
    return true;
  }
  if (partition.empty()) return false;
  // Brings the pieces of one source edge together. The sort is stable, so pieces of the same edge
  // keep the order they had.
  std::stable_sort(partition.begin(), partition.end(), BySourceEdge());
  // Passes on the input's features except those of excluded sources, so that their shapes stay out
  // of the surface. If the input has no feature callback, nothing is visited.
  const EdgeFeatures features = [&](const Envelope& within, const EdgeFeatureVisitor& visit) {
    if (!run.input.edge_features) return;
    run.input.edge_features(within, [&](int32_t source_id, int32_t source_oid, const Geometry& shape) {
      const auto& excluded = settings.excluded_sources;
      if (std::find(excluded.begin(), excluded.end(), source_id) == excluded.end()) {
        visit(source_id, source_oid, shape);
      }
    });
  };
  AddPieceShapes(facility.surface, partition, features, facility.extent,
                 {.pieces = population,
                  .metre_step = facility.steps.metre,
                  .curve_generalization = run.curve_generalization,
                  .exclusive = run.exclusive(),
                  .shared = &run.shared});
  return true;
}

void AllocationPolygonGenerator::FinishSurface(FacilitySurface& facility, const Run& run) {
  Tin& surface = facility.surface;
  if (!AddSurfaceFrame(surface, cache_.largest_cost, run.trim_map_units)) {
    AddSurfaceExtentFrame(surface, cache_.largest_cost, cache_.pieces.size());
  }
  // Comes after the frame and before the trim, so the trim works on the prepared surface.
  if (run.exclusive()) {
    PrepareExclusivePolygonSurface(
        surface,
        {.surface_step = facility.steps.surface, .metre_step = facility.steps.metre, .cutoff = cache_.largest_cost});
  }
  TrimPolygonDataStructure(surface, {.trim_map_units = run.trim_map_units,
                                     .resolution_step = run.resolution_step,
                                     .cutoff = cache_.largest_cost,
                                     .exclusive = run.exclusive(),
                                     .facility_extent = facility.extent});
}

void AllocationPolygonGenerator::AssemblePolygons(FacilitySurface& facility, const Run& run) {
  const GeneratorSettings& settings = run.settings;
  const AssemblySettings assembly{
      .cutoff = cache_.largest_cost,
      .rings = settings.rings,
      .true_shapes = settings.follow_edge_shapes,
      .generalize_distance = settings.generalize_distance,
      .facility_points = run.merged() ? std::span<const Vertex>(run.input.facility_points) : std::span<const Vertex>(),
      .reference = run.input.reference,
      .track_cancel = settings.track_cancel};
  // The surface is contoured only at this facility's own breaks, although the cache was filled
  // with the breaks of all.
  AssembleFacilityPolygons(facility.surface, CollectBreakValues(run.facilities, facility.facility_id),
                           facility.facility_id, assembly, results_);
}

std::vector<AllocationPolygon> AllocationPolygonGenerator::CreatePolygons(
    const TraversalInput& input, std::span<const AccumulationRanges> facilities, const GeneratorSettings& settings) {
  // A refused call must not hand out the warnings or the polygons of the one before it.
  warnings_.clear();
  results_.clear();
  finished_.clear();
  if (settings.generalize_distance < 0) throw HrException(E_INVALIDARG);
  // The trim reaches the frame's buffer and the surface walk as it is: below 0 or beyond any number they never end.
  if (!(settings.trim_metres >= 0) || std::isinf(settings.trim_metres)) throw HrException(E_INVALIDARG);
  // Rows without a facility cannot be told apart, so only merged polygons can be made from them.
  if (!settings.by_facility && settings.mode != FacilityPolygons::kMerged) throw HrException(E_INVALIDARG);
  if (facilities.empty()) throw HrException(kNoAccumulationRanges, Message::NoAccumulationRanges());

  Run run{input, facilities, settings, CollectBreakValues(facilities, kAllFacilities)};
  const SpatialReference* reference = input.reference.get();
  run.resolution_step = reference ? 2 * reference->XYResolution() : 0;
  // Without a coordinate system there is no metre, so nothing to trim by.
  run.trim_map_units =
      reference && !reference->IsUnknown() ? ConvertMetresToMapUnits(reference, settings.trim_metres) : 0;

  // Curved shapes are smoothed by a fifth of the trim distance, or by 5 m without trimming.
  const double curve_metres = run.trim_map_units == 0 ? kUntrimmedCurveMetres : std::trunc(settings.trim_metres / 5);
  // A trim of 100 m gives a curve distance of 20 m, and 12 m gives 2 m because the fraction is
  // cut; a trim above 0 but below 5 m gives 0. Without a known coordinate system the result is 0
  // whatever the trim.
  run.curve_generalization =
      reference && !reference->IsUnknown() ? ConvertMetresToMapUnits(reference, curve_metres) : 0;

  bool traversed = false;
  try {
    const std::optional<bool> built = BuildAllFacilities(run);
    // Exclusive mode without any edges ends in an empty answer with a warning, not in the failure
    // for untraversed edges below.
    if (!built) return {};
    traversed = *built;
  } catch (...) {
    // Exclusive polygons are made only by the clipping between facilities, which a failure before it never reaches:
    // the unclipped ones would overlap.
    if (settings.mode == FacilityPolygons::kExclusive) {
      results_.clear();
    } else {
      finished_ = HandOut(run);
    }
    throw;
  }

  std::vector<AllocationPolygon> polygons = HandOut(run);
  // In overlapping mode the cache holds the last facility only, so the answer gathered in the loop
  // is kept. In the other modes one cache is filled from all rows and can be asked now.
  if (settings.mode != FacilityPolygons::kOverlapping) traversed = AnyPieceTraversed(cache_);
  if (!traversed) {
    // The call throws and cannot return the polygons, so they are put where TakeFinishedPolygons
    // finds them.
    finished_ = std::move(polygons);
    throw HrException(kNoEdgesTraversed, Message::NoEdgesTraversed());
  }
  return polygons;
}

std::optional<bool> AllocationPolygonGenerator::BuildAllFacilities(Run& run) {
  const TraversalInput& input = run.input;
  const GeneratorSettings& settings = run.settings;
  // Each facility fills the cache anew where polygons may overlap: whether anything was traversed is asked of all.
  bool traversed = false;
  switch (settings.mode) {
    case FacilityPolygons::kExclusive:
      cache_ = CacheTraversalEdges(input.rows, input.junctions, run.CacheSettings());
      // The table must be there before the first facility is built, since AddPieces hands its
      // address on. In the other modes it stays empty.
      run.shared = BuildSharedSourceEdgeTable(cache_.pieces);
      if (!CheckFacilityHasEdges(settings, kAllFacilities)) return std::nullopt;
      for (const AccumulationRanges& facility : run.facilities) {
        if (!BuildFacility(run, OfFacility(cache_.pieces, facility.partition_id), facility.partition_id)) {
          warnings_.push_back(Message::PolygonsNotCreated(FacilityName(settings, facility.partition_id)));
        }
      }
      // Works on the polygons of all facilities together, so it must stay after the loop.
      ClipPolygonsBetweenFacilities(results_);
      break;
    case FacilityPolygons::kOverlapping:
      for (const AccumulationRanges& facility : run.facilities) {
        const std::vector<TraversedEdgeRow> rows = RowsOfFacility(input.rows, facility.partition_id);
        // The cache is filled again for each facility from its own rows alone, which replaces the
        // pieces of the one before.
        cache_ = CacheTraversalEdges(rows, input.junctions, run.CacheSettings());
        traversed = traversed || AnyPieceTraversed(cache_);
        if (CheckFacilityHasEdges(settings, facility.partition_id)) {
          BuildFacility(run, cache_.pieces, facility.partition_id);
        }
      }
      break;
    case FacilityPolygons::kMerged:
      cache_ = CacheTraversalEdges(input.rows, input.junctions, run.CacheSettings());
      if (CheckFacilityHasEdges(settings, kAllFacilities)) BuildFacility(run, cache_.pieces, kAllFacilities);
      break;
  }
  return traversed;
}

std::vector<AllocationPolygon> AllocationPolygonGenerator::HandOut(const Run& run) {
  // Results arrive facility by facility, and the stable sort keeps that order among equal breaks:
  // 5 and 10 of facility 1, then 5 and 10 of facility 2, come out as 10, 10, 5, 5, with facility 1
  // first in each pair.
  std::stable_sort(results_.begin(), results_.end(),
                   [](const auto& a, const auto& b) { return a.break_value > b.break_value; });
  std::vector<AllocationPolygon> polygons;
  for (const FacilityPolygonRecord& record : results_) {
    polygons.push_back({record.polygon, record.break_value == kZeroBreakStandIn ? 0.0 : record.break_value,
                        run.by_facility() ? std::optional(record.facility_id) : std::nullopt});
  }
  results_.clear();
  return polygons;
}

// The exchange leaves the list empty, so a second call gives nothing.
std::vector<AllocationPolygon> AllocationPolygonGenerator::TakeFinishedPolygons() {
  return std::exchange(finished_, {});
}

}  // namespace kovu::allocation
