#pragma once

// The settings of each kind of solver, one file of solver_kinds/ for each family. The interface that a solver answers
// tells its kind; IRZSolverKind tells what sets it apart.

#include "travexor/interfaces/solver_kinds/closest_facility.h"
#include "travexor/interfaces/solver_kinds/fleet.h"
#include "travexor/interfaces/solver_kinds/location_allocation.h"
#include "travexor/interfaces/solver_kinds/od_cost_matrix.h"
#include "travexor/interfaces/solver_kinds/route.h"
#include "travexor/interfaces/solver_kinds/service_area.h"
#include "travexor/interfaces/solver_kinds/solver_kind.h"
