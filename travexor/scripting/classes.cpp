#include "travexor/scripting/classes.h"

#include "travexor/scripting/route/route_result_object.h"
#include "travexor/scripting/route/route_solver_object.h"

namespace kovu {

std::vector<ClassEntry> ScriptingClasses() {
  return {Creatable<GPRZRouteSolver>(), Creatable<GPRZRouteSolverResult>()};
}

}  // namespace kovu
