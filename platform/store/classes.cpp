/*
 * Lists the store's creatable classes, such as fields, domains, names and in-memory tables, in one
 * table object that is built as a namespace-scope constant.
 */
#include "platform/com/class_registry.h"
#include "platform/store/domain.h"
#include "platform/store/fields.h"
#include "platform/store/memory/plain_workspace.h"
#include "platform/store/memory/record_set.h"
#include "platform/store/names.h"

namespace kovu {
namespace {

// No code here refers to the object by name; constructing it is what takes in the list.
const ClassTable kClasses(L"kovuLoomstore",
                          {Creatable<Fields>(), Creatable<CodedValueDomain>(), Creatable<RangeDomain>(),
                           Creatable<WorkspaceName>(), Creatable<DatasetName>(), Creatable<InMemoryTable>(),
                           Creatable<InMemoryWorkspace>(), Creatable<RecordSet>()});

}  // namespace
}  // namespace kovu
