#include "travexor/server/classes.h"

#include "travexor/server/route_results.h"

namespace kovu {

std::vector<ClassEntry> ServerClasses() { return {Creatable<RZServerRouteResults>()}; }

}  // namespace kovu
