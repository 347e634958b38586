/*
 * Returns the class factory entry that lets scripts create GPRZPathCosts objects.
 */
#include "travexor/scripting/od/classes.h"

#include "travexor/scripting/od/path_costs.h"

namespace kovu {

std::vector<ClassEntry> ScriptingODClasses() { return {Creatable<GPRZPathCosts>()}; }

}  // namespace kovu
