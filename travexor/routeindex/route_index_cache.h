#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "travexor/routeindex/route_index_files.h"

namespace kovu::RouteIndex {

/// How many route indexes a process keeps open at most.
inline constexpr size_t kMostCachedIndexes = 128;

/// The slot of the index at `base`, opened on first use and kept until the process ends; -1 when it does not open or
/// the cache is full. A failed open takes no slot, so the next solve tries again; its texts go to `messages`. Any
/// thread may call it: one lock covers the look-up and the open.
int32_t OpenCachedRouteIndex(const std::filesystem::path& base, std::vector<std::wstring>& messages);

/// The index of a slot that OpenCachedRouteIndex answered. It never moves or changes.
const RouteIndexFiles& CachedRouteIndex(int32_t slot);

}  // namespace kovu::RouteIndex
