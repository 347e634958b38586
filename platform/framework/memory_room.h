#pragma once

#include <cstdint>
#include <filesystem>

namespace kovu {

/// The bytes that this process can still take before the system refuses them or ends it: the least of the memory and
/// swap that the system has free, the room that its address-space limit leaves and the room that its control group
/// and the groups above it leave. Files in the page cache that the system would give back first count as room.
uint64_t MemoryRoom();

/// The part of `MemoryRoom` that the system's files tell, with its /proc and /sys found under `root`.
uint64_t MemoryRoomUnder(const std::filesystem::path& root);

}  // namespace kovu
