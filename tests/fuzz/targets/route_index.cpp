#include "tests/fuzz/targets/route_index.h"

#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>

#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/network/route_index/location.h"
#include "tests/support/route_index/indexed_town.h"
#include "tests/support/streets/random_streets.h"
#include "travexor/routeindex/closest_facility_search.h"
#include "travexor/routeindex/customizer.h"
#include "travexor/routeindex/od_search.h"
#include "travexor/routeindex/point_to_point_search.h"
#include "travexor/routeindex/travel_mode_match.h"

namespace kovu::fuzz {
namespace {

using namespace RouteIndex;

/// A town whose build indexed "Driving Time", with turn delays so that junctions and turns have costs of their own.
const test::IndexedTown& Town() {
  static std::mt19937 random(3);
  static const test::IndexedTown town(
      test::RandomStreetMap(random, {.columns = 3, .rows = 3, .turn_delays = true, .most_turn_edges = 2}));
  return town;
}

/// Runs one search. A fault of the index ends it, as it ends a solve's use of the index, and the next search goes on.
template <class Search>
void Tolerating(Search search) {
  try {
    search();
  } catch (const IndexError&) {
  }
}

/// Places of the town as a solve maps its locations onto the index, through the index's own id map: edges in both
/// directions, at their ends and between, and junctions. A place that the map refuses is left out.
std::vector<IndexLocation> Places(const Memory_mapped_id_map& map) {
  const Graph& graph = Town().costs().graph();
  const uint32_t edges = graph.EdgeCount();
  const uint32_t junctions = graph.JunctionCount();
  std::vector<IndexLocation> places;
  const std::pair<uint32_t, double> on_edges[] = {{1, 0.5}, {1 + edges / 3, 0}, {1 + 2 * edges / 3, 0.25}, {edges, 1}};
  for (const auto& [edge, position] : on_edges) {
    Tolerating([&] {
      places.push_back({{map.IndexEdge(GetDirectedEdgeKey(map, edge, true)), kEdge, position},
                        {map.IndexEdge(GetDirectedEdgeKey(map, edge, false)), kEdge, 1 - position}});
    });
  }
  for (const uint32_t junction : {1u, junctions}) {
    Tolerating([&] { places.push_back({{map.IndexJunction(junction), kJunction, 0}}); });
  }
  return places;
}

/// What a route solve does with a path: each edge back to the network edge it is a direction of.
void UsePath(const Memory_mapped_id_map& map, const std::vector<uint32_t>& path) {
  const uint32_t edges = Town().costs().graph().EdgeCount();
  for (const uint32_t edge : path) {
    const NetworkEdgeOf network_edge = SplitEdgeKey(map, map.EdgeKey(edge));
    if (network_edge.eid < 1 || network_edge.eid > edges) throw std::logic_error("a route over an edge of no network");
  }
}

void SearchPointToPoint(const RouteIndexBarrierView& view, std::span<const IndexLocation> places, uint32_t weight) {
  const Memory_mapped_id_map& map = view.index().id_map();
  std::optional<RouteIndexSearchSpace> search;
  std::vector<uint32_t> path;
  for (const IndexLocation& from : places) {
    for (const IndexLocation& to : places) {
      if (!search) search.emplace(view, map);
      try {
        if (search->Query(from, to, weight, &path).value < kImpassable) UsePath(map, path);
      } catch (const IndexError&) {
        search.reset();
      }
    }
  }
  // Without its path, as a leg's cost alone is searched.
  if (!places.empty())
    Tolerating([&] { RouteIndexSearchSpace(view, map).Query(places.front(), places.back(), weight); });
}

/// Every origin to every destination with all the weights; then, with the impedance alone, the nearest one or two of
/// each within a cutoff, the destinations' searches expanded ahead.
void SearchMatrix(const RouteIndexBarrierView& view, std::span<const IndexLocation> places,
                  std::span<const uint32_t> all_weights) {
  for (const bool nearest : {false, true}) {
    const std::span<const uint32_t> weights = nearest ? all_weights.first(1) : all_weights;
    std::vector<ODSearchLocation> origins;
    std::vector<ODSearchLocation> destinations;
    for (size_t i = 0; i < places.size(); ++i) {
      ODSearchLocation origin{.targetCount = static_cast<uint32_t>(places.size()), .positions = places[i]};
      if (nearest) {
        origin.targetCount = 1 + i % 2;
        origin.cutoff = ImpedanceUnits{20 + 10 * static_cast<double>(i)};
      }
      origins.push_back(origin);
      destinations.push_back({.positions = places[places.size() - 1 - i]});
    }
    CostMatrixSet matrices(weights.size(), CostMatrix(origins.size(), destinations.size()));
    Tolerating([&] {
      RouteIndexODSearch(view, view.index().id_map())
          .Run(origins, destinations, weights, matrices, ImpedanceUnits{nearest ? 5.0 : 0.0});
    });
  }
}

/// The two nearest facilities of each incident, with their routes, in both directions of travel.
void SearchClosestFacilities(const RouteIndexBarrierView& view, std::span<const IndexLocation> places,
                             uint32_t weight) {
  std::vector<FacilitySearchLocation> incidents;
  std::vector<FacilitySearchLocation> facilities;
  for (size_t i = 0; i < places.size(); ++i) {
    if (i % 2 == 0) {
      incidents.push_back({.targetCount = 2, .positions = places[i]});
    } else {
      facilities.push_back(
          {.cutoff = ImpedanceUnits{i == 1 ? 15 : kUnreached}, .offset = ImpedanceUnits{0.5}, .positions = places[i]});
    }
  }
  const Memory_mapped_id_map& map = view.index().id_map();
  for (const bool along : {true, false}) {
    std::vector<std::vector<FoundFacility>> found;
    Tolerating([&] {
      RouteIndexClosestFacilitySearch(view, map).Run(incidents, facilities, along, weight, found);
      for (const std::vector<FoundFacility>& kept : found) {
        for (const FoundFacility& facility : kept) UsePath(map, facility.edges);
      }
    });
  }
}

/// A junction and the middle of an edge blocked, the costs above them worked out again, and a route and a matrix over
/// what the barriers changed.
void SearchAroundBarriers(const RouteIndexFiles& index, const RI_network_helper& helper,
                          std::span<const IndexLocation> places, std::span<const uint32_t> weights) {
  if (places.size() < 2) return;
  RouteIndexBarrierTable table({weights.begin(), weights.end()});
  Tolerating([&] {
    RouteIndexCustomizer customizer(index, index.id_map(), helper);
    const auto block = [&](uint32_t side, const RouteIndexBarrier& barrier) {
      table.AddBarrier(side, barrier);
      customizer.AddBarrier(side, barrier);
    };
    const LocationPosition& blocked = places[places.size() / 2].front();
    if (blocked.kind == kEdge) block(kEdgeSide, {0, 0.4, 0.6, blocked.element, RouteIndexBarrier::kRestriction});
    block(kJunctionSide, {0, 0, -1.0, places.back().front().element, RouteIndexBarrier::kRestriction});
    customizer.Run(weights, table);
  });
  const std::span<const IndexLocation> from = places.first(1);
  const std::span<const IndexLocation> to = places.last(1);
  const RouteIndexBarrierView view(index, table, helper, from, to);
  std::vector<uint32_t> path;
  Tolerating([&] {
    if (RouteIndexSearchSpace(view, index.id_map()).Query(from[0], to[0], weights[0], &path).value < kImpassable)
      UsePath(index.id_map(), path);
  });
  SearchMatrix(view, places.first(2), weights);
}

}  // namespace

std::string PackIndexFiles(const test::IndexFileSet& files) {
  std::string packed;
  for (const std::string_view extension : kRouteIndexExtensions) {
    const std::string& bytes = files.at(std::string(extension));
    const auto size = static_cast<uint32_t>(bytes.size());
    packed.append(reinterpret_cast<const char*>(&size), sizeof size).append(bytes);
  }
  return packed;
}

test::IndexFileSet UnpackIndexFiles(std::string_view input) {
  test::IndexFileSet files;
  for (const std::string_view extension : kRouteIndexExtensions) {
    uint32_t size = 0;
    if (input.size() < sizeof size) break;
    std::memcpy(&size, input.data(), sizeof size);
    input.remove_prefix(sizeof size);
    const std::string_view bytes = input.substr(0, size);
    files[std::string(extension)] = bytes;
    input.remove_prefix(bytes.size());
  }
  return files;
}

std::vector<std::string> RouteIndexSeeds() {
  const std::filesystem::path base = GetRouteIndexBasePath(*Town().network().network());
  test::IndexFileSet town;
  for (const std::string_view extension : kRouteIndexExtensions)
    town[std::string(extension)] = ReadFile(RouteIndexFile(base, extension));
  return {PackIndexFiles(town), PackIndexFiles(test::FixtureIndexFiles())};
}

void ReadRouteIndex(const std::string& input) {
  static const TemporaryFolder folder;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove(entry);
  const std::filesystem::path base = folder.path() / "Streets_ND";
  test::WriteIndexFiles(UnpackIndexFiles(input), base);
  RouteIndexFiles index;
  std::vector<std::wstring> messages;
  if (!OpenRouteIndexFiles(index, base, messages)) return;

  // The weights of the first indexed mode, as the check that matches a solve's mode hands them on.
  FindCompatibleIndexedTravelModes(index.travel_modes(), *Town().network()->schema().FindTravelMode(L"Driving Time"));
  std::vector<uint32_t> weights;
  if (!index.travel_modes().empty()) {
    for (const uint64_t weight : index.travel_modes().front().weightIds) {
      if (weights.size() < 3) weights.push_back(static_cast<uint32_t>(weight));
    }
  }
  if (weights.empty()) weights.push_back(0);

  const RouteIndexNetworkHelper helper(index.id_map(), Town().costs(), weights, nullptr);
  const std::vector<IndexLocation> places = Places(index.id_map());
  const RouteIndexBarrierTable no_barriers(weights);
  const RouteIndexBarrierView view(index, no_barriers, helper, {}, {});
  SearchPointToPoint(view, places, weights[0]);
  SearchMatrix(view, places, weights);
  SearchClosestFacilities(view, places, weights[0]);
  SearchAroundBarriers(index, helper, places, weights);
}

}  // namespace kovu::fuzz
