#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/network/travel_mode_settings.h"

namespace kovu::RouteIndex {

/// A travel mode that the index was built for, and where its costs lie.
struct IndexedTravelMode {
  TravelModeSettings travel_mode;
  std::vector<uint64_t> weightIds;     ///< Into the weight storage: the impedance first, then what it accumulates.
  std::vector<uint64_t> attributeIds;  ///< The network attribute of each weight.
};

/// The contents of a ".tix" file: the indexed travel modes and the build of the network that the index was made for.
struct IndexedTravelModes {
  std::vector<IndexedTravelMode> modes;
  uint32_t build_time = 0;
};

/// The versions that this reader understands share their upper 48 bits.
inline constexpr uint64_t kTravelModeFileVersion = 0x30000;
inline constexpr uint64_t kTravelModeFileVersionMask = 0xFFFFFFFFFFFF0000;

/// Reads a ".tix" file. The build time is kept before the version is checked. Throws IndexError, with the text of the
/// version or of the mapping that the file is too short for, or the reason a stored travel mode does not load.
void OpenRouteIndex(IndexedTravelModes& result, const std::filesystem::path& path);

}  // namespace kovu::RouteIndex
