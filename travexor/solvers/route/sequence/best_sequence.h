#pragma once

#include <span>

#include "travexor/solvers/route/sequence/tour_engine.h"

namespace kovu::route {

/// Solves each route through its stops in their best order, and writes that order into the stops.
void FindBestSequence(const RouteJob& job, TourEngine& engine, std::span<RouteRequest> routes);

}  // namespace kovu::route
