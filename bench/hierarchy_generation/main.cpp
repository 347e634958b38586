// Hierarchy generation on New York: how long it takes, whether what it writes is right, and how close the classic
// search comes to the exact costs through the generated hierarchy.

#include <fmt/core.h>

#include <cmath>
#include <map>
#include <numeric>
#include <queue>
#include <random>
#include <regex>
#include <set>

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "platform/framework/files.h"
#include "platform/store/cursor.h"
#include "platform/store/table.h"
#include "tests/support/streets/real_streets.h"
#include "travexor/netdata/hierarchy/hierarchy_generation.h"
#include "travexor/search/hybrid_rows.h"
#include "travexor/search/multi_astar_search.h"

namespace kovu::bench {
namespace {

// Generates a road hierarchy for New York and checks it in two ways. The fields written to the
// streets are compared with results computed here by simpler means: a plain Dijkstra for the
// beacon costs and a union of connected junctions for the subgraph numbers. Then the network is
// built again and 1,000 routes through the generated hierarchy are compared with exact ones. The
// graph and the exact costs are taken before generation, the fields are checked before the
// rebuild, and the routes are searched after it, so the steps cannot change places. Errors add up
// to the exit status.
constexpr size_t kOrigins = 40;
constexpr size_t kDestinations = 25;  // 1,000 pairs
// Each checked beacon takes a Dijkstra over the whole network, so only the first three are
// computed.
constexpr int kCheckedBeacons = 3;
constexpr double kTolerance = 1e-9;

/// Costs from every junction to one, by a plain Dijkstra over the impedance alone.
std::vector<double> CostsTo(const AttributeValues& values, int32_t attribute, JunctionIndex target) {
  const Graph& graph = values.graph();
  std::vector<double> costs(graph.JunctionCount(), INFINITY);
  using Entry = std::pair<double, JunctionIndex>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  costs[target] = 0;
  queue.emplace(0, target);
  while (!queue.empty()) {
    const auto [cost, at] = queue.top();
    queue.pop();
    // A junction is queued again whenever its cost falls, and the older entries stay in the queue.
    // This skips them once the cheaper one has been handled.
    if (cost > costs[at]) continue;
    for (const Arc leaving : graph.ArcsFrom(at)) {
      const JunctionIndex from = graph.head[leaving];
      // The search runs backward from the target: it leaves along an arc but pays for the opposite
      // one, which leads toward the target. On a street open one way only, this gives the cost of
      // driving it in the right direction.
      const double step = values.ArcValue(attribute, graph.opposite[leaving]);
      // Written as a negation so that it also turns down NaN, besides negative values. A step that
      // merely equals the known cost is dropped too, which keeps the queue short.
      if (!(step >= 0) || from == at || cost + step >= costs[from]) continue;
      costs[from] = cost + step;
      queue.emplace(costs[from], from);
    }
  }
  // Junctions that cannot reach the target keep INFINITY, which CheckFields tests for.
  return costs;
}

// Joins the two ends of each arc in a union-find, whatever the direction or restrictions, so
// one-way streets connect as well. The result names each part by the index of one of its
// junctions; the numbers mean nothing beyond being equal or different.
std::vector<int> Components(const Graph& graph) {
  std::vector<int> parent(graph.JunctionCount());
  std::iota(parent.begin(), parent.end(), 0);
  const auto root = [&](int j) {
    while (parent[j] != j) j = parent[j] = parent[parent[j]];
    // Each step also hangs the junction on its grandparent, which keeps later climbs short.
    return j;
  };
  for (JunctionIndex j = 0; j < graph.JunctionCount(); ++j) {
    for (const Arc arc : graph.ArcsFrom(j)) parent[root(static_cast<int>(j))] = root(static_cast<int>(graph.head[arc]));
  }
  std::vector<int> component(graph.JunctionCount());
  // A second pass is needed because a root found during the joining may itself be joined to
  // another one later.
  for (JunctionIndex j = 0; j < graph.JunctionCount(); ++j) component[j] = root(static_cast<int>(j));
  return component;
}

/// The junctions nearest to the generated beacon points that the run wrote as JSON.
std::vector<JunctionIndex> GeneratedBeacons(const Graph& graph, const std::filesystem::path& folder) {
  // Stays empty if the run wrote no such file; no beacons are then found, and the count in
  // CheckFields reports it.
  std::string json;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().string().ends_with("_GeneratedBeaconPoints.json")) json = ReadFile(entry.path());
  }
  std::vector<JunctionIndex> beacons;
  // Matches the exact spacing of the written JSON, with a blank on both sides of each colon. Any
  // other layout would give no points.
  const std::regex point(R"(\"x\" : (-?[0-9.]+), \"y\" : (-?[0-9.]+))");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), point); it != std::sregex_iterator(); ++it) {
    const double x = std::stod((*it)[1]);
    const double y = std::stod((*it)[2]);
    JunctionIndex nearest = 0;
    double best = INFINITY;
    for (JunctionIndex j = 0; j < graph.JunctionCount(); ++j) {
      const double d = std::hypot(graph.junction_point[j].x - x, graph.junction_point[j].y - y);
      // The nearest junction is taken instead of an equal one, since the coordinates have been
      // through text and may have lost digits.
      if (d < best) best = d, nearest = j;
    }
    beacons.push_back(nearest);
  }
  return beacons;
}

class HierarchyGenerationBench {
 public:
  int Run() {
    // The network is to be built again after generation; what is checked is the graph of before.
    const std::shared_ptr<const AttributeValues> built = network_->SharedValues();
    const Graph& graph = built->graph();
    const std::vector<int> component = Components(graph);
    std::map<int64_t, std::pair<JunctionIndex, JunctionIndex>> ends;  // of each feature's first edge
    // Counts down so that the first edge of a feature is written last and stays in the map. The
    // test lowers the index before its use: with three edges the loop sees 2, 1 and 0, and it ends
    // without going below zero.
    for (EdgeIndex e = graph.EdgeCount(); e-- > 0;)
      ends[graph.edge_oid[e]] = {graph.Tail(graph.along_arc[e]), graph.head[graph.along_arc[e]]};
    // Different seeds, so that origins and destinations are different draws. The same locations
    // serve both solves, the one before generation and the one after the rebuild.
    const std::vector<SearchLocation> origins = RandomLocations(kOrigins, 1);
    const std::vector<SearchLocation> destinations = RandomLocations(kDestinations, 2);
    const Matrix exact = Solve(false, origins, destinations);

    // The fixed seed makes the beacons the same in each run, and the log folder is where
    // CheckFields then looks for them.
    const double seconds = Seconds(
        [&] { hierarchy::GenerateNetworkHierarchy(*network_, {.beacon_seed = 2026, .log_folder = logs_.path()}); });
    Report("generation on New York", seconds, "s", 240);
    Report("generation: peak memory", PeakMegabytes(), "MB", 4000);
    CheckFields(*built, ends, component);

    // The generated values reach the searches only through a new build. The locations name edges
    // by ID, so the comparison rests on the build giving the same edges the same IDs.
    network_->Build();
    Compare(exact, Solve(true, origins, destinations));
    return faults_;
  }

 private:
  using Matrix = std::vector<double>;

  std::vector<SearchLocation> RandomLocations(size_t count, uint32_t seed) const {
    std::mt19937 random(seed);
    std::uniform_int_distribution<uint32_t> edge(0, network_->graph().EdgeCount() - 1);
    std::vector<SearchLocation> locations;
    for (uint32_t i = 0; i < count; ++i) {
      // Edge IDs begin at 1 and indexes at 0, hence the addition. Each location lies in the middle
      // of its edge.
      locations.push_back({.LocationID = i, .EID = edge(random) + 1, .PercentAlong = 0.5});
    }
    return locations;
  }

  Matrix Solve(bool hierarchical, const std::vector<SearchLocation>& origins,
               const std::vector<SearchLocation>& destinations) const {
    // Star and search are made anew in each call, so that the solve after the rebuild works on the
    // new network and not on a view of the old one.
    const Ref<ForwardStar> star = network_->CreateForwardStar();
    star->AddRestriction(network_->schema().Attribute(L"Oneway").id);
    if (hierarchical) star->SetHierarchyAttribute(network_->schema().HierarchyAttribute()->id);
    const MultiAStarSettings settings{.AttributeIDs = {network_->schema().Attribute(L"Minutes").id},
                                      .HierMaxAttrValHint = HierarchyHintOf(network_->schema().hierarchy_level_maxima)};
    MultiAStarSearch search(*star, settings, {});
    HybridRows rows;
    rows.Setup({L"Minutes"}, -1);
    RowIndex origin_index;
    RowIndex destination_index;
    // Origins and destinations are both numbered from 0 but are different places, so each side
    // needs an index of its own.
    for (int32_t i = 0; i < std::ssize(origins); ++i) origin_index[i] = rows.AddOriginIndex({1, i});
    for (int32_t i = 0; i < std::ssize(destinations); ++i) destination_index[i] = rows.AddDestinationIndex({1, i});
    search.Solve({.origins = origins,
                  .destinations = destinations,
                  .ResultRows = &rows,
                  .OriginRowIndex = &origin_index,
                  .DestinationRowIndex = &destination_index});
    Matrix costs;
    for (const SearchLocation& from : origins) {
      for (const SearchLocation& to : destinations) {
        costs.push_back(rows.GetCost(from.LocationID, to.LocationID, 0).value_or(kNoCost));
      }
    }
    return costs;
  }

  void Expect(std::string_view what, int faults) {
    Report(what, faults, "", 0);
    faults_ += faults;
  }

  void CheckFields(const AttributeValues& built, const std::map<int64_t, std::pair<JunctionIndex, JunctionIndex>>& ends,
                   const std::vector<int>& component) {
    const std::vector<JunctionIndex> beacons = GeneratedBeacons(built.graph(), logs_.path());
    // The distance from 32 is the number of faults: 28 beacons count as 4.
    Expect("generated beacons, other than 32", std::abs(static_cast<int>(beacons.size()) - 32));
    std::vector<std::vector<double>> expected;
    for (int k = 0; k < kCheckedBeacons && k < std::ssize(beacons); ++k) {
      // The order in the JSON matters: beacon k is compared with the fields numbered k + 1.
      expected.push_back(CostsTo(built, built.schema().Attribute(L"Minutes").id, beacons[static_cast<size_t>(k)]));
    }
    const Ref<Table> streets = network_->SourceTable(1);
    std::map<int, int32_t> subgraph_of_component;
    int wrong_subgraphs = 0;
    int wrong_beacons = 0;
    for (const Row& row : streets->Search()) {
      const auto found = ends.find(row.Id());
      // A street that gave no edge has no junctions to compare with.
      if (found == ends.end()) continue;
      const auto [from, to] = found->second;
      const int32_t subgraph = row.Int(row.FindField(L"Kovu_SubgraphID"), -99);
      // The first street of a connected part sets the number that the others must share; each
      // street that differs is a fault.
      wrong_subgraphs += subgraph_of_component.try_emplace(component[from], subgraph).first->second != subgraph;
      for (size_t k = 0; k < expected.size(); ++k) {
        const std::wstring stem = L"Kovu_Minutes_" + std::to_wstring(k + 1);
        // Both ends must be able to reach the beacon. If only one can, -1 is expected in both
        // fields.
        const bool reached = std::isfinite(expected[k][from]) && std::isfinite(expected[k][to]);
        // The fields hold whole seconds, cut off and not rounded: 2.51 minutes are 150.6 seconds
        // and become 150.
        const auto value = [&](JunctionIndex j) { return reached ? std::trunc(expected[k][j] * 60) : -1.0; };
        // One second off is allowed, as a tiny difference in the sums can move the cut to the next
        // second. The fallback of -99 is too far from any expected value, even -1, to pass.
        wrong_beacons += std::abs(row.Int(row.FindField(stem + L"_BF"), -99) - value(from)) > 1;
        wrong_beacons += std::abs(row.Int(row.FindField(stem + L"_BT"), -99) - value(to)) > 1;
      }
    }
    std::set<int32_t> numbers;
    for (const auto& [part, number] : subgraph_of_component) numbers.insert(number);
    // The second term counts parts that share a number: five parts with four different numbers add
    // one fault.
    Expect("subgraph IDs that differ from the connected parts",
           wrong_subgraphs + static_cast<int>(subgraph_of_component.size() - numbers.size()));
    Expect(fmt::format("beacon values off a reverse Dijkstra by more than 1 s, of {} beacons", expected.size()),
           wrong_beacons);
  }

  void Compare(const Matrix& exact, const Matrix& found) {
    int below = 0;
    int missed = 0;
    int reached = 0;
    double excess = 0;
    double largest = 0;
    for (size_t i = 0; i < exact.size(); ++i) {
      below += found[i] < exact[i] - kTolerance;
      // Pairs without an exact route, or with a cost of 0, say nothing about the excess and would
      // spoil the division.
      if (exact[i] == kNoCost || exact[i] == 0) continue;
      if (found[i] == kNoCost) {
        ++missed;
        continue;
      }
      ++reached;
      // The excess is a share of the exact cost: 33 minutes instead of 30 add 0.1. Missed routes
      // stay out of the mean and are faults of their own.
      excess += found[i] / exact[i] - 1;
      largest = std::max(largest, found[i] / exact[i] - 1);
    }
    Expect("generated hierarchy: routes below exact", below);
    Expect("generated hierarchy: routes not found", missed);
    Report(fmt::format("generated hierarchy: mean excess on {} pairs (the template's: 7.8)", reached),
           100 * excess / reached, "%", 10);
    Report("generated hierarchy: largest excess", 100 * largest, "%", 100);
  }

  TemporaryFolder logs_;
  const Ref<NetworkDataset> network_ =
      test::RealStreets::CreateNetwork(NewYorkCopy("hierarchy_generation"), NewYorkTemplate());
  int faults_ = 0;
};

}  // namespace
}  // namespace kovu::bench

int main() { return kovu::bench::HierarchyGenerationBench().Run() == 0 ? 0 : 1; }
