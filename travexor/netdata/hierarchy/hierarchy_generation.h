#pragma once

#include <filesystem>
#include <optional>

#include "platform/com/hresult.h"

namespace kovu {
class NetworkDataset;
}

namespace kovu::hierarchy {

struct GenerationSettings {
  /// Of the random start of generated beacons; without one, from the system's random source.
  std::optional<uint32_t> beacon_seed;
  /// For the log and the generated beacon points; the process's private log folder when empty.
  std::filesystem::path log_folder;
  /// Threads for the top-level parts; WorkerCount() when 0.
  int workers = 0;
};

/// Throws E_FAIL, after a log line, for a network that generation cannot process: one that is not built, not in a
/// file database, compressed, dissolved, with public transit, or without travel modes, one whose hierarchy fields
/// are not 32-bit integers, and one without a hierarchy whose other attribute is named "Hierarchy".
void ValidateHierarchyInput(const NetworkDataset& network, const std::filesystem::path& log_folder = {});

/// Computes every edge's hierarchy level, boundary level and connected subgraph, and beacon values, and writes them
/// into fields of the edge sources, which it adds with the network attributes that read them. The network must then
/// be built again. The log tells how it went; a failure after the schema changed leaves the fields in place.
void GenerateNetworkHierarchy(NetworkDataset& network, const GenerationSettings& settings = {});

}  // namespace kovu::hierarchy
