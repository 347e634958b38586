#pragma once

#include <string>
#include <string_view>

#include "platform/com/ref.h"

// The type names by which XML and JSON documents say which class an object has.
namespace kovu {

/// A new object for a type name; null when there is none. The name is that of a class in a ClassTable, or an alias.
/// "ArrayOfX" is the class "XArray" where there is one, and otherwise an ObjectArray.
Ref<IUnknown> CreateByTypeName(std::wstring_view type_name);

/// Gives a class a type name that differs from its class name. Define it at namespace scope, beside the class's code.
struct TypeAlias {
  TypeAlias(std::wstring_view type_name, const Guid& class_id);
};

}  // namespace kovu
