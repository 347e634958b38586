/*
 * Gathers the server's parameter, result, description and value classes into one list of class
 * entries.
 */
#include "travexor/server/classes.h"

#include "travexor/server/candidate_field_maps.h"
#include "travexor/server/closest_facility_params.h"
#include "travexor/server/closest_facility_results.h"
#include "travexor/server/input_locations.h"
#include "travexor/server/network_values.h"
#include "travexor/server/od_cost_matrix_params.h"
#include "travexor/server/od_cost_matrix_results.h"
#include "travexor/server/route_params.h"
#include "travexor/server/route_results.h"
#include "travexor/server/server.h"
#include "travexor/server/server_properties.h"
#include "travexor/server/server_proxy.h"
#include "travexor/server/service_area_params.h"
#include "travexor/server/service_area_results.h"
#include "travexor/server/value_arrays.h"

namespace kovu {

// Builds a new vector on each call and keeps nothing between calls. Creatable takes the class
// itself as its template argument, so a class added to the list must be declared by one of the
// headers included above.
std::vector<ClassEntry> ServerClasses() {
  // An entry covers one class and not what that class holds, so containers and their elements are
  // listed separately. RZClassCandidateFieldMapArray, for example, holds RZClassCandidateFieldMap
  // objects, which in turn hold an RZCandidateFieldMapArray of RZCandidateFieldMap objects, and
  // all four have an entry here.
  return {Creatable<RZServerRouteResults>(),
          Creatable<RZServerClosestFacilityResults>(),
          Creatable<RZServerODCostMatrixResults>(),
          Creatable<RZServerServiceAreaResults>(),
          Creatable<RZStreetDirectionsArray>(),
          Creatable<RZCompactStreetDirectionsArray>(),
          Creatable<RZServer>(),
          Creatable<RZServerProperties>(),
          Creatable<RZServerRouteParams>(),
          Creatable<RZServerClosestFacilityParams>(),
          Creatable<RZServerServiceAreaParams>(),
          Creatable<RZServerODCostMatrixParams>(),
          Creatable<RZServerPropertySets>(),
          Creatable<RZServerRecordSet>(),
          Creatable<RZServerDataLayer>(),
          Creatable<RZServerObjectDescription>(),
          Creatable<RZServerNetworkSourceArray>(),
          Creatable<RZServerNetworkAttributeArray>(),
          Creatable<RZServerTravelModeArray>(),
          Creatable<RZClassCandidateFieldMapArray>(),
          Creatable<RZCandidateFieldMapArray>(),
          Creatable<RZCandidateFieldMap>(),
          Creatable<RZClassCandidateFieldMap>(),
          Creatable<RZServerNetworkSource>(),
          Creatable<RZServerNetworkAttribute>(),
          Creatable<RZServerNetworkDirections>(),
          Creatable<RZServerTravelMode>(),
          Creatable<RZServerNetworkDescription>(),
          Creatable<RZServerLP>(),
          Creatable<RZServerIP>()};
}

}  // namespace kovu
