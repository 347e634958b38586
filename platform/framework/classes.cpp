/*
 * Nothing here is called: the table of creatable classes and the two type aliases are constants at
 * namespace scope, set up with the library's other static objects.
 */
#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/property_set.h"
#include "platform/framework/type_registry.h"

namespace kovu {
namespace {

const ClassTable kClasses(L"kovuFramework",
                          {Creatable<PropertySet>(), Creatable<StringArray>(), Creatable<LongArray>(),
                           Creatable<DoubleArray>(), Creatable<VariantArray>(), Creatable<ObjectArray>()});

const TypeAlias kIntegers(L"ArrayOfInt", LongArray::kClass.id);
const TypeAlias kValues(L"ArrayOfValue", VariantArray::kClass.id);

}  // namespace
}  // namespace kovu
