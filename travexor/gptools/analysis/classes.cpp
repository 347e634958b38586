/*
 * Builds a list of class entries, one Creatable for each tool class, so that a caller can hold the
 * tools as entries without including their headers. The list is made afresh on each call and
 * shares no state. The editing tools GPRZAddFieldToAnalysisLayer and GPRZAddLocations have no
 * entry in it.
 */
#include "travexor/gptools/analysis/classes.h"

#include "travexor/gptools/analysis/delete_layer/delete_layer.h"
#include "travexor/gptools/analysis/make_layer/closest_facility_layer_tools.h"
#include "travexor/gptools/analysis/make_layer/last_mile_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/location_allocation_layer_tools.h"
#include "travexor/gptools/analysis/make_layer/od_matrix_layer_tools.h"
#include "travexor/gptools/analysis/make_layer/route_layer_tools.h"
#include "travexor/gptools/analysis/make_layer/service_area_layer_tool.h"
#include "travexor/gptools/analysis/make_layer/vrp_layer_tool.h"
#include "travexor/gptools/analysis/solve/solve_tool.h"
#include "travexor/gptools/analysis/vehicle_routing/vrp_tool.h"

namespace kovu {

// Nothing here finds classes by itself: a tool joins the list by having its header included above
// and its own Creatable line, and each class stands in it once.
std::vector<ClassEntry> AnalysisToolClasses() {
  return {
      Creatable<GPRZMakeRouteAnalysisLayer>(),
      Creatable<GPRZMakeClosestFacilityAnalysisLayer>(),
      Creatable<GPRZMakeODCostMatrixAnalysisLayer>(),
      Creatable<GPRZMakeServiceAreaAnalysisLayer>(),
      Creatable<GPRZMakeLastMileDeliveryAnalysisLayer>(),
      Creatable<GPRZCreateServiceAreaLayer>(),
      Creatable<GPRZMakeLocationAllocationAnalysisLayer>(),
      Creatable<GPRZMakeVehicleRoutingProblemAnalysisLayer>(),
      Creatable<GPRZCreatePathLayer>(),
      Creatable<GPRZCreateClosestFacLayer>(),
      Creatable<GPRZCreateDistanceMatrixLayer>(),
      Creatable<GPRZCreateLocationAllocationLayer>(),
      Creatable<GPRZCreateVehicleRoutingProblemLayer>(),
      Creatable<GPRZSolve>(),
      Creatable<GPRZVehicleRoutingProblem>(),
      Creatable<GPRZDeleteNetworkAnalysisLayerFunction>(),
  };
}

}  // namespace kovu
