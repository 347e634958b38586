/*
 * Chooses or reads beacon points, ties them to network junctions and fills the beacon cache with
 * costs between junctions and beacons. LocateBeaconsAndInitCache drives it: it locates beacons for
 * each subgraph in turn, checks that none was missed and that the counts agree, then creates the
 * cache and computes the values. One BeaconLocation carries the points read, generated, located
 * and unlocated from subgraph to subgraph. A beacon's position in its subgraph's list is also its
 * record number in the cache, so the lists must not be reordered once values are written.
 */
#include "travexor/netdata/hierarchy/beacons.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/number_text.h"
#include "platform/geometry/geodesic.h"
#include "platform/network/network_dataset.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "travexor/base/ground_scale.h"
#include "travexor/netdata/hierarchy/beacon_cache.h"
#include "travexor/netdata/hierarchy/hierarchy_log.h"
#include "travexor/netdata/hierarchy/shortest_paths.h"

namespace kovu::hierarchy {
namespace {

using DistanceMap = boost::unordered_flat_map<int32_t, double>;

constexpr double kSearchRadiusMeters = 5000;
constexpr double kDegreesPerMeter = 1.0 / 111320;
constexpr double kNetworkWeight = 0.15;
constexpr double kStraightWeight = 0.85;

// DBL_MAX is a finite double, but here it stands for a junction without a distance, so
// std::isfinite alone would let it through.
bool IsFinite(double value) { return std::isfinite(value) && value != DBL_MAX; }

/// The network distance of the first automobile travel mode that measures one, else of the first automobile one.
size_t DistanceCostIndex(const std::vector<HierarchyTravelMode>& automobile_modes) {
  const auto distance =
      std::ranges::find_if(automobile_modes, [](const auto& mode) { return IsLengthUnit(mode.units); });
  if (distance != automobile_modes.end()) return static_cast<size_t>(distance->index);
  return automobile_modes.empty() ? 0 : static_cast<size_t>(automobile_modes.front().index);
}

int32_t Farthest(const DistanceMap& distances) {
  int32_t farthest = 0;
  // Starting below 0 lets a distance of 0 count: a junction that reaches only itself is its own
  // farthest. With no finite distance the result is 0, which is no junction ID. Ties go to
  // whichever the map yields first.
  double best = -1.0;
  for (const auto& [junction, distance] : distances) {
    if (IsFinite(distance) && distance > best) {
      best = distance;
      farthest = junction;
    }
  }
  return farthest;
}

Vertex PointOf(const NetworkDataset& network, int32_t junction) {
  // Junction IDs start at 1, the graph's arrays at 0.
  const JunctionPoint& point = network.graph().junction_point[static_cast<size_t>(junction - 1)];
  return {point.x, point.y};
}

/// Spreads the beacons over a part by network and straight-line distance from those chosen so far.
class BeaconChooser {
 public:
  // Keeps references to the network and the subgraph, which must outlive it. The distance maps
  // start empty and grow over one Choose, so a chooser serves a single run.
  BeaconChooser(const NetworkDataset& network, const AnalysisGraph& subgraph, size_t cost_index)
      : network_(network),
        subgraph_(subgraph),
        search_(subgraph),
        cost_index_(cost_index),
        reference_(network.GetSpatialReference()) {}

  std::vector<int32_t> Choose(uint32_t seed, const HierarchyLog& log) {
    std::mt19937 random(seed);
    // Needs at least one junction, as the range ends at size() - 1.
    std::uniform_int_distribution<size_t> pick(0, search_.junction_ids.size() - 1);
    const int32_t start = search_.junction_ids[pick(random)];
    DistanceMap from_start;
    ComputeNetworkDistances(search_, cost_index_, start, from_start);
    // The random junction is only a starting point. The first beacon is the junction farthest from
    // it, which tends to lie on the rim of the part.
    std::vector<int32_t> beacons{Farthest(from_start)};
    for (int k = 2; k <= kGeneratedBeaconCount; ++k) {
      log.Write(L"Generating beacon number: " + std::to_wstring(k));
      beacons.push_back(Next(beacons, k));
    }
    return beacons;
  }

 private:
  // Measures from the newest beacon only and folds the result into running minima and sums, so
  // each round costs one search however many beacons there are. It must therefore be called once
  // per beacon, in order, beginning with k = 2.
  int32_t Next(const std::vector<int32_t>& beacons, int k) {
    const int32_t last = beacons.back();
    last_net_.clear();
    last_geo_.clear();
    ComputeNetworkDistances(search_, cost_index_, last, last_net_);
    const Vertex at = PointOf(network_, last);
    for (const auto& [junction, leaving] : subgraph_.junctions) {
      const auto id = static_cast<int32_t>(junction);
      last_geo_[id] = GeodesicDistance(PointOf(network_, id), at, *reference_) / 1000;  // kilometres
    }
    // With a single beacon so far, the smallest distance to any beacon is the distance to that
    // one.
    if (k == 2) {
      min_net_ = last_net_;
      min_geo_ = last_geo_;
    } else {
      KeepSmaller(min_net_, last_net_);
      KeepSmaller(min_geo_, last_geo_);
    }
    // Removing the chosen beacons from the latest maps as well as the totals keeps AddPositive
    // from bringing them back as candidates.
    for (const int32_t beacon : beacons) {
      for (DistanceMap* map : {&last_net_, &last_geo_, &min_net_, &min_geo_, &sum_net_, &sum_geo_}) map->erase(beacon);
    }
    AddPositive(sum_net_, last_net_);
    AddPositive(sum_geo_, last_geo_);

    int32_t chosen = previous_;
    double best = -1.0;
    bool any = false;
    for (const auto& [junction, sum] : sum_net_) {
      // The sums favour junctions far from all beacons, the logarithms punish closeness to the
      // nearest. Sums of 10 and 8 km with minima of 4 and 3 km score 1.5 · ln 4 + 6.8 · ln 3 ≈
      // 9.55. A straight-line minimum below 1 km makes its term negative: a sum of 4 with a
      // minimum of 0.5 adds 3.4 · ln 0.5 ≈ -2.36.
      const double score = kNetworkWeight * sum * std::log(min_net_[junction]) +
                           kStraightWeight * sum_geo_[junction] * std::log(min_geo_[junction]);
      // A junction missing from one of the maps reads as 0 there, and the logarithm of 0 leaves no
      // finite score, so it is passed over. Scores of -1 or less never win either, because best
      // starts at -1.
      if (!IsFinite(score) || !(score > best)) continue;
      best = score;
      chosen = junction;
      any = true;
    }
    // When nothing scores, the last choice is repeated, so the list keeps its full length but may
    // hold the same junction more than once.
    if (!any) chosen = previous_ != 0 ? previous_ : beacons.back();
    previous_ = chosen;
    return chosen;
  }

  static void KeepSmaller(DistanceMap& kept, const DistanceMap& latest) {
    // Only junctions already in the kept map are updated; one that the first beacon did not reach
    // is not added by a later one.
    for (auto& [junction, distance] : kept) {
      if (const auto found = latest.find(junction); found != latest.end()) distance = std::min(distance, found->second);
    }
  }

  static void AddPositive(DistanceMap& sums, const DistanceMap& latest) {
    for (const auto& [junction, distance] : latest) {
      if (IsFinite(distance) && distance > 0) sums[junction] += distance;
    }
  }

  const NetworkDataset& network_;
  const AnalysisGraph& subgraph_;
  const SearchGraph search_;
  size_t cost_index_;
  Ref<SpatialReference> reference_;
  DistanceMap last_net_, last_geo_, min_net_, min_geo_, sum_net_, sum_geo_;
  int32_t previous_ = 0;
};

int64_t JunctionKey(int32_t source_id, int64_t oid) {
  // The source ID sits above bit 40 and the mask keeps the OID below it, so equal OIDs of two
  // sources stay apart: source 2 with OID 5 gives 2 · 2^40 + 5 = 2199023255557.
  return (int64_t{source_id} << 40) | (oid & ((int64_t{1} << 40) - 1));
}

/// How far 5,000 metres reach in the units of the class.
double SearchRadius(const SpatialReference* reference) {
  if (reference == nullptr) return kSearchRadiusMeters;
  // 5,000 metres are about 0.0449 degrees, which are then converted to the angular unit of the
  // reference.
  if (reference->IsGeographic()) return DegreesToMapUnits(reference, kSearchRadiusMeters * kDegreesPerMeter);
  if (reference->IsProjected() && reference->MetersPerUnit() > 0)
    return kSearchRadiusMeters / reference->MetersPerUnit();
  // Also reached for a reference that is neither geographic nor projected with a usable unit: its
  // units are then taken as metres. In a projected one measured in feet of 0.3048 m the radius is
  // about 16,404.
  return kSearchRadiusMeters;
}

struct BeaconMatch {
  int32_t junction = -1;
  double distance = DBL_MAX;
};

}  // namespace

// Adds to `distances` without clearing it, so a caller that reuses a map must empty it first.
// Unreached junctions get no entry, and a junction that the graph lacks leaves the map unchanged.
void ComputeNetworkDistances(const SearchGraph& graph, size_t cost_index, int32_t junction, DistanceMap& distances) {
  const int32_t source = graph.JunctionIndex(junction);
  if (source == kNoSearchIndex) return;
  SearchSpace space(graph);
  SearchShortestPaths(graph, source, {}, {.travel_mode = cost_index}, space);
  for (size_t j = 0; j < space.junction_costs.size(); ++j) {
    if (IsFinite(space.junction_costs[j])) distances[graph.junction_ids[j]] = space.junction_costs[j];
  }
}

std::vector<BeaconPoint> GenerateBeaconPoints(const NetworkDataset& network, const AnalysisGraph& subgraph,
                                              const std::vector<HierarchyTravelMode>& automobile_modes, uint32_t seed,
                                              const HierarchyLog& log) {
  log.Write(L"Begin generate beacon points: ");
  BeaconChooser chooser(network, subgraph, DistanceCostIndex(automobile_modes));
  std::vector<BeaconPoint> points;
  for (const int32_t junction : chooser.Choose(seed, log)) {
    if (junction < 1) {
      points.push_back({-1, 0, 0});
      continue;
    }
    const Junction element = network.JunctionById(junction);
    points.push_back({JunctionKey(element.SourceId(), element.ObjectId()), element.X(), element.Y()});
  }
  log.Write(L"Finished generating beacon points.");
  return points;
}

std::vector<BeaconPoint> ReadBeaconPoints(const NetworkDataset& network) {
  const Ref<Workspace> workspace = network.GetWorkspace();
  const std::wstring feature_dataset = network.Entry().feature_dataset;
  for (const CatalogEntry& entry : workspace->Datasets(DatasetType::kFeatureClass)) {
    // The name test is case-sensitive and matches anywhere in the name, but only within the
    // network's own feature dataset.
    if (entry.feature_dataset != feature_dataset || entry.name.find(L"Beacons") == std::wstring::npos) continue;
    const Ref<Table> table = workspace->OpenTable(entry.name);
    // The first class that matches decides. If it holds no points, the result is empty even if a
    // later class would match, and LocateBeacons then generates beacons instead.
    if (table->ShapeType() != GeometryType::kPoint) return {};
    std::vector<BeaconPoint> points;
    for (const Row& row : table->Search()) {
      const Ref<Geometry> shape = row.Shape();
      if (!shape || shape->IsEmpty()) continue;
      points.push_back({row.Id(), shape->Position().x, shape->Position().y});
    }
    return points;
  }
  return {};
}

void LocateBeacons(const NetworkDataset& network, AnalysisGraph& subgraph,
                   const std::vector<HierarchyTravelMode>& automobile_modes, uint32_t seed, BeaconLocation& location,
                   const HierarchyLog& log) {
  std::vector<BeaconPoint> points = location.read;
  if (points.empty()) {
    // A part this small gets no beacons and is no error; ConsistentBeaconCount leaves such parts
    // out.
    if (subgraph.junctions.size() < kLeastJunctionsForBeacons) return;
    points = GenerateBeaconPoints(network, subgraph, automobile_modes, seed, log);
    for (const BeaconPoint& point : points) location.generated.emplace_back(point.x, point.y);
  }
  // Points located for an earlier part are passed over; those of this call all count, a beacon that generation
  // repeated as often as it stands in the list.
  std::vector<bool> earlier(points.size());
  for (size_t i = 0; i < points.size(); ++i) earlier[i] = location.located.contains(points[i].key);
  std::vector<BeaconMatch> matches(points.size());
  for (const NetworkSource& source : network.schema().sources) {
    if (source.element_type() != ElementType::kJunction) continue;
    const Ref<Table> junctions = network.SourceTable(source.id);
    // Taken per source, since each junction class may have its own units.
    const double radius = SearchRadius(junctions->GetSpatialReference());
    for (size_t i = 0; i < points.size(); ++i) {
      const BeaconPoint& point = points[i];
      if (earlier[i]) continue;
      // The box only narrows the search. Its corners lie about 1.41 radii from the point, so the
      // exact distance is tested again below.
      const Envelope around{point.x - radius, point.y - radius, point.x + radius, point.y + radius};
      for (const Row& row : junctions->Search({.envelope = around})) {
        const Ref<Geometry> shape = row.Shape();
        if (!shape || shape->IsEmpty()) continue;
        const double distance = std::hypot(shape->Position().x - point.x, shape->Position().y - point.y);
        // At equal distances the junction found first is kept.
        if (distance >= matches[i].distance || distance > radius) continue;
        // A feature without a junction in the network leaves the best match so far in place.
        if (const Junction junction = network.JunctionOfFeature(source.id, row.Id())) {
          matches[i] = {static_cast<int32_t>(junction.Id()), distance};
        }
      }
    }
  }
  // Only after every junction source: a point that a later source matches is located.
  for (size_t i = 0; i < points.size(); ++i) {
    if (earlier[i]) continue;
    if (matches[i].distance == DBL_MAX) {
      location.unlocated.emplace_back(points[i].x, points[i].y);
    } else if (subgraph.junctions.contains(static_cast<uint32_t>(matches[i].junction))) {
      // Reached only if the junction lies in this subgraph. A match in another one is recorded
      // neither here nor as unlocated, so that the call for that subgraph can claim the point.
      location.located.insert(points[i].key);
      subgraph.beacons.push_back(matches[i].junction);
    }
  }
}

void ComputeBeaconValues(const AnalysisGraph& subgraph, BeaconCache& cache, const HierarchyLog& log) {
  if (subgraph.beacons.empty()) return;
  const SearchGraph search(subgraph);
  SearchSpace space(search);
  for (size_t i = 0; i < cache.ImpedanceCount(); ++i) {
    const SearchOptions options{.travel_mode = static_cast<size_t>(cache.Impedance(i).cost_index), .forward = false};
    const double factor = cache.UnitFactor(i);
    for (size_t b = 0; b < subgraph.beacons.size(); ++b) {
      log.Write(L"Calculating beacon values");
      const int32_t beacon = search.JunctionIndex(subgraph.beacons[b]);
      // Skipped before ReadRecord, so no record is left held and this beacon's record stays as it
      // is.
      if (subgraph.beacons[b] < 1 || beacon == kNoSearchIndex) continue;
      SearchShortestPaths(search, beacon, {}, options, space);
      // Record b is shared by the b-th beacon of every subgraph. It is read, changed only in the
      // slots of this subgraph's edges and written back; starting from a blank record would wipe
      // the values of the others.
      std::vector<int32_t>& record = cache.ReadRecord(i, b);
      for (size_t e = 0; e < search.edge_ids.size(); ++e) {
        const DirectedEdgeId id = search.edge_ids[e];
        // Odd IDs run along the edge. Its twin has the same two ends and would only fill the same
        // slots again.
        if (id % 2 == 0) continue;
        const SearchEdge& edge = search.edge_records[e];
        if (edge.from < 0 || edge.to < 0) continue;
        const double from = space.junction_costs[static_cast<size_t>(edge.from)];
        const double to = space.junction_costs[static_cast<size_t>(edge.to)];
        // Both slots keep their value, -1 from Initialize, unless the search reached both ends.
        if (from == DBL_MAX || to == DBL_MAX) continue;
        const auto truncated = [&](double cost) {
          // Cutting the fraction keeps a positive value from exceeding the real cost: 0.329
          // minutes are 19.74 seconds and are stored as 19.
          const double value = std::trunc(cost * factor);
          // Converting a double outside the range of int32_t is undefined, so such a cost, or NaN,
          // which fails both comparisons, becomes INT32_MIN.
          return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : INT32_MIN;
        };
        if (id + 2 >= record.size()) throw HrException(E_UNEXPECTED, L"An edge lies beyond the beacon cache.");
        // With id = 2·EID − 1 these are slots 2·EID and 2·EID + 1: edge 7 has ID 13 and fills
        // slots 14 and 15.
        record[id + 1] = truncated(from);
        record[id + 2] = truncated(to);
      }
      // Releases the record, without which Load would refuse to run.
      cache.WriteRecord();
    }
  }
}

std::wstring FormatBeaconPointFeature(double x, double y) {
  const auto number = [](double value) {
    std::string text = std::to_string(value);  // "%f"
    // std::to_string follows the C locale, where 12.5 may come out as 12,500000; a decimal comma
    // would break the JSON.
    if (const size_t comma = text.find(','); comma != std::string::npos) text[comma] = '.';
    return std::wstring(text.begin(), text.end());
  };
  return L"{ \"geometry\" : {\"x\" : " + number(x) + L", \"y\" : " + number(y) + L"} }";
}

void WriteGeneratedBeaconPointsJson(const std::filesystem::path& file, int32_t wkid,
                                    const std::vector<std::pair<double, double>>& points) {
  if (points.empty()) return;
  std::wstring text = L"{ \n \"geometryType\" : \"kovuGeometryPoint\", \"spatialReference\" : {\"wkid\" : " +
                      std::to_wstring(wkid) + L"}, \n \"features\" : [\n";
  for (size_t i = 0; i < points.size(); ++i) {
    text += FormatBeaconPointFeature(points[i].first, points[i].second);
    if (i + 1 < points.size()) text += L",";
    text += L"\n";
  }
  text += L"] \n}";
  // The file is a by-product: if it cannot be written, the function returns quietly and the run
  // goes on. O_NOFOLLOW below also refuses a symbolic link that appears after this check.
  if (std::error_code unseen; std::filesystem::is_symlink(file, unseen) || !ReadyToAppend(file)) return;
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return;
  const std::string bytes = ToUtf8(text);
  [[maybe_unused]] const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
  ::close(descriptor);
}

namespace {

/// Logs each point that no junction was near once, in the order of its coordinates, and fails.
[[noreturn]] void ThrowForUnlocatedPoints(std::vector<std::pair<double, double>>& unlocated, const HierarchyLog& log) {
  std::ranges::sort(unlocated);
  // unique drops only neighbouring repeats, hence the sort before it. Repeats are usual, since a
  // point that no junction is near is reported again for each subgraph.
  const auto [last, end] = std::ranges::unique(unlocated);
  unlocated.erase(last, end);
  for (const auto& [x, y] : unlocated) {
    log.Write(L"unable to locate beacon at coordinates: " + FormatFixed(x, 6) + L", " + FormatFixed(y, 6),
              LogSeverity::kError);
  }
  throw HrException(E_FAIL, L"Some beacon points lie farther than 5,000 meters from every junction.");
}

void WriteGeneratedBeaconPoints(const NetworkDataset& network, const BeaconSettings& settings,
                                const std::vector<std::pair<double, double>>& generated) {
  const std::wstring name = std::to_wstring(getpid()) + L"_GeneratedBeaconPoints.json";
  // Without an output folder the file goes where the logs go. The process ID in its name keeps
  // runs at the same time apart.
  WriteGeneratedBeaconPointsJson(settings.output_folder.empty() ? LogFilePath({}, name) : settings.output_folder / name,
                                 network.GetSpatialReference()->FactoryCode(), generated);
}

/// The beacon count of every subgraph that has beacons: the largest. Logs each subgraph with fewer, and fails once
/// all are logged.
size_t ConsistentBeaconCount(const std::vector<AnalysisGraph>& subgraphs, const HierarchyLog& log) {
  size_t most = 0;
  for (const AnalysisGraph& subgraph : subgraphs) most = std::max(most, subgraph.beacons.size());
  bool inconsistent = false;
  for (const AnalysisGraph& subgraph : subgraphs) {
    const size_t count = subgraph.beacons.size();
    // Counts of 16, 0 and 14 give a maximum of 16; the 0 is accepted, the 14 is logged and makes
    // the call fail.
    if (count == 0 || count == most) continue;
    log.Write(L"Inconsistent beacon count for subgraph encountered. " + std::to_wstring(count) +
                  L" is less than the maximum subgraph beacon count of " + std::to_wstring(most),
              LogSeverity::kError);
    inconsistent = true;
  }
  if (inconsistent) throw HrException(E_FAIL, L"Some connected parts of the network have fewer beacons than others.");
  return most;
}

/// Creates the cache's file for the beacons of the automobile modes' impedances, in the units of each.
void WriteBeaconCache(const NetworkDataset& network, const std::vector<HierarchyTravelMode>& automobile,
                      size_t beacon_count, BeaconCache& cache, const HierarchyLog& log) {
  const std::vector<BeaconImpedance> impedances = BeaconImpedances(automobile);
  std::vector<Units> units;
  // Must follow the order of the impedances, as the cache pairs the two lists by index.
  for (const BeaconImpedance& impedance : impedances) units.push_back(network.schema().Attribute(impedance.name).units);
  // Sized by the edges of the whole network, since one cache serves all subgraphs and its slots go
  // by network edge ID.
  cache.Initialize(impedances, units, static_cast<int>(beacon_count),
                   static_cast<int32_t>(network.ElementCount(ElementType::kEdge)), log);
}

}  // namespace

void LocateBeaconsAndInitCache(const NetworkDataset& network, std::vector<AnalysisGraph>& subgraphs,
                               const BeaconSettings& settings, BeaconCache& cache, const HierarchyLog& log) {
  log.Write(L"Locating beacons");
  const std::vector<HierarchyTravelMode> automobile =
      HierarchyTravelModes(network.schema(), TravelModeChoice::kAutomobileOnly);
  BeaconLocation location{.read = ReadBeaconPoints(network)};
  // Drawn once, so that all subgraphs use the same seed.
  const uint32_t seed = settings.seed ? *settings.seed : std::random_device()();
  for (AnalysisGraph& subgraph : subgraphs) {
    try {
      LocateBeacons(network, subgraph, automobile, seed, location, log);
    } catch (...) {
      log.Write(L"Error when locating beacon points");
      throw;
    }
  }
  // Checked only after every subgraph has had its turn, so that all missed points are logged in
  // one run.
  if (!location.unlocated.empty()) ThrowForUnlocatedPoints(location.unlocated, log);
  // The cache stays uninitialised here, which IsInitialized() and a BeaconCount() of 0 show to
  // later users.
  if (location.located.empty()) {
    log.Write(L"No beacons provided and none auto generated.");
    return;
  }
  if (!location.generated.empty()) WriteGeneratedBeaconPoints(network, settings, location.generated);
  // Needs the final lists of all subgraphs, and the cache needs this count to lay out its records,
  // which fixes the order of these steps.
  const size_t most = ConsistentBeaconCount(subgraphs, log);

  log.Write(L"Initializing beacon cache");
  WriteBeaconCache(network, automobile, most, cache, log);
  log.Write(L"Calculating beacon estimates");
  for (const AnalysisGraph& subgraph : subgraphs) ComputeBeaconValues(subgraph, cache, log);
}

}  // namespace kovu::hierarchy
