#include "travexor/gptools/helpers/classes.h"

#include "travexor/gptools/helpers/network_dataset_utilities.h"
#include "travexor/gptools/helpers/utilities.h"

namespace kovu {

std::vector<ClassEntry> ToolHelperClasses() {
  return {
      Creatable<GPNetworkDatasetUtilities>(),
      Creatable<GPRZUtilities>(),
  };
}

}  // namespace kovu
