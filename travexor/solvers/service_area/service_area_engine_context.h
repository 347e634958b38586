#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engines/search/search_location.h"
#include "engines/search/search_time.h"
#include "travexor/solvers/framework/solve/engine_solve.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/service_area/service_area_settings.h"

namespace kovu::sa {

/// Whether the solve writes, in place of its lines and polygons, every feature that a facility reaches at all
/// ("ServiceAreaOutputType" "UnreachableLines"): what is left out is what no facility reaches.
bool WantsReachedFeatures(SolveSession& session);

/// What the engine's service-area searches of one solve share: the network as the engine sees it under the solve's
/// restrictions and barriers, and what the settings make of each search. Only the solve's own thread builds it; the
/// search threads read it.
struct ServiceAreaEngineContext {
  ServiceAreaEngineContext(SolveSession& session, const ServiceAreaSettings& settings);

  SolveSession& session;
  /// The solver's, but for the "UnreachableLines" output, which writes lines only, each search on its own.
  const ServiceAreaSettings settings;
  Solve_base engine;
  /// Ascending, each once.
  std::vector<double> default_breaks;
  /// The "UnreachableLines" output: each reached feature whole, in place of the lines of the reached stretches.
  bool unreachable_lines;
  /// The attributes beside the impedance whose totals the lines carry; none where no line carries totals.
  std::vector<int32_t> accumulate;
  /// How much impedance the facilities of one job that are searched alone may search in all.
  double job_budget;
};

/// A located facility as the engine's searches take it.
struct ServiceAreaFacility {
  int32_t object_id = 0;
  /// As its polygons are named; empty where they are not, and where its row is gone.
  std::wstring name;
  rz::Search_location location;
  /// Of the travel's start or end at the facility; none where no time of day is used.
  rz::Search_time time;
  /// Of the network element that the facility lies on.
  int32_t time_zone = 0;
};

/// Reads the session, so only on the solve's own thread.
ServiceAreaFacility MakeServiceAreaFacility(const ServiceAreaEngineContext& context, const ClassLocations& facilities,
                                            const LocationRecord& record);

}  // namespace kovu::sa
