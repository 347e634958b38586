/*
 * Gives the entries through which the snap-to-roads object and its result are created.
 */
#include "travexor/snap/classes.h"

#include "travexor/snap/snap_result_object.h"
#include "travexor/snap/snap_to_roads_object.h"

namespace kovu {

std::vector<ClassEntry> SnapClasses() { return {Creatable<GPRZSnapToRoads>(), Creatable<GPRZSnapToRoadsResult>()}; }

}  // namespace kovu
