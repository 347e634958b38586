#pragma once

// The member "type" by which the JSON forms of the locator and its agents name their classes.

#include "platform/com/object.h"
#include "platform/framework/json.h"
#include "platform/framework/text.h"

namespace kovu {

inline constexpr std::wstring_view kJsonTypeMember = L"type";

inline bool HasJsonType(const Json& object, const ClassInfo& type) {
  const Json& name = object[kJsonTypeMember];
  return name.IsString() && EqualsNoCase(name.AsString(), type.name);
}

inline void RequireJsonType(const Json& object, const ClassInfo& type) {
  if (!HasJsonType(object, type))
    throw HrException(E_FAIL, Format(L"The JSON object is not of the type \"{}\".", type.name));
}

}  // namespace kovu
