#pragma once

/// Stamping a route's elements with the times at which they are passed, and with the closures met then.

#include "travexor/directions/core/access/data_access.h"
#include "travexor/directions/core/model/generation_settings.h"

namespace kovu::travexor::directions {

/// When the route starts, in UTC; none when neither the settings nor its first stop tell.
std::optional<double> ComputeRouteStartTime(directions_route& route, const generation_settings& settings,
                                            data_access& data);
/// A junction takes the time zone of the edge that leaves it, the last one that of the edge before it.
void StampElementTimes(directions_route& route, double start_time, data_access& data);
/// A closure that runs on over several edges is stamped on the first of them, and again after each stop.
void StampClosures(directions_route& route, data_access& data);

}  // namespace kovu::travexor::directions
