#include "travexor/context/class_table.h"

#include "travexor/base/messages.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/context.h"

namespace kovu {

Ref<Table> GetContextClassTable(IRZContext* context, std::wstring_view class_name) {
  return context ? FindMember<Table>(Get(context, &IRZContext::get_Classes), class_name) : nullptr;
}

Ref<Table> RequireContextClass(IRZContext* context, std::wstring_view class_name) {
  const Ref<Table> table = GetContextClassTable(context, class_name);
  if (!table) throw HrException(E_INVALIDARG, Message::InvalidArgument);
  return table;
}

}  // namespace kovu
