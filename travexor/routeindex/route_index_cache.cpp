#include "travexor/routeindex/route_index_cache.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace kovu::RouteIndex {

namespace {

struct Cache {
  std::mutex mutex;
  std::vector<std::unique_ptr<RouteIndexFiles>> slots;
  std::unordered_map<std::filesystem::path::string_type, int32_t> slot_by_base;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

}  // namespace

int32_t OpenCachedRouteIndex(const std::filesystem::path& base, std::vector<std::wstring>& messages) {
  Cache& cache = TheCache();
  const std::scoped_lock lock(cache.mutex);
  if (const auto found = cache.slot_by_base.find(base.native()); found != cache.slot_by_base.end()) {
    return found->second;
  }
  if (cache.slots.size() >= kMostCachedIndexes) return -1;
  auto index = std::make_unique<RouteIndexFiles>();
  if (!OpenRouteIndexFiles(*index, base, messages)) return -1;
  const auto slot = static_cast<int32_t>(cache.slots.size());
  cache.slots.push_back(std::move(index));
  cache.slot_by_base.emplace(base.native(), slot);
  return slot;
}

const RouteIndexFiles& CachedRouteIndex(int32_t slot) {
  Cache& cache = TheCache();
  const std::scoped_lock lock(cache.mutex);
  return *cache.slots.at(static_cast<size_t>(slot));
}

}  // namespace kovu::RouteIndex
