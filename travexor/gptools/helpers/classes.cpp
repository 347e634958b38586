#include "travexor/gptools/helpers/classes.h"

#include "travexor/gptools/helpers/field_mappings_helper.h"
#include "travexor/gptools/helpers/network_dataset_utilities.h"
#include "travexor/gptools/helpers/network_services_support.h"
#include "travexor/gptools/helpers/properties/solver_properties_helper.h"
#include "travexor/gptools/helpers/routing_service_queries.h"
#include "travexor/gptools/helpers/service_network_description.h"

namespace kovu {

std::vector<ClassEntry> ToolHelperClasses() {
  return {
      Creatable<GPNetworkDatasetUtilities>(),  Creatable<RZSolverPropertiesHelper>(),
      Creatable<RZClassFieldMappingsHelper>(), Creatable<ServiceNetworkDescription>(),
      Creatable<RoutingServiceQueries>(),      Creatable<NetworkServicesSupport>(),
  };
}

}  // namespace kovu
