/*
 * Gathers the geoprocessing tools for networks into one list of class entries, through which they
 * can be created. The list is built afresh on each call and handed over by value, so a caller may
 * change its copy.
 */
#include "travexor/gptools/network_dataset/classes.h"

#include "travexor/gptools/network_dataset/alternate_id_tools.h"
#include "travexor/gptools/network_dataset/build_network.h"
#include "travexor/gptools/network_dataset/build_openlr_cache.h"
#include "travexor/gptools/network_dataset/create_network_dataset.h"
#include "travexor/gptools/network_dataset/create_network_dataset_from_template.h"
#include "travexor/gptools/network_dataset/create_template_from_network_dataset.h"
#include "travexor/gptools/network_dataset/create_turn_feature_class.h"
#include "travexor/gptools/network_dataset/dissolve_network.h"
#include "travexor/gptools/network_dataset/increase_maximum_edges.h"
#include "travexor/gptools/network_dataset/make_network_dataset_layer.h"
#include "travexor/gptools/network_dataset/turn_table_to_turn_feature_class.h"
#include "travexor/gptools/network_dataset/update_by_geometry.h"
#include "travexor/gptools/network_dataset/update_traffic_data.h"
#include "travexor/gptools/network_dataset/update_traffic_incidents.h"
#include "travexor/gptools/network_dataset/upgrade_network.h"

namespace kovu {

std::vector<ClassEntry> NetworkToolClasses() {
  // A new tool needs its header included above and an entry here; without the entry it is absent
  // from the list. Class IDs and names are not repeated, since a tool keeps them in its own
  // kClass. GPRZAlternateIdTool has no entry because it is abstract: only the two tools derived
  // from it can be created.
  return {
      Creatable<GPRZBuildNetwork>(),
      Creatable<GPRZBuildOpenLRCache>(),
      Creatable<GPRZCreateNetworkDataset>(),
      Creatable<GPRZCreateNetworkDatasetFromTemplate>(),
      Creatable<GPRZCreateTemplateFromNetworkDataset>(),
      Creatable<GPRZCreateTurnFeatureClass>(),
      Creatable<GPRZDissolveNetwork>(),
      Creatable<GPRZIncreaseMaximumEdges>(),
      Creatable<GPRZMakeNetworkDatasetLayer>(),
      Creatable<GPRZPopulateAlternateIDFields>(),
      Creatable<GPRZTurnTableToTurnFeatureClass>(),
      Creatable<GPRZUpdateByAlternateIDFields>(),
      Creatable<GPRZUpdateTrafficData>(),
      Creatable<GPRZUpdateTrafficIncidents>(),
      Creatable<GPRZUpdateByGeometry>(),
      Creatable<GPRZUpgradeNetwork>(),
  };
}

}  // namespace kovu
