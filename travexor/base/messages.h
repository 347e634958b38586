#pragma once

#include "travexor/base/resource_string.h"

// The texts that folders all over the module use.

namespace kovu::Message {

TRAVEXOR_MESSAGE(4277, True, L"True");
TRAVEXOR_MESSAGE(4278, False, L"False");
TRAVEXOR_MESSAGE(4559, Utc, L"UTC");
TRAVEXOR_MESSAGE(4652, Today, L"Today");
TRAVEXOR_MESSAGE(4653, Now, L"Now");

TRAVEXOR_MESSAGE(8093, HierarchyLevelNotPositive, L"Hierarchy level must be greater than zero.");

}  // namespace kovu::Message
