#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/network/network_schema.h"

// The parameters of network attributes, and their values as users write them.

namespace kovu {

/// Names match without regard to case. Throws E_INVALIDARG for an empty name, and E_FAIL when there is no such
/// attribute or parameter.
const AttributeParameter& FindNetworkAttributeParameter(const NetworkSchema& network, std::wstring_view attribute,
                                                        std::wstring_view parameter);

constexpr bool IsArrayType(VarType type) { return (type & VT_ARRAY) != 0; }

/// An array of `type`'s elements, or an empty value for no items. False when an item does not convert.
bool ParseValueListToArray(const std::vector<std::wstring>& items, VarType type, Variant& value);

/// An array as a list, and a restriction usage as its keyword if it has one.
std::wstring AttributeParameterText(const AttributeParameter& parameter, const Variant& value);
/// The reverse. An empty text is no value; nothing for a text that does not convert.
std::optional<Variant> AttributeParameterFromText(const AttributeParameter& parameter, std::wstring_view text);

}  // namespace kovu
