#pragma once

// Beacons: landmark junctions from which every junction's travel cost is stored, so that searches can estimate what
// remains of a route.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "travexor/netdata/hierarchy/search_graph.h"
#include "travexor/netdata/hierarchy/travel_modes.h"

namespace kovu {
class NetworkDataset;
}

namespace kovu::hierarchy {

class BeaconCache;
class HierarchyLog;
class SearchGraph;

inline constexpr int kGeneratedBeaconCount = 32;
/// Beacons are generated only for connected parts of at least this many junctions.
inline constexpr size_t kLeastJunctionsForBeacons = 4000;

struct BeaconPoint {
  int64_t key = 0;  ///< The beacon feature's ID, or the source and ID of a generated beacon's junction.
  double x = 0;
  double y = 0;
};

/// Where the random start of generation comes from. Without a seed, from the system's random source.
struct BeaconSettings {
  std::optional<uint32_t> seed;
  /// For the points JSON; the process's private log folder when empty.
  std::filesystem::path output_folder;
};

/// Network costs from a junction, by junction ID, for one travel mode; restricted edges count at their magnitude.
void ComputeNetworkDistances(const SearchGraph& graph, size_t cost_index, int32_t junction,
                             boost::unordered_flat_map<int32_t, double>& distances);

/// 32 junctions spread over the part: the first the farthest along the network from a random start, each further one
/// far from those before, along the network and in a straight line.
std::vector<BeaconPoint> GenerateBeaconPoints(const NetworkDataset& network, const AnalysisGraph& subgraph,
                                              const std::vector<HierarchyTravelMode>& automobile_modes, uint32_t seed,
                                              const HierarchyLog& log);

/// The points of the network's point class whose name holds "Beacons", if there is one.
std::vector<BeaconPoint> ReadBeaconPoints(const NetworkDataset& network);

/// What the calls of one run share.
struct BeaconLocation {
  std::vector<BeaconPoint> read;  ///< From the network.
  boost::unordered_flat_set<int64_t> located;
  std::vector<std::pair<double, double>> unlocated;
  std::vector<std::pair<double, double>> generated;
};

/// Snaps each point not located yet to the nearest junction feature within 5,000 metres, over all junction sources,
/// and gives the part the beacons whose junction lies in it. Points that no junction is near are kept as unlocated.
void LocateBeacons(const NetworkDataset& network, AnalysisGraph& subgraph,
                   const std::vector<HierarchyTravelMode>& automobile_modes, uint32_t seed, BeaconLocation& location,
                   const HierarchyLog& log);

/// The costs from both ends of every edge of the part to each of its beacons, for each impedance of the cache.
void ComputeBeaconValues(const AnalysisGraph& subgraph, BeaconCache& cache, const HierarchyLog& log);

/// Gives every part its beacons, checks them, and fills the cache. Throws E_FAIL for beacon points that no junction
/// is near, and for parts with fewer beacons than others.
void LocateBeaconsAndInitCache(const NetworkDataset& network, std::vector<AnalysisGraph>& subgraphs,
                               const BeaconSettings& settings, BeaconCache& cache, const HierarchyLog& log);

/// One document of generated points, appended to "<pid>_GeneratedBeaconPoints.json" in the folder.
void WriteGeneratedBeaconPointsJson(const std::filesystem::path& file, int32_t wkid,
                                    const std::vector<std::pair<double, double>>& points);
std::wstring FormatBeaconPointFeature(double x, double y);

}  // namespace kovu::hierarchy
