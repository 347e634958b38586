#pragma once

#include <algorithm>

#include "platform/network/network_schema.h"

namespace kovu {

/// Whether an attribute is worked out by a script. No script can run here, so such a network cannot be built.
inline bool HasScriptEvaluator(const NetworkSchema& network) {
  return std::ranges::any_of(network.attributes, [](const NetworkAttribute& attribute) {
    return attribute.HasUnsupportedEvaluator(UnsupportedEvaluator::Kind::kScript);
  });
}

}  // namespace kovu
