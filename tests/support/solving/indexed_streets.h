#pragma once

#include <cstring>
#include <random>
#include <string>

#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/network/route_index/location.h"
#include "platform/store/catalog.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/test_network.h"

// Networks whose "Driving Time" travel mode is indexed, for solves that may search through the route index.

namespace kovu::test {

/// What a solve says with the setting "LogIndexUsage".
inline constexpr const wchar_t* kRouteIndexUsed = L"The route index was used.";
inline constexpr const wchar_t* kRouteIndexNotUsed = L"The route index was not used.";
inline constexpr const wchar_t* kRouteIndexKey = L"Software\\KOVU\\Travexor\\RouteIndex";
/// What it says where a barrier that scales or adds costs keeps the index out.
inline constexpr const wchar_t* kRouteIndexScaledBarriers =
    L"Scaled or additive barriers are not supported for use with the route index.";
/// What it says where the index found a route whose path it cannot unpack, which is then searched without it.
inline constexpr const wchar_t* kRouteIndexGapFallBack =
    L"The route index could not answer a route, which is searched without it: The unpacked route index path has a gap "
    L"between two of its edges";

/// `map` built in a database of its own in `folder`, every travel mode keeping to `u_turns`.
inline TestNetwork IndexedStreets(StreetMap map, const TemporaryFolder& folder, UTurnPolicy u_turns) {
  return TestNetwork(std::move(map), CreateWorkspace(PathText(folder.path() / "city.lms")),
                     [&](NetworkSchema& schema, Workspace&) {
                       schema.indexed_travel_modes = {L"Driving Time"};
                       for (TravelModeSettings& mode : schema.travel_modes) mode.u_turns = u_turns;
                     });
}

/// A random town with turns.
inline TestNetwork IndexedRandomTown(const TemporaryFolder& folder, std::mt19937& random, UTurnPolicy u_turns) {
  return IndexedStreets(RandomStreetMap(random, {.most_turn_edges = 2}), folder, u_turns);
}

/// Takes the mark of the arcs that arrive off the index's arcs onto lower edges, so that no shortcut finds its middle
/// edge and a path that holds one cannot be unpacked; the searches, which climb, and their seeds on edges are as they
/// were.
inline void HideShortcutMiddles(const NetworkDataset& network) {
  const std::filesystem::path lower = RouteIndexFile(GetRouteIndexBasePath(network), ".aix.1");
  std::string bytes = ReadFile(lower);
  uint64_t entries = 0;
  std::memcpy(&entries, bytes.data() + 16, sizeof entries);
  for (uint64_t i = 0; i < entries; ++i) bytes[32 + 8 * i + 7] = static_cast<char>(bytes[32 + 8 * i + 7] & 0x7F);
  WriteFile(lower, bytes);
}

/// Liechtenstein with "Driving Time" indexed, with its places and the known costs between them.
struct IndexedLiechtenstein {
  static constexpr std::string_view kName = "liechtenstein";
  inline static const std::string kModes[] = {"Driving Time"};

  RealStreets streets{kName, kModes};
  KnownCosts known{kName};
  std::vector<RealPlace> places = streets.Places();
};

}  // namespace kovu::test
