/*
 * Returns the factory entries for catalog paths and network datasets; element cursors get none
 * here.
 */
#include "travexor/scripting/network/classes.h"

#include "travexor/scripting/network/catalog_path.h"
#include "travexor/scripting/network/network_dataset_object.h"

namespace kovu {

std::vector<ClassEntry> ScriptingNetworkClasses() {
  return {Creatable<GPRZCatalogPath>(), Creatable<GPRZNetworkDataset>()};
}

}  // namespace kovu
