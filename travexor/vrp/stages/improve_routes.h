#pragma once

#include "travexor/vrp/general/folder.h"

namespace VRP::General {

/// Runs the schedule of searches over the open routes in scope, and again whenever routes then change vehicles.
Status improve_routes(Folder& folder);

}  // namespace VRP::General
