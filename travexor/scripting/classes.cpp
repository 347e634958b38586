#include "travexor/scripting/classes.h"

#include "travexor/scripting/closest_facility/closest_facility_result_object.h"
#include "travexor/scripting/closest_facility/closest_facility_solver_object.h"
#include "travexor/scripting/route/route_result_object.h"
#include "travexor/scripting/route/route_solver_object.h"

namespace kovu {

std::vector<ClassEntry> ScriptingClasses() {
  return {Creatable<GPRZRouteSolver>(), Creatable<GPRZRouteSolverResult>(), Creatable<GPRZClosestFacilitySolver>(),
          Creatable<GPRZClosestFacilitySolverResult>()};
}

}  // namespace kovu
