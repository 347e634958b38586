#pragma once

#include "travexor/base/resource_string.h"

// The texts that folders all over the module use.

namespace kovu::Message {

TRAVEXOR_MESSAGE(8093, HierarchyLevelNotPositive, L"Hierarchy level must be greater than zero.");

}  // namespace kovu::Message
