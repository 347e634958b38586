#include "travexor/gptools/framework/classes.h"

#include "travexor/gptools/framework/data_type_factories.h"
#include "travexor/gptools/framework/function_factory.h"
#include "travexor/gptools/framework/hierarchy_settings.h"

namespace kovu {

std::vector<ClassEntry> ToolFrameworkClasses() {
  return {
      Singleton<GPRZFunctionFactory>({CATID_FunctionFactory}),
      Singleton<GPRZDataTypeFactory>({CATID_DataTypeFactory}),
      Singleton<RZDataTypeFactory>({CATID_DataTypeFactory}),
      Creatable<GPRZHierarchySettings>(),
      Creatable<GPRZHierarchySettingsType>(),
  };
}

}  // namespace kovu
