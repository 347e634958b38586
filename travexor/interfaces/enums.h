#pragma once

/// The module's enumerations, one file of enums/ for each family. Their numbers are stored in rows and files. Element
/// types, edge directions, U-turn policies and units belong to the platform.

#include "travexor/interfaces/enums/directions.h"
#include "travexor/interfaces/enums/location_allocation.h"
#include "travexor/interfaces/enums/locations.h"
#include "travexor/interfaces/enums/od_cost_matrix.h"
#include "travexor/interfaces/enums/service_area.h"
#include "travexor/interfaces/enums/solver_settings.h"
