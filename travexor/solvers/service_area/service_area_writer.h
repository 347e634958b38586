#pragma once

#include <span>
#include <vector>

#include "travexor/base/stopwatch.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/service_area/break_values.h"
#include "travexor/solvers/service_area/facility_jobs.h"
#include "travexor/solvers/service_area/service_area_engine_context.h"

namespace kovu::sa {

/// What the engine's searches of a solve tell the solve beside their rows.
struct RuntimeServiceAreaResult {
  /// Some facility reached nothing within its breaks; never in the "UnreachableLines" output.
  bool incomplete = false;
  /// The time that drawing the polygons took, summed over the threads.
  Stopwatch timer;
};

/// The located facilities cut into jobs. Where each is searched alone: by time zone, and by the job budget of the
/// impedance's unit at the largest default break; otherwise all make one job.
std::vector<ServiceAreaJob> BuildFacilityJobs(const ServiceAreaEngineContext& context,
                                              std::span<const ServiceAreaFacility> facilities);

/// Searches the network from or toward the facilities with the engine and writes what the settings ask for into
/// SAPolygons and SALines. `breaks` holds each facility's breaks, in the order of the records.
RuntimeServiceAreaResult RunRuntimeServiceArea(ServiceAreaEngineContext& context, const ClassLocations& facilities,
                                               const std::vector<BreakValues>& breaks);

}  // namespace kovu::sa
