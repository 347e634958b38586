#pragma once

#include <span>

#include "travexor/vrp/general/folder.h"

namespace VRP::General {

/// Hands whole routes to idle vehicles that serve them more cheaply. Answers whether any changed hands.
bool swap_route_vehicles(Folder& folder, std::span<Route_record* const> routes);

}  // namespace VRP::General
