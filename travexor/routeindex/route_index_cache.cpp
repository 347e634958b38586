#include "travexor/routeindex/route_index_cache.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace kovu::RouteIndex {

namespace {

/// Held from the look-up of a network's key to the insert of its slot.
std::mutex RouteIndexSlotLock;

/// The indexes that opened, by slot. Each is held by pointer, so that it stays where it is as the array grows;
/// elements are never removed, replaced or reused, so that a solve that still reads an earlier build's index finds it
/// whole.
std::vector<std::unique_ptr<RouteIndexFiles>> RouteIndexSlots;

/// The slots of each network's index, by the base path of its files, in the order in which its builds were opened.
/// Only indexes that opened have one.
std::unordered_map<std::filesystem::path::string_type, std::vector<int32_t>> RouteIndexSlotByNetwork;

}  // namespace

int32_t OpenCachedRouteIndex(const std::filesystem::path& base, uint32_t build, std::vector<std::wstring>& messages) {
  const std::scoped_lock lock(RouteIndexSlotLock);
  const auto found = RouteIndexSlotByNetwork.find(base.native());
  if (found != RouteIndexSlotByNetwork.end()) {
    for (auto slot = found->second.rbegin(); slot != found->second.rend(); ++slot) {
      if (RouteIndexSlots[static_cast<size_t>(*slot)]->build_time() == build) return *slot;
    }
  }
  // The latest of another build, whose check then tells of the difference.
  const int32_t kept = found == RouteIndexSlotByNetwork.end() ? -1 : found->second.back();
  if (RouteIndexSlots.size() >= kMostCachedIndexes) return kept;
  auto index = std::make_unique<RouteIndexFiles>();
  std::vector<std::wstring> texts;
  if (!OpenRouteIndexFiles(*index, base, texts)) {
    if (kept < 0) messages.insert(messages.end(), texts.begin(), texts.end());
    return kept;
  }
  // Files that are still those of a build that was opened take no second slot.
  if (kept >= 0 && index->build_time() != build) return kept;
  const auto slot = static_cast<int32_t>(RouteIndexSlots.size());
  RouteIndexSlots.push_back(std::move(index));
  RouteIndexSlotByNetwork[base.native()].push_back(slot);
  return slot;
}

const RouteIndexFiles& CachedRouteIndex(int32_t slot) {
  const std::scoped_lock lock(RouteIndexSlotLock);
  return *RouteIndexSlots.at(static_cast<size_t>(slot));
}

}  // namespace kovu::RouteIndex
