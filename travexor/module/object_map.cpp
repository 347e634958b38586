/*
 * Gathers the class entries of the listed folders into one table, built while the module loads.
 * Each folder hands over its entries through a function, AllClasses joins them in list order, and
 * the table takes the result with the ProgID prefix and the module's object count. Creation by
 * class ID, unloading and registration all read this one table.
 */
#include "travexor/module/object_map.h"

#include "travexor/base/unknown.h"
#include "travexor/context/classes.h"
#include "travexor/directions/output/classes.h"
#include "travexor/gptools/analysis/classes.h"
#include "travexor/gptools/analysis/editing/classes.h"
#include "travexor/gptools/framework/classes.h"
#include "travexor/gptools/helpers/classes.h"
#include "travexor/gptools/network_dataset/classes.h"
#include "travexor/layer/classes.h"
#include "travexor/locating/classes.h"
#include "travexor/routeindex/classes.h"
#include "travexor/scripting/classes.h"
#include "travexor/scripting/network/classes.h"
#include "travexor/scripting/od/classes.h"
#include "travexor/search/classes.h"
#include "travexor/server/classes.h"
#include "travexor/snap/classes.h"
#include "travexor/solvers/closest_facility/classes.h"
#include "travexor/solvers/framework/classes.h"
#include "travexor/solvers/last_mile/classes.h"
#include "travexor/solvers/location_allocation/classes.h"
#include "travexor/solvers/od_matrix/classes.h"
#include "travexor/solvers/route/classes.h"
#include "travexor/solvers/service_area/classes.h"
#include "travexor/solvers/vehicle_routing/classes.h"
#include "travexor/traffic/classes.h"

namespace kovu {
namespace {

// Each folder's classes.h declares one such function, such as `std::vector<ClassEntry> ContextClasses()`.
using FolderClasses = std::vector<ClassEntry> (*)();

// A new folder needs its include above and its function in this list. Without the list entry
// DllGetClassObject answers CLASS_E_CLASSNOTAVAILABLE for its classes, and registration passes
// them over.
std::vector<ClassEntry> AllClasses() {
  const std::initializer_list<FolderClasses> folders = {
      ContextClasses,
      LocatingClasses,
      DirectionsClasses,
      SearchClasses,
      RouteIndexClasses,
      SolverFrameworkClasses,
      ToolHelperClasses,
      ToolFrameworkClasses,
      NetworkToolClasses,
      AnalysisToolClasses,
      LayerEditingToolClasses,
      LayerClasses,
      RouteSolverClasses,
      ClosestFacilitySolverClasses,
      LocationAllocationSolverClasses,
      LastMileDeliverySolverClasses,
      ServiceAreaSolverClasses,
      VehicleRoutingSolverClasses,
      ODCostMatrixSolverClasses,
      ScriptingClasses,
      ScriptingNetworkClasses,
      ScriptingODClasses,
      SnapClasses,
      TrafficClasses,
      ServerClasses,
  };
  std::vector<ClassEntry> all;
  // Each call returns a fresh vector, so its entries can be moved out instead of copied.
  for (const FolderClasses classes : folders) std::ranges::move(classes(), std::back_inserter(all));
  return all;
}

}  // namespace

// The header's extern declaration gives this const object external linkage; without that include
// it would be private to this file.
const ClassTable kovuObjectMap(kProgIdPrefix, AllClasses(), &ModuleObjectCount());

}  // namespace kovu
