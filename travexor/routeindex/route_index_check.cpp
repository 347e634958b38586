/*
 * Puts a network's index through one test after another and stops at the first that fails. The
 * slot is filled as soon as the index opens but the weights only at the very end, so a refusal can
 * carry a slot and still not be usable.
 */
#include "travexor/routeindex/route_index_check.h"

#include "platform/network/network_dataset.h"
#include "platform/network/route_index/location.h"
#include "travexor/routeindex/route_index_cache.h"

namespace kovu::RouteIndex {

RouteIndexUse CheckRouteIndexUsable(const NetworkDataset& network, const SolverTravelSettings& settings, bool explain) {
  RouteIndexUse use;
  const auto refuse = [&](std::wstring_view reason) {
    if (explain) use.messages.emplace_back(reason);
    return use;
  };
  std::error_code error;
  const std::filesystem::path folder = GetRouteIndexFolder(network);
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
    return refuse(L"This network does not have any route index files.");
  }
  if (!network.SupportsSearchEngine()) return refuse(L"The network is unbuilt, requiring a rebuild and re-index.");
  std::vector<std::wstring> texts;
  use.slot = OpenCachedRouteIndex(GetRouteIndexBasePath(network), network.BuildHash(), texts);
  if (use.slot < 0) {
    if (explain) use.messages = std::move(texts);
    return use;
  }
  const RouteIndexFiles& index = CachedRouteIndex(use.slot);
  // The cache may answer with an index of another build when it has none for this one, so an
  // opened slot alone does not prove a fit.
  if (index.build_time() != network.BuildHash()) {
    return refuse(L"The build time for current network does not match the build time for route index.");
  }
  // The ids go into locals first, so that a failed match leaves the weights of the answer empty
  // and usable() false.
  std::vector<uint64_t> weight_ids;
  std::vector<uint64_t> attribute_ids;
  std::vector<TravelModeMismatch> mismatches;
  if (!CheckIndexedTravelMode(index.travel_modes(), settings, weight_ids, attribute_ids, mismatches)) {
    if (explain) use.messages = MismatchMessages(mismatches);
    return use;
  }
  for (const uint64_t id : weight_ids) use.weight_ids.push_back(static_cast<uint32_t>(id));
  for (const uint64_t id : attribute_ids) use.attribute_ids.push_back(static_cast<uint32_t>(id));
  return use;
}

}  // namespace kovu::RouteIndex
