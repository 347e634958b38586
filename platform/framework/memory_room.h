#pragma once

#include <cstdint>

namespace kovu {

/// The bytes that this process can still take before the system refuses them or ends it: the least of the memory and
/// swap that the system has free, the room that its address-space limit leaves and the room that its control group
/// leaves.
uint64_t MemoryRoom();

}  // namespace kovu
