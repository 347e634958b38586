/*
 * Works out the rectangle that one facility's surface has to cover and, from its size and
 * position, how finely points may be spaced on it. The rectangle starts from a given junction
 * extent or from the ends of the facility's pieces, then gains margins. ChooseSurfaceSteps takes
 * such a rectangle, calls SurfaceEnvelope to judge coordinate noise on the doubled area, but tests
 * for a small extent on the undoubled one. Nothing is stored between calls.
 */
#include "travexor/solvers/service_area/allocation/facility_extent.h"

#include <algorithm>
#include <cmath>

#include "platform/geometry/spatial_reference.h"
#include "travexor/solvers/service_area/allocation/map_units.h"
#include "travexor/solvers/service_area/allocation/orderings.h"

namespace kovu::allocation {

namespace {

constexpr double kJunctionsMargin = 1.025;
constexpr double kExclusiveMargin = 1.1;  // Room for the other facilities' pieces around this one's.
constexpr double kSurfaceScale = 2.0;
constexpr double kFineStepMetres = 0.05;
constexpr double kFineExtentMetres = 1000.0;
constexpr double kNoiseFactor = 20;
constexpr double kUnknownMetreSteps = 100;

// One NaN coordinate leaves the whole piece out of the extent, its known end included.
bool HasKnownEnds(const TraversalEdgeRecord& piece) {
  return !std::isnan(piece.from_x) && !std::isnan(piece.from_y) && !std::isnan(piece.to_x) && !std::isnan(piece.to_y);
}

}  // namespace

std::optional<Envelope> ComputeFacilityExtent(std::span<const TraversalEdgeRecord> pieces, int32_t facility_id,
                                              const ExtentSettings& settings) {
  if (settings.source == FacilityExtentSource::kJunctions) {
    Envelope extent = settings.junctions_extent;
    if (extent.IsEmpty()) return std::nullopt;
    if (settings.trim_map_units > 0) extent = extent.Expanded(settings.trim_map_units);
    return extent.Scaled(kJunctionsMargin);
  }
  Envelope extent;
  for (const TraversalEdgeRecord& piece : pieces) {
    if (facility_id != kAllFacilities && piece.facility_id != facility_id) continue;
    if (!HasKnownEnds(piece)) continue;
    extent.Add(Vertex{piece.from_x, piece.from_y});
    extent.Add(Vertex{piece.to_x, piece.to_y});
  }
  if (extent.IsEmpty()) return std::nullopt;
  const bool trims = settings.trim_map_units > 0;
  // The margin comes before the trim distance here, so the trim is not scaled; the junction branch
  // does it the other way round.
  extent = extent.Scaled(settings.exclusive && trims ? kExclusiveMargin : kJunctionsMargin);
  if (trims) extent = extent.Expanded(settings.trim_map_units);
  // A straight piece 100 long and untrimmed is 102.5 by 0 here and becomes 307.5 by 205.
  if (extent.Width() == 0 || extent.Height() == 0) extent = extent.Expanded(std::max(extent.Width(), extent.Height()));
  return extent;
}

Envelope SurfaceEnvelope(const Envelope& facility_extent) { return facility_extent.Scaled(kSurfaceScale); }

SurfaceSteps ChooseSurfaceSteps(const Envelope& facility_extent, const SpatialReference* reference,
                                double resolution_step) {
  SurfaceSteps steps{resolution_step, resolution_step};
  // Must precede the conversions, which throw on a null reference and give 0 for an unknown
  // system.
  if (reference == nullptr || reference->IsUnknown()) {
    // Without a system there is no metre; a hundred of the finest steps stand for one.
    steps.metre = kUnknownMetreSteps * steps.surface;
    return steps;
  }
  const Envelope surface = SurfaceEnvelope(facility_extent);
  const double diagonal = std::hypot(surface.Width(), surface.Height());
  const double magnitude = std::max(
      {std::fabs(surface.xmin), std::fabs(surface.xmax), std::fabs(surface.ymin), std::fabs(surface.ymax), diagonal});
  steps.surface = std::max(steps.surface, kNoiseFactor * ToleranceFromMagnitude(magnitude));
  steps.metre = ConvertMetresToMapUnits(reference, 1.0);
  const double fine = ConvertMetresToMapUnits(reference, kFineStepMetres);
  const double largest_side = std::max(facility_extent.Width(), facility_extent.Height());
  const bool small_extent = ConvertMetresToMapUnits(reference, kFineExtentMetres) > largest_side;
  // In metres, with a step of 0.002 so far, an 800 by 500 extent gets 0.05 and a 1000 by 500 one
  // gets 1.
  steps.surface = fine > steps.surface && small_extent ? fine : steps.metre;
  return steps;
}

}  // namespace kovu::allocation
