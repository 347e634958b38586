#include "travexor/gptools/helpers/classes.h"

#include "travexor/gptools/helpers/network_dataset_utilities.h"

namespace kovu {

std::vector<ClassEntry> ToolHelperClasses() {
  return {
      Creatable<GPNetworkDatasetUtilities>(),
  };
}

}  // namespace kovu
