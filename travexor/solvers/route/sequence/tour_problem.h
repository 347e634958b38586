#pragma once

#include "travexor/solvers/route/sequence/tour_engine.h"
#include "travexor/vrp/model/problem.h"

namespace kovu::route {

inline constexpr int32_t kTourRouteId = 0;

/// Fills an empty problem: preserved stops become depots and the others orders, each under its object ID.
void BuildTourProblem(const RouteJob& job, const RouteRequest& route, const TourCosts& costs,
                      std::span<const int32_t> nodes, VRP::Problem& problem);

}  // namespace kovu::route
