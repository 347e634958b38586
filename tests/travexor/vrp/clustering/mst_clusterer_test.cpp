/*
 * Runs the clusterer on small towns with one route and checks that the clusters keep that route's
 * limits on order count, load and total time. Tests change the town's route, settings or travel
 * times and then call `cluster`, which turns the clusterer's flat sequence into lists of order
 * IDs. The last test reads the graph files that a run writes at diagnostic level 4.
 */
#include "travexor/vrp/clustering/mst_clusterer.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/travexor/vrp/tsp/one_route.h"

namespace VRP::General {
namespace {

using Clusters = std::vector<std::vector<int32_t>>;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;
using testing::UnorderedElementsAre;

/// Order IDs.
Clusters cluster(const One_route& town, std::wstring* diagnostics = nullptr) {
  MST_clusterer clusterer(town.context(), false);
  Cluster_sequence sequence;
  EXPECT_EQ(clusterer.run(town.orders, sequence), Status::kOk);
  if (diagnostics) *diagnostics = clusterer.get_diagnostics();
  Clusters clusters(1);
  for (const Order* order : sequence) {
    if (order) {
      clusters.back().push_back(order->id);
    } else {
      // A null closes a cluster: 1, 2, null, 3, null becomes {1, 2}, {3}, {}.
      clusters.emplace_back();
    }
  }
  // The last cluster ends with a null too, so the list dropped here is empty. Orders after the
  // last null would be lost with it.
  clusters.pop_back();
  return clusters;
}

// Point 0 is the depot. Odd order IDs lie in the eastern village and even ones in the western.
const std::vector<Point> kTwoVillages{{0, 0}, {50, 0}, {-50, 0}, {51, 0}, {-51, 0}, {52, 1}, {-52, 1}};

TEST(MstClusterer, EveryOrderLandsInOneClusterThatFitsARoute) {
  std::mt19937 random(1);
  for (int round = 0; round < 12; ++round) {
    One_route town(random_points(random, 120));
    // Thirty orders on nodes 0 to 9 must share locations, and one on node 0 stands at the depot.
    for (int extra = 0; extra < 30; ++extra) town.add_order(random() % 10);
    for (const Order* order : town.orders) {
      town.order(order->id).dropoff[0] = 1 + random() % 5;
      town.order(order->id).service_time = random() % 10;
    }
    // The tight limit rotates: 9 orders, then a capacity of 30, then neither. In the third case
    // load cannot bind before the count, as 40 orders of at most 5 make 200. The period of 4 below
    // pairs each case with both values of the switch within 12 rounds.
    town.route.max_order_count = round % 3 == 0 ? 9 : 40;
    town.route.capacities[0] = round % 3 == 1 ? 30 : 200;
    town.route.workday.max_total_time = Duration{400};
    town.settings.nlist_min_count = 30;
    town.settings.local_radius = 2;
    town.settings.use_simple_tsp_in_insertion = round % 4 != 0;

    std::multiset<int32_t> seen;
    const Clusters clusters = cluster(town);
    for (const auto& ids : clusters) {
      double quantity = 0, time = 0;
      // The cluster's own sequence is driven as a route, from the depot at node 0 and back to it.
      int32_t node = 0;
      for (const int32_t id : ids) {
        const Order& order = town.order(id);
        seen.insert(id);
        quantity += order.dropoff[0];
        time += town.times[node][order.node] + order.service_time;
        node = order.node;
      }
      EXPECT_LE(std::ssize(ids), town.route.max_order_count);
      EXPECT_LE(quantity, town.route.capacities[0]);
      EXPECT_LE(time + town.times[node][0], 400 + 1e-9);
    }
    // A missing order makes the multiset too small; one listed twice makes it larger than the set.
    EXPECT_EQ(seen.size(), town.orders.size());
    EXPECT_EQ(std::set(seen.begin(), seen.end()).size(), town.orders.size());
    EXPECT_LT(clusters.size(), 30);
  }
}

TEST(MstClusterer, KeepsVillagesTogether) {
  One_route town(kTwoVillages);
  EXPECT_THAT(cluster(town), ElementsAre(SizeIs(6)));
  // In straight lines a round trip to one village is about 104 and to both about 208, so 150 lies
  // between.
  town.route.workday.max_total_time = Duration{150};
  std::wstring diagnostics;
  EXPECT_THAT(cluster(town, &diagnostics),
              UnorderedElementsAre(UnorderedElementsAre(1, 3, 5), UnorderedElementsAre(2, 4, 6)));
  EXPECT_THAT(diagnostics, HasSubstr(LR"({"Component": "MST_Clustering", "ConnectedComponentCount": 1, )"));
}

TEST(MstClusterer, FillsWholeRoutesFromOneBusyLocation) {
  One_route town({{0, 0}, {1, 0}});
  while (town.orders.size() < 25) town.add_order(1);
  town.route.max_order_count = 10;
  EXPECT_THAT(cluster(town), ElementsAre(SizeIs(10), SizeIs(10), ElementsAre(21, 22, 23, 24, 25)));
}

TEST(MstClusterer, LeavesOutAnIsolatedLocationUnlessAllAre) {
  One_route town({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  const auto separate = [&](int a, int b) { town.times[a][b] = town.times[b][a] = kInfinity; };
  separate(1, 3);
  separate(2, 3);
  // Order 3 can still be reached from the depot but from no other order, so it appears in no
  // cluster.
  EXPECT_THAT(cluster(town), ElementsAre(UnorderedElementsAre(1, 2)));
  separate(1, 2);
  // With no two orders connected, each gets its own cluster instead of all being left out.
  EXPECT_EQ(cluster(town), (Clusters{{1}, {2}, {3}}));
}

TEST(MstClusterer, DumpsItsGraphAtLevelFour) {
  const kovu::TemporaryFolder temporary;
  const auto folder = temporary.path() / "log";
  One_route town(kTwoVillages);
  town.settings.diagnostic_level = 4;
  town.settings.log_folder = kovu::PathText(folder);
  EXPECT_THAT(cluster(town), SizeIs(1));  // A missing folder does no harm.

  std::filesystem::create_directory(folder);
  cluster(town);
  const auto lines = [&](const char* name) {
    std::ifstream file(folder / name);
    std::vector<std::string> result;
    for (std::string line; std::getline(file, line);) result.push_back(line);
    return result;
  };
  // Six orders form 6 * 5 / 2 = 15 pairs, and a tree that spans them has 5 edges.
  EXPECT_THAT(lines("edges.txt"), SizeIs(15));
  EXPECT_THAT(lines("mst_edges.txt"), SizeIs(5));
  EXPECT_THAT(lines("rn_edges.txt"), SizeIs(5));
  EXPECT_THAT(lines("nodes.txt").at(0), testing::StartsWith("1 50.000000000000 0.000000000000 "));

  // A dump would take the place of the file that a link there leads to: a database's is left whole, without it.
  kovu::CreateWorkspace(kovu::PathText(folder / "shops.gpkg"));
  const std::string kept = kovu::ReadFile(folder / "shops.gpkg");
  // The earlier dump must go first, since a link cannot be created over an existing name.
  std::filesystem::remove(folder / "nodes.txt");
  std::filesystem::create_symlink("shops.gpkg", folder / "nodes.txt");
  cluster(town);
  EXPECT_TRUE(kovu::ReadFile(folder / "shops.gpkg") == kept);
  // Still 5 lines, not 10: a later dump does not append to an earlier one.
  EXPECT_THAT(lines("mst_edges.txt"), SizeIs(5));
}

}  // namespace
}  // namespace VRP::General
