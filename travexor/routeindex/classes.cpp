/*
 * Returns a list whose one entry makes RouteIndexHelper creatable.
 */
#include "travexor/routeindex/classes.h"

#include "travexor/routeindex/route_index_helper.h"

namespace kovu {

std::vector<ClassEntry> RouteIndexClasses() { return {Creatable<RouteIndexHelper>()}; }

}  // namespace kovu
