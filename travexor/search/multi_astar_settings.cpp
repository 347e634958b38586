/*
 * Fills the search's settings and environment from the user's settings, with lower bounds for the
 * memory values, and derives the hierarchy hint and the reason text for an unwritten log.
 */
#include "travexor/search/multi_astar_settings.h"

#include <algorithm>

#include "platform/com/utf8.h"
#include "platform/framework/number_text.h"
#include "platform/framework/settings.h"

namespace kovu {

void MultiAStarSettings::ReadUserSettings() {
  HierScaleFactor = LeadingDouble(GetRegString(kMultiAStarKey, L"HierarchyScaleFactor", L"10.0"));
  BarrierMinScannedEdgeCount = GetRegInt(kMultiAStarKey, L"BarrierMinScannedEdges", 100);
}

int32_t HierarchyHintOf(std::span<const int32_t> level_maxima) {
  // Maxima 1, 3 and 7 give 3 + 1 = 4, where the last level starts.
  return level_maxima.size() < 2 ? 1 : level_maxima[level_maxima.size() - 2] + 1;
}

MultiAStarEnvironment MultiAStarEnvironment::FromUserSettings() {
  constexpr int32_t kLeastCacheMegabytes = 16;
  MultiAStarEnvironment environment;
  int32_t& cache = environment.MaxAdjacenciesCacheSizeInMB;
  cache = std::max(GetRegInt(kMultiAStarKey, L"MaxAdjacenciesCacheSizeInMB", cache), kLeastCacheMegabytes);
  // A negative value counts as 0. The cast comes before the shift, since 4096 MB is already 2^32
  // bytes.
  environment.MaxMemUsageBytes = static_cast<uint64_t>(std::max(GetRegInt(kMultiAStarKey, L"MaxMemUsageInMB", 0), 0))
                                 << 20;
  environment.LogFolder = GetRegString(kMultiAStarKey, L"LogFolder");
  // With a shorter folder both flags stay false, whatever the user has set.
  if (environment.LogFolder.size() >= 2) {
    environment.WriteLogs = GetRegInt(kMultiAStarKey, L"WriteLogs", 0) > 0;
    environment.DumpShapefiles = GetRegInt(kMultiAStarKey, L"DumpShapefiles", 0) > 0;
  }
  return environment;
}

std::wstring UnwrittenLog::Reason() const {
  if (why.empty()) return FromUtf8(std::generic_category().message(error));
  return std::wstring(why.ends_with(L'.') ? std::wstring_view(why).substr(0, why.size() - 1) : why);
}

}  // namespace kovu
