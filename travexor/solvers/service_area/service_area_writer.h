#pragma once

#include <vector>

#include "travexor/base/stopwatch.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/service_area/break_values.h"
#include "travexor/solvers/service_area/facility_jobs.h"
#include "travexor/solvers/service_area/service_area_settings.h"

namespace kovu::sa {

/// The located facilities cut into jobs: by time zone, and where each is searched alone, by the job budget of the
/// impedance's unit at the largest default break.
std::vector<ServiceAreaJob> BuildFacilityJobs(SolveSession& session, const ServiceAreaSettings& settings,
                                              const ClassLocations& facilities);

/// Searches the network from or toward the facilities with the engine and writes what the settings ask for into
/// SAPolygons and SALines. `breaks` holds each facility's breaks, in the order of the records. `polygon_generation`
/// gains the time that drawing the polygons took, summed over the threads.
void RunRuntimeServiceArea(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                           const std::vector<BreakValues>& breaks, Stopwatch& polygon_generation);

}  // namespace kovu::sa
