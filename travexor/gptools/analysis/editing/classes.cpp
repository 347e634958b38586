/*
 * Gathers the class entries of the layer editing tools into one list, including each tool's header
 * because Creatable names the class itself.
 */
#include "travexor/gptools/analysis/editing/classes.h"

#include "travexor/gptools/analysis/editing/add_field_to_analysis_layer.h"
#include "travexor/gptools/analysis/editing/add_locations.h"
#include "travexor/gptools/analysis/editing/calculate_locations.h"
#include "travexor/gptools/analysis/editing/copy_traversed_source_features.h"
#include "travexor/gptools/analysis/editing/directions.h"
#include "travexor/gptools/analysis/editing/update_attribute_parameter.h"

namespace kovu {

std::vector<ClassEntry> LayerEditingToolClasses() {
  // A new tool needs both its include and a line here, or this list will not offer it.
  return {
      Creatable<GPRZAddFieldToAnalysisLayer>(),
      Creatable<GPRZAddLocations>(),
      Creatable<GPRZCalculateLocationFields>(),
      Creatable<GPRZCopyTraversedSourceFeatures>(),
      Creatable<GPRZDirections>(),
      Creatable<GPRZUpdateAnalysisLayerAttributeParameter>(),
  };
}

}  // namespace kovu
