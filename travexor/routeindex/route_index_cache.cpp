#include "travexor/routeindex/route_index_cache.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace kovu::RouteIndex {

namespace {

/// Held from the look-up of a network's key to the insert of its slot.
std::mutex RouteIndexSlotLock;

/// The indexes that opened, by slot. Each is held by pointer, so that it stays where it is as the array grows;
/// elements are never removed, replaced or reused.
std::vector<std::unique_ptr<RouteIndexFiles>> RouteIndexSlots;

/// The slot of each network's index, by the base path of its files. Only indexes that opened have one.
std::unordered_map<std::filesystem::path::string_type, int32_t> RouteIndexSlotByNetwork;

}  // namespace

int32_t OpenCachedRouteIndex(const std::filesystem::path& base, std::vector<std::wstring>& messages) {
  const std::scoped_lock lock(RouteIndexSlotLock);
  if (const auto found = RouteIndexSlotByNetwork.find(base.native()); found != RouteIndexSlotByNetwork.end()) {
    return found->second;
  }
  if (RouteIndexSlots.size() >= kMostCachedIndexes) return -1;
  auto index = std::make_unique<RouteIndexFiles>();
  if (!OpenRouteIndexFiles(*index, base, messages)) return -1;
  const auto slot = static_cast<int32_t>(RouteIndexSlots.size());
  RouteIndexSlots.push_back(std::move(index));
  RouteIndexSlotByNetwork.emplace(base.native(), slot);
  return slot;
}

const RouteIndexFiles& CachedRouteIndex(int32_t slot) {
  const std::scoped_lock lock(RouteIndexSlotLock);
  return *RouteIndexSlots.at(static_cast<size_t>(slot));
}

}  // namespace kovu::RouteIndex
