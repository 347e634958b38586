/*
 * Lists the geoprocessing value classes that can be created, in one table under the module's name.
 * CompositeLayerValue is not among them, as it only serves as a base for modules' own layer
 * values.
 */
#include "platform/com/class_registry.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/list_values.h"
#include "platform/geoprocessing/simple_values.h"

namespace kovu::gp {
namespace {

const ClassTable kClasses(L"kovuGeoprocessing",
                          {Creatable<ScalarValue>(), Creatable<PasswordValue>(), Creatable<LinearUnitValue>(),
                           Creatable<MultiValue>(), Creatable<ValueTable>(), Creatable<DataElement>(),
                           Creatable<TableViewValue>(), Creatable<FeatureLayerValue>(),
                           Creatable<NetworkDatasetLayerValue>(), Creatable<RecordSetValue>()});

}  // namespace
}  // namespace kovu::gp
