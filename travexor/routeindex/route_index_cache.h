#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "travexor/routeindex/route_index_files.h"

namespace kovu::RouteIndex {

/// How many route indexes a process keeps open at most.
inline constexpr size_t kMostCachedIndexes = 128;

/// The slot of the index at `base`, opened on first use and kept until the process ends, whatever becomes of the
/// network; -1 when it does not open or the cache is full. Bases are compared exactly, letter case included. A failed
/// open takes no slot, so the next solve tries again; its texts go to `messages`. Any thread may call it: one lock
/// covers the look-up, the open and the insert, so that two solves on one new network open its files once.
int32_t OpenCachedRouteIndex(const std::filesystem::path& base, std::vector<std::wstring>& messages);

/// The index of a slot that OpenCachedRouteIndex answered. It never moves or changes.
const RouteIndexFiles& CachedRouteIndex(int32_t slot);

}  // namespace kovu::RouteIndex
