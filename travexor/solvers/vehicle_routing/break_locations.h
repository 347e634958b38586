#pragma once

#include <map>
#include <optional>
#include <string_view>

#include "platform/geometry/geometry.h"
#include "travexor/search/location_record.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/solvers/vehicle_routing/vrp_clock.h"
#include "travexor/solvers/vehicle_routing/vrp_inputs.h"
#include "travexor/vrp/engine/solution.h"

namespace kovu::vrp {

/// Where a break of the solution lies: its point, and the place whose time zone its local times are in.
struct BreakPlace {
  Ref<Geometry> point;
  std::wstring_view class_name;  ///< Of the row `location` comes from; Breaks for a place on the road.
  int32_t object_id = -1;        ///< Of that row.
  LocationRecord location;
  /// The side of the stop it is taken at, where the solve chose one.
  std::optional<CurbApproach> curb_approach;
};

/// The places of the breaks of every route without violations, by the object IDs of their rows. The engine says only
/// how far along the drive between the stops around it a break begins. A break at either end of that drive lies at
/// the stop it touches, the one before it up to half way; with `partway`, one that begins strictly within the drive
/// lies on the road, where that share of the drive's impedance has been travelled along the path that a route solve
/// finds between the two stops.
std::map<int32_t, BreakPlace> FindBreaksRZLocation(SolveSession& session, const Inputs& inputs, const Clock& clock,
                                                   const VRP::Routes_export& routes, bool partway);

}  // namespace kovu::vrp
