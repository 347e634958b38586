/*
 * Asks each registered toolbox class for its tools anew on every call, so a search by name creates
 * all the toolboxes before it creates the tool it found.
 */
#include "platform/geoprocessing/factories.h"

#include "platform/com/class_registry.h"

namespace kovu::gp {

std::vector<GPName> AllTools() {
  std::vector<GPName> tools;
  for (const Guid& toolbox : ClassesInCategory(kFunctionFactoryCategory)) {
    std::ranges::copy(Create<IGPFunctionFactory>(toolbox)->GetFunctionNames(), std::back_inserter(tools));
  }
  return tools;
}

Ref<Tool> FindTool(std::wstring_view name) {
  for (const GPName& tool : AllTools()) {
    if (EqualsNoCase(tool.name, name)) return Create<Tool>(tool.class_id);
  }
  return nullptr;
}

}  // namespace kovu::gp
