#pragma once

#include <string_view>

#include "platform/store/table.h"

namespace kovu {

struct IRZContext;

/// Null without a context, and when it has no such class.
Ref<Table> GetContextClassTable(IRZContext* context, std::wstring_view class_name);

/// Throws E_INVALIDARG instead.
Ref<Table> RequireContextClass(IRZContext* context, std::wstring_view class_name);

}  // namespace kovu
