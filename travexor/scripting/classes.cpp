/*
 * Gathers the class entries of the scripting objects into one list, which is the only thing this
 * source provides. The headers above are needed because each entry is made from the class type
 * itself.
 */
#include "travexor/scripting/classes.h"

#include "travexor/scripting/closest_facility/closest_facility_result_object.h"
#include "travexor/scripting/closest_facility/closest_facility_solver_object.h"
#include "travexor/scripting/cursors/insert_cursor.h"
#include "travexor/scripting/cursors/result_search_cursor.h"
#include "travexor/scripting/last_mile/last_mile_result_object.h"
#include "travexor/scripting/last_mile/last_mile_solver_object.h"
#include "travexor/scripting/location_allocation/location_allocation_result_object.h"
#include "travexor/scripting/location_allocation/location_allocation_solver_object.h"
#include "travexor/scripting/route/route_result_object.h"
#include "travexor/scripting/route/route_solver_object.h"
#include "travexor/scripting/service_area/service_area_result_object.h"
#include "travexor/scripting/service_area/service_area_solver_object.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_result_object.h"
#include "travexor/scripting/vehicle_routing/vehicle_routing_solver_object.h"

namespace kovu {

// Each solver is followed by its result, for six kinds of analysis, and the two cursors come last.
// A new scripting class has to be added here to be part of the list. Every call builds a new
// vector, which the caller owns, and the entries are copied into it from the braces.
std::vector<ClassEntry> ScriptingClasses() {
  return {Creatable<GPRZRouteSolver>(),
          Creatable<GPRZRouteSolverResult>(),
          Creatable<GPRZClosestFacilitySolver>(),
          Creatable<GPRZClosestFacilitySolverResult>(),
          Creatable<GPRZServiceAreaSolver>(),
          Creatable<GPRZServiceAreaSolverResult>(),
          Creatable<GPRZLocationAllocationSolver>(),
          Creatable<GPRZLocationAllocationSolverResult>(),
          Creatable<GPRZVehicleRoutingProblemSolver>(),
          Creatable<GPRZVehicleRoutingProblemSolverResult>(),
          Creatable<GPRZLastMileDeliverySolver>(),
          Creatable<GPRZLastMileDeliverySolverResult>(),
          Creatable<GPRZSolverInsertCursor>(),
          Creatable<GPRZSolverResultSearchCursor>()};
}

}  // namespace kovu
