#include "travexor/gptools/network_dataset/classes.h"

#include "travexor/gptools/network_dataset/build_network.h"
#include "travexor/gptools/network_dataset/create_network_dataset.h"
#include "travexor/gptools/network_dataset/create_network_dataset_from_template.h"
#include "travexor/gptools/network_dataset/create_template_from_network_dataset.h"
#include "travexor/gptools/network_dataset/dissolve_network.h"
#include "travexor/gptools/network_dataset/increase_maximum_edges.h"
#include "travexor/gptools/network_dataset/make_network_dataset_layer.h"

namespace kovu {

std::vector<ClassEntry> NetworkToolClasses() {
  return {
      Creatable<GPRZBuildNetwork>(),
      Creatable<GPRZCreateNetworkDataset>(),
      Creatable<GPRZCreateNetworkDatasetFromTemplate>(),
      Creatable<GPRZCreateTemplateFromNetworkDataset>(),
      Creatable<GPRZDissolveNetwork>(),
      Creatable<GPRZIncreaseMaximumEdges>(),
      Creatable<GPRZMakeNetworkDatasetLayer>(),
  };
}

}  // namespace kovu
