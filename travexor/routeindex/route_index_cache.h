#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "travexor/routeindex/route_index_files.h"

namespace kovu::RouteIndex {

/// How many route indexes a process keeps open at most.
inline constexpr size_t kMostCachedIndexes = 128;

/// The slot of the index at `base` whose build is `build`, opened on first use and kept until the process ends.
/// Where the cached indexes of `base` are of other builds, its files are opened again, so that a process that runs
/// on reads the index of the network's next build, in a slot of its own; the earlier ones stay as they are for the
/// solves that still read them. Where the files too are of another build, or do not open, the latest cached slot of
/// `base` is the answer, without messages; the first index of a network takes its slot whatever its build. -1 when none
/// is cached and the files do not open or the cache is full. Bases are compared exactly, letter case included. A
/// failed open takes no slot, so the next solve tries again; its texts go to `messages`. Any thread may call it: one
/// lock covers the look-up, the open and the insert, so that two solves on one new network open its files once.
int32_t OpenCachedRouteIndex(const std::filesystem::path& base, uint32_t build, std::vector<std::wstring>& messages);

/// The index of a slot that OpenCachedRouteIndex answered. It never moves or changes.
const RouteIndexFiles& CachedRouteIndex(int32_t slot);

}  // namespace kovu::RouteIndex
