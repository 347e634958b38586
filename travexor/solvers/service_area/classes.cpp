/*
 * Lists the creatable classes of the service area solver, with its allocation polygon, in-memory
 * feature class and index objects, as entries returned by value.
 */
#include "travexor/solvers/service_area/classes.h"

#include "travexor/interfaces/class_ids/categories.h"
#include "travexor/solvers/service_area/allocation/allocation_polygon_objects.h"
#include "travexor/solvers/service_area/service_area_index.h"
#include "travexor/solvers/service_area/service_area_solver.h"
#include "travexor/solvers/service_area/tin/tin_in_memory_feature_class.h"

namespace kovu {

std::vector<ClassEntry> ServiceAreaSolverClasses() {
  // Only the solver's entry is given a category, CATID_Solver; the others name none.
  return {Creatable<RZServiceAreaSolver>({CATID_Solver}),
          Creatable<AllocationPolygonGenerator>(),
          Creatable<EnumAllocationPolygon>(),
          Creatable<AllocationPolygon>(),
          Creatable<TinInMemoryFeatureClass>(),
          Creatable<PartitionAccumulationRanges>(),
          Creatable<ServiceAreaIndex>()};
}

}  // namespace kovu
