#pragma once

#include <string>

#include "platform/network/network_schema.h"

namespace kovu {

struct UsageParameter {
  std::wstring name;
  double value = kProhibited;
};

/// An attribute's restriction usage parameter with its default value, which prohibits unless it is a number. The name
/// is empty when the attribute has no such parameter.
inline UsageParameter GetFirstMatchingItemNameAndValue(const NetworkAttribute& attribute) {
  for (const AttributeParameter& parameter : attribute.parameters) {
    if (parameter.usage != ParameterUsage::kRestrictionUsage) continue;
    return {parameter.name, parameter.default_value.TryDouble().value_or(kProhibited)};
  }
  return {};
}

}  // namespace kovu
