#include "travexor/gptools/framework/classes.h"

#include "travexor/gptools/framework/data_type_factories.h"
#include "travexor/gptools/framework/directions_properties_helper.h"
#include "travexor/gptools/framework/field_map_type.h"
#include "travexor/gptools/framework/function_factory.h"
#include "travexor/gptools/framework/hierarchy_settings.h"
#include "travexor/gptools/framework/layer_value.h"
#include "travexor/gptools/framework/utilities.h"
#include "travexor/interfaces/class_ids/categories.h"

namespace kovu {

std::vector<ClassEntry> ToolFrameworkClasses() {
  return {
      Singleton<GPRZFunctionFactory>({CATID_FunctionFactory}),
      Singleton<GPRZDataTypeFactory>({CATID_DataTypeFactory}),
      Singleton<RZDataTypeFactory>({CATID_DataTypeFactory}),
      Creatable<GPRZLayer>(),
      Creatable<GPRZLayerType>(),
      Creatable<SPXRZLayerDefinition>(),
      Creatable<RZClassFieldMapType>(),
      Creatable<RZDirectionsAgentPropertiesHelper>(),
      Creatable<GPRZHierarchySettings>(),
      Creatable<GPRZHierarchySettingsType>(),
      Creatable<GPRZUtilities>(),
  };
}

}  // namespace kovu
