#pragma once

#include <span>

#include "travexor/solvers/route/route_job.h"

namespace kovu::route {

/// Groups the rows of the Stops class into routes, by name, and numbers the stops of each from 1. Only the stops
/// among `usable` become part of a route. What is rejected is noted in the session as an invalid location.
std::vector<RouteRequest> LoadStops(const RouteJob& job, std::span<const LocationRecord> usable);

/// For a solve that arrives by its start time: makes that time the window of each route's last stop.
void PrepareArriveTimeWindows(const RouteJob& job, std::span<RouteRequest> routes);

/// How many route names have at least two stops. Stops without a name count only when there are no others.
int32_t CountRoutes(Table& stops);

}  // namespace kovu::route
