/*
 * Checks the searches over a route index against a plain Dijkstra search on the same street map. A
 * test draws or lays out a map, builds an IndexedTown from it, makes a barrier table and a view
 * that joins index, table and network helper, and gives the view to a search. Barriers must be
 * added and the customizer run before the view is searched. PathCost prices returned paths edge by
 * edge, so a right cost with a wrong path is also caught. The frontier and the segment tree are
 * tested without a map, against simple models of themselves.
 */
#include "travexor/routeindex/closest_facility_search.h"
#include "travexor/routeindex/od_search.h"
#include "travexor/routeindex/point_to_point_search.h"
#include "travexor/routeindex/search_frontier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"
#include "platform/network/route_index/location.h"
#include "tests/support/route_index/indexed_town.h"
#include "tests/support/streets/plain_dijkstra.h"
#include "tests/support/streets/random_streets.h"

namespace kovu::RouteIndex {
namespace {

using test::IndexedTown;
using test::MapPlace;
using test::MapRules;

/// What a path of index edges costs when each of its steps is priced by the network, from the origin to the
/// destination.
double PathCost(const RouteIndexBarrierView& view, uint32_t weight, const IndexLocation& origin,
                const IndexLocation& destination, const std::vector<uint32_t>& path) {
  // Where on the edge the location lies, or nothing if the location does not touch that edge.
  // Nothing means that the path enters or leaves the edge at its end, through a junction.
  const auto fraction_on = [](const IndexLocation& location, uint32_t edge) -> std::optional<double> {
    for (const LocationPosition& position : location)
      if (position.kind == kEdge && position.element == edge) return position.fraction;
    return std::nullopt;
  };
  // A location without a junction position costs nothing here; of several junctions, the first one
  // counts.
  const auto junction_cost = [&](const IndexLocation& location) {
    for (const LocationPosition& position : location)
      if (position.kind == kJunction) return view.GetJunctionCost(position.element, 0);
    return 0.0;
  };
  // A path without edges stays at one junction, whose cost is then counted once, not once for the
  // origin and again for the destination.
  if (path.empty()) return junction_cost(origin);
  double cost = 0;
  const std::optional<double> start = fraction_on(origin, path.front());
  const std::optional<double> end = fraction_on(destination, path.back());
  // An end that lies on the path's own edge passes no junction there, so the junction is charged
  // only where no fraction was found.
  if (!start) cost += junction_cost(origin);
  if (!end) cost += junction_cost(destination);
  for (size_t i = 0; i < path.size(); ++i) {
    // Only the first and last edges can be partial. For a path of two edges from fraction 0.75 to
    // fraction 0.7, the first is priced from 0.75 to 1 and the second from 0 to 0.7; a path of one
    // edge takes both bounds.
    const double from = i == 0 && start ? *start : 0;
    const double to = i + 1 == path.size() && end ? *end : 1;
    cost += view.GetPartialEdgeCost(path[i], weight, from, to);
    // The turn belongs to the step between two edges, so a path of n edges has n - 1 turns and the
    // first edge has none.
    if (i > 0) cost += view.helper().GetTurnWeight(path[i - 1], path[i], 0);
  }
  return cost;
}

// Mostly used relative to the cost, as kTolerance * (1 + cost): a cost of 9 may differ by 0.01,
// while one near 0 still has 0.001 to spare.
constexpr double kTolerance = 1e-3;

/// What a frontier must do, kept the plain way: every identity's key, and the open ones by key.
struct FrontierModel {
  // Popped identities keep their keys here, so an identity that is in keys but not in open has
  // been settled.
  std::map<uint32_t, double> keys;
  // The key comes first in the pair, so the set's first element has the least key; the identity
  // keeps entries with equal keys apart.
  std::set<std::pair<double, uint32_t>> open;

  /// Whether a candidate takes the entry's place, as the frontier answers.
  bool Relax(uint32_t identity, double key, bool reuse) {
    const auto found = keys.find(identity);
    if (found == keys.end()) {
      keys[identity] = key;
      open.insert({key, identity});
      return true;
    }
    const bool is_open = open.contains({found->second, identity});
    // An open entry gives way only to a smaller key. A settled one does too when reuse is off, but
    // with reuse on it takes any key, even a greater one: popped at 5, it accepts 7 with reuse and
    // refuses 7 without.
    if (found->second <= key && (is_open || !reuse)) return false;
    // Without reuse, a settled entry that gets a smaller key is only rewritten and does not open
    // again: popped at 5 and offered 3, it holds 3 but will not be popped a second time. The old
    // pair must be erased before the key changes, as the set finds it by that key.
    if (is_open || reuse) {
      open.erase({found->second, identity});
      open.insert({key, identity});
    }
    found->second = key;
    return true;
  }
  double Least() const { return open.empty() ? kUnreached : open.begin()->first; }
  // The key stays in keys, from which later candidates for this identity are judged.
  void Pop(uint32_t identity) { open.erase({keys.at(identity), identity}); }
};

TEST(SearchFrontier, RelaxesPopsAndFindsAsThePlainModelDoesThroughGrowthAndResets) {
  for (const bool reuse : {false, true}) {
    // The seeds are fixed, so a failing step can be met again by running the test anew.
    std::mt19937 random(reuse ? 11 : 7);
    // Few edges with all four identities each crowd the slots where they start; many make the table grow.
    for (const uint32_t edges : {3u, 40u, 5000u}) {
      // One frontier serves all three searches, so the second and third run in a table that has
      // already grown and been reset. The model is new for each search, which makes anything left
      // over show up as a difference.
      SearchFrontier<SearchEntry<1>> frontier(reuse, 1);
      SearchEntry<1> reached_from;
      for (int search = 0; search < 3; ++search) {
        FrontierModel model;
        std::uniform_int_distribution<uint32_t> any_edge(0, edges - 1);
        std::uniform_real_distribution<double> any_key(0, 1000);
        for (int step = 0; step < 20000; ++step) {
          // Every third step pops unless nothing is open, so up to 6666 of the 20000 steps pop and
          // the rest offer candidates. Popping in between gives later candidates settled entries
          // to meet.
          if (step % 3 == 2 && !frontier.empty()) {
            // Exact equality holds because both sides store the very key that was drawn; nothing
            // is added or rounded.
            ASSERT_EQ(frontier.TopKey(), model.Least());
            const SearchEntry<1>* popped = frontier.PopMin();
            ASSERT_EQ(popped->key, model.Least());
            // A popped entry stays in the table and can still be found, at the same address, by
            // its identity.
            ASSERT_EQ(frontier.Find(popped->Identity()), popped);
            model.Pop(popped->Identity());
            continue;
          }
          SearchEntry<1> candidate;
          candidate.edge = any_edge(random);
          // Two labels, each with or without a predecessor, make the four identities of an edge: 3
          // edges give 12 and 5000 give 20000.
          candidate.label = static_cast<uint8_t>(random() % 2 == 0 ? 0 : 3);
          candidate.predecessor = random() % 2 == 0 ? nullptr : &reached_from;
          const double key = any_key(random);
          // The model judges first, but from its own state alone; the frontier must then reach the
          // same verdict, null standing for a refused candidate.
          const bool taken = model.Relax(candidate.Identity(), key, reuse);
          SearchEntry<1>* entry = frontier.Relax(candidate, key);
          ASSERT_EQ(entry != nullptr, taken) << "step " << step;
          if (entry) {
            ASSERT_EQ(entry->key, key);
            ASSERT_EQ(entry->Identity(), candidate.Identity());
          }
          // The size counts settled entries along with open ones, as the model's keys do.
          ASSERT_EQ(frontier.size(), model.keys.size());
        }
        for (const auto& [identity, key] : model.keys) {
          const SearchEntry<1>* found = frontier.Find(identity);
          ASSERT_NE(found, nullptr);
          EXPECT_EQ(found->key, key);
        }
        // Edges are drawn from 0 to edges - 1, so this one was never offered, and the lookup must
        // end with null even in a crowded table.
        EXPECT_EQ(frontier.Find(EntryIdentity(edges, 0, false)), nullptr);
        // After a reset, settled entries must be gone too, not only the open ones; otherwise the
        // next search would find keys of this one.
        frontier.Reset();
        EXPECT_TRUE(frontier.empty());
        EXPECT_EQ(frontier.size(), 0U);
        EXPECT_EQ(frontier.Find(EntryIdentity(0, 0, false)), nullptr);
      }
    }
  }
}

TEST(MaxSegmentTree, BuiltFromItsLeavesHoldsTheLargestAsUpdatesDo) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> any(0, 100);
  // Counts that are powers of two and counts that are not, since a tree over 5 or 13 leaves has
  // places that no leaf fills. A single leaf is its own maximum.
  for (const size_t leaves : {1, 2, 3, 5, 8, 13, 1000}) {
    std::vector<double> values(leaves);
    for (double& value : values) value = any(random);
    MaxSegmentTree built;
    built.Assign(values);
    MaxSegmentTree updated;
    updated.Init(leaves, 0.0);
    // Reaches by single updates the state that Assign builds in one go, so both trees must agree
    // from here on.
    for (size_t leaf = 0; leaf < leaves; ++leaf) updated.Update(leaf, values[leaf]);
    EXPECT_EQ(built.NodeCount(), updated.NodeCount());
    EXPECT_EQ(built.Max(), *std::ranges::max_element(values));
    // Lowering the largest leaf brings the next one up, as it would in the tree made by updates.
    const auto largest = static_cast<size_t>(std::ranges::max_element(values) - values.begin());
    // The drawn values are not below 0, so -1 takes the former largest out of the running in every
    // tree with more than one leaf.
    built.Update(largest, -1);
    updated.Update(largest, -1);
    values[largest] = -1;
    EXPECT_EQ(built.Max(), updated.Max()) << leaves << " leaves";
    EXPECT_EQ(built.Max(), *std::ranges::max_element(values)) << leaves << " leaves";
    // Below every other value, as a leaf past the last must not count.
    for (double& value : values) value = -50 - value;
    // The values now lie between -150 and -49: a former -1 became -49, the new largest. An unused
    // place still holding 0 would beat them all.
    for (size_t leaf = 0; leaf < leaves; ++leaf) updated.Update(leaf, values[leaf]);
    EXPECT_EQ(updated.Max(), *std::ranges::max_element(values)) << leaves << " leaves";
  }
}

TEST(SearchFrontier, HoldsNoEntryThatCostsTheImpassableOrMore) {
  // A damaged file's costs may read as infinities or NaNs; the heap's keys stay below the impassable cost, at which
  // the searches take an empty side to stand.
  SearchFrontier<SearchEntry<1>> frontier(false, 16);
  // 1e39 is an ordinary double but exceeds the largest single-precision number, about 3.4e38. NaN
  // compares false with everything, so a check has to be written in such a way that a failed
  // comparison refuses the entry.
  for (const double cost :
       {kImpassable, 1e39, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(RelaxEntry<1>(frontier, 7, nullptr, 0, {cost}), nullptr) << cost;
  }
  EXPECT_TRUE(frontier.empty());
  // The same edge is accepted at a plain cost, so the refusals above left nothing behind that
  // blocks it.
  EXPECT_NE(RelaxEntry<1>(frontier, 7, nullptr, 0, {3.0}), nullptr);
  EXPECT_EQ(frontier.TopKey(), 3.0);
}

TEST(RouteIndexSearchSpace, AgreesWithThePlainDijkstraOnRandomNetworks) {
  int reached = 0;
  int unreached = 0;
  // 43 and 369 go round streets that end where they start, with turn delays.
  for (const unsigned seed : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 43, 369}) {
    std::mt19937 random(seed);
    // The remainder takes the seeds through four U-turn policies; 43 gives 3 and 369 gives 1. Both
    // are odd as well, which turns the delays on below.
    const auto u_turns = static_cast<UTurnPolicy>(seed % 4);
    const IndexedTown town(test::RandomStreetMap(random, {.turn_delays = seed % 2 == 1, .most_turn_edges = 2}),
                           L"Driving Time", u_turns);
    const RouteIndexBarrierTable table({town.Weight()});
    const RouteIndexBarrierView view(town.index(), table, town.helper(), {}, {});
    // One search object answers all 60 rounds of a town, so state that leaks from one query into
    // the next would spoil later answers.
    RouteIndexSearchSpace search(view, town.index().id_map());
    MapRules rules;
    rules.u_turns = static_cast<int>(u_turns);
    for (int round = 0; round < 60; ++round) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round);
      const MapPlace origin = test::RandomPlace(random, town.network().map());
      MapPlace destination = test::RandomPlace(random, town.network().map());
      // Every eighth round puts both ends on one street, if the origin is on a street at all.
      // Random places would seldom meet there, and such a pair may need either a piece of one edge
      // or a way round.
      if (round % 8 == 0 && origin.street >= 0) destination.street = origin.street;
      const std::optional<test::MapAnswer> expected =
          test::PlainDijkstra(town.network().map(), rules, origin, destination);
      const IndexLocation from = town.Location(origin);
      const IndexLocation to = town.Location(destination);
      std::vector<uint32_t> path;
      const double cost = search.Query(from, to, town.Weight(), &path).value;
      // Whether the destination can be reached is settled before any costs are compared, since an
      // unreachable one has no expected cost to read.
      ASSERT_EQ(cost < kImpassable, expected.has_value()) << cost;
      if (!expected) {
        ++unreached;
        continue;
      }
      ASSERT_NEAR(cost, expected->cost, kTolerance * (1 + expected->cost));
      // Prices the path independently of the search: this fails if the edges returned do not add
      // up to the cost returned.
      EXPECT_NEAR(PathCost(view, town.Weight(), from, to, path), cost, kTolerance * (1 + cost));
      // The search keeps what it read of the index from one path to the next; a fresh one reads it all again.
      std::vector<uint32_t> fresh_path;
      RouteIndexSearchSpace(view, town.index().id_map()).Query(from, to, town.Weight(), &fresh_path);
      EXPECT_EQ(path, fresh_path);
      ++reached;
    }
  }
  // Of the 840 queries, enough must find a route and at least one must find none, or the
  // comparisons above would prove little.
  EXPECT_GT(reached, 500);
  EXPECT_GT(unreached, 0);
}

TEST(RouteIndexCustomizer, RestrictionBarriersOfEveryShapeGiveTheCostsOfTheChangedNetwork) {
  int reached = 0;
  int blocked = 0;
  uint64_t recomputed = 0;
  for (unsigned seed = 0; seed < 10; ++seed) {
    std::mt19937 random(200 + seed);
    const auto u_turns = static_cast<UTurnPolicy>(seed % 4);
    const IndexedTown town(test::RandomStreetMap(random, {.most_turn_edges = 2}), L"Driving Time", u_turns);
    const test::StreetMap& map = town.network().map();
    for (int set = 0; set < 4; ++set) {
      MapRules rules;
      rules.u_turns = static_cast<int>(u_turns);
      rules.barriers = test::RandomBarriers(random, map, 12);
      // Only barriers that block are kept, so a set may hold fewer than the 12 asked for. The
      // plain search reads the same filtered list that the index is given.
      std::erase_if(rules.barriers, [](const test::MapBarrier& b) { return b.kind != test::MapBarrier::Kind::kBlock; });
      RouteIndexBarrierTable table({town.Weight(0), town.Weight(1)});
      RouteIndexCustomizer customizer(town.index(), town.index().id_map(), town.helper());
      // Adding the barriers hands them to both the table and the customizer; Run then brings the
      // costs in the table up to date for all its weights. A query made before Run would not have
      // the costs of the changed network.
      town.AddBlockingBarriers(rules.barriers, table, customizer);
      customizer.Run(table.weightIds(), table);
      // Summed over all sets and checked at the end, to be sure that the barriers really made the
      // customizer work.
      recomputed += customizer.RecomputedCount();
      for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", set " << set << ", round " << round);
        const MapPlace origin = test::RandomPlace(random, map);
        const MapPlace destination = test::RandomPlace(random, map);
        const std::optional<test::MapAnswer> expected = test::PlainDijkstra(map, rules, origin, destination);
        const std::vector<IndexLocation> from{town.Location(origin)};
        const std::vector<IndexLocation> to{town.Location(destination)};
        // Made for each pair, because this view is given the origin and the destination
        // themselves; the table with its barriers is shared by all rounds of the set.
        const RouteIndexBarrierView view(town.index(), table, town.helper(), from, to);
        RouteIndexSearchSpace search(view, town.index().id_map());
        std::vector<uint32_t> path;
        const double cost = search.Query(from[0], to[0], town.Weight(), &path).value;
        ASSERT_EQ(cost < kImpassable, expected.has_value()) << cost;
        if (!expected) {
          ++blocked;
          continue;
        }
        ASSERT_NEAR(cost, expected->cost, kTolerance * (1 + expected->cost));
        EXPECT_NEAR(PathCost(view, town.Weight(), from[0], to[0], path), cost, kTolerance * (1 + cost));

        // A matrix of one origin and one destination must give the cost of the path search, so
        // both searches are seen to heed the barriers alike.
        RouteIndexODSearch matrix(view, town.index().id_map());
        const std::vector<ODSearchLocation> origins{{.targetCount = 1, .positions = from[0]}};
        const std::vector<ODSearchLocation> destinations{{.positions = to[0]}};
        CostMatrixSet costs(1, CostMatrix(1, 1));
        matrix.Run(origins, destinations, std::vector<uint32_t>{town.Weight()}, costs, ImpedanceUnits{});
        EXPECT_NEAR(costs[0].At(0, 0), cost, kTolerance * (1 + cost));
        ++reached;
      }
    }
  }
  // There are 1000 queries in all; these bounds make sure that both the open and the blocked
  // outcome were met often.
  EXPECT_GT(reached, 300);
  EXPECT_GT(blocked, 20);
  EXPECT_GT(recomputed, 100U);
}

/// Random origins and destinations of one random network, each with its least costs to all destinations by the plain
/// search.
struct RandomMatrix {
  std::vector<MapPlace> origins;
  std::vector<MapPlace> destinations;
  // Indexed by origin, then by destination; an empty answer means that there is no route.
  std::vector<std::vector<std::optional<test::MapAnswer>>> expected;

  RandomMatrix(std::mt19937& random, const test::StreetMap& map, const MapRules& rules, int origin_count,
               int destination_count) {
    for (int i = 0; i < origin_count; ++i) origins.push_back(test::RandomPlace(random, map));
    for (int i = 0; i < destination_count; ++i) destinations.push_back(test::RandomPlace(random, map));
    // Some on the same street, so that origins meet destinations on their own edges.
    if (origins.front().street >= 0 && destinations.back().street >= 0) {
      // Moves only the last destination to the first origin's street and leaves its other values
      // as drawn. This has to come before the expected answers are computed, which would otherwise
      // belong to the old place.
      destinations.back().street = origins.front().street;
    }
    for (const MapPlace& origin : origins) {
      expected.emplace_back();
      for (const MapPlace& destination : destinations)
        expected.back().push_back(test::PlainDijkstra(map, rules, origin, destination));
    }
  }
};

TEST(RouteIndexODSearch, AgreesWithThePlainDijkstraForOneToThreeAttributesCutoffsAndNearest) {
  int reached = 0;
  int limited = 0;
  for (unsigned seed = 0; seed < 8; ++seed) {
    std::mt19937 random(100 + seed);
    const auto u_turns = static_cast<UTurnPolicy>(seed % 4);
    const IndexedTown town(test::RandomStreetMap(random, {.most_turn_edges = 2}), L"Driving Time", u_turns);
    const RouteIndexBarrierTable table({town.Weight(0), town.Weight(1)});
    MapRules rules;
    rules.u_turns = static_cast<int>(u_turns);
    const RandomMatrix matrix(random, town.network().map(), rules, 7, 9);
    // Seeds 0 to 7 give one, two, three, one, two, three, one and two attributes. The first weight
    // is the one that the search minimizes; the others are accumulated along the route it finds.
    const size_t attributes = 1 + seed % 3;
    // Three attributes accumulate the impedance once more.
    std::vector<uint32_t> weights = {town.Weight(0), town.Weight(1), town.Weight(0)};
    weights.resize(attributes);

    std::vector<ODSearchLocation> destinations;
    for (const MapPlace& place : matrix.destinations) destinations.push_back({.positions = town.Location(place)});
    // Where every origin keeps every destination, the destinations' searches are settled whole before the origins'.
    for (const bool keep_all : {false, true}) {
      std::vector<ODSearchLocation> origins;
      for (size_t o = 0; o < matrix.origins.size(); ++o) {
        ODSearchLocation origin{.targetCount = static_cast<uint32_t>(destinations.size()),
                                .positions = town.Location(matrix.origins[o])};
        // Without keep_all the seven origins differ: 1 and 4 want two and one destinations, 2 and
        // 5 have cutoffs of 16 and 25, and 0, 3 and 6 want all nine.
        if (!keep_all && o % 3 == 1) origin.targetCount = 1 + o % 4;
        if (!keep_all && o % 3 == 2) origin.cutoff = ImpedanceUnits{10.0 + 3 * o};
        origins.push_back(origin);
      }
      const RouteIndexBarrierView view(town.index(), table, town.helper(), {}, {});
      RouteIndexODSearch search(view, town.index().id_map());
      CostMatrixSet costs(attributes, CostMatrix(origins.size(), destinations.size()));
      // The last argument is 0 for even seeds and 20 for odd ones. The checks below make no
      // difference between the two, so it must not change any cost or any choice of destinations.
      search.Run(origins, destinations, weights, costs, ImpedanceUnits{seed % 2 == 0 ? 0.0 : 20.0});

      for (size_t o = 0; o < origins.size(); ++o) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", keeping all " << keep_all << ", origin " << o);
        std::vector<double> best;
        for (const auto& answer : matrix.expected[o]) {
          // A cost equal to the cutoff still counts, and an unreachable destination does not take
          // up a place among the nearest.
          if (answer && answer->cost <= origins[o].cutoff.value) best.push_back(answer->cost);
        }
        std::ranges::sort(best);
        // What the row should hold: the cutoff is applied first, and then the count limits what is
        // left.
        const size_t kept = std::min<size_t>(best.size(), origins[o].targetCount);
        size_t found = 0;
        for (size_t d = 0; d < destinations.size(); ++d) {
          const std::optional<test::MapAnswer>& answer = matrix.expected[o][d];
          const double cost = costs[0].At(o, d);
          if (cost >= kImpassable) continue;
          ++found;
          ASSERT_TRUE(answer.has_value()) << d;
          EXPECT_NEAR(cost, answer->cost, kTolerance * (1 + cost)) << d;
          // Compares with the cost of the last place kept instead of naming the destinations,
          // since among equal costs either may be chosen.
          EXPECT_LE(cost, best[kept - 1] + kTolerance) << d;
          if (attributes >= 2) {
            EXPECT_NEAR(costs[1].At(o, d), answer->meters, 1e-2 * (1 + answer->meters)) << d;
          }
          if (attributes == 3) {
            EXPECT_NEAR(costs[2].At(o, d), cost, kTolerance * (1 + cost)) << d;
          }
          ++reached;
        }
        EXPECT_EQ(found, kept);
        // Counts the rows in which the count, the cutoff or a missing route left some destination
        // out, so that the test cannot pass on full rows alone.
        if (kept < best.size() || best.size() < matrix.expected[o].size()) ++limited;
      }
    }
  }
  EXPECT_GT(reached, 400);
  EXPECT_GT(limited, 5);
}

TEST(RouteIndexODSearch, KeepsACostEqualToTheCutoffTheNearestOfEqualOnesOnceAndNoRowForATargetOfNone) {
  // A street of four blocks of a minute each, which single precision holds exactly.
  test::StreetMap map;
  for (int node = 0; node < 5; ++node) map.nodes.push_back({.x = 100.0 * node, .y = 0});
  for (int street = 0; street < 4; ++street) {
    map.streets.push_back({.oid = street + 1, .nodes = {street, street + 1}, .name = L"Main", .minutes = {1, 1}});
  }
  const IndexedTown town(map, L"Driving Time");
  const RouteIndexBarrierTable table({town.Weight()});
  const RouteIndexBarrierView view(town.index(), table, town.helper(), {}, {});
  // Columns 0 to 3 of the matrix are nodes 1 to 4, and column 4 is the middle of the first block,
  // half a minute from node 0.
  std::vector<ODSearchLocation> destinations;
  for (int node = 1; node < 5; ++node) destinations.push_back({.positions = town.Location({.node = node})});
  destinations.push_back({.positions = town.Location({.street = 0, .position = 0.5})});
  const auto all = static_cast<uint32_t>(destinations.size());
  // Four limits in turn: a cutoff that hits a cost exactly, the two nearest from one end, the two
  // nearest where there is a tie, and a count of zero.
  const std::vector<ODSearchLocation> origins = {
      {.cutoff = ImpedanceUnits{2}, .targetCount = all, .positions = town.Location({.node = 0})},
      {.targetCount = 2, .positions = town.Location({.node = 0})},
      {.targetCount = 2, .positions = town.Location({.node = 2})},
      {.targetCount = 0, .positions = town.Location({.street = 0, .position = 0.25})},
  };
  CostMatrixSet costs(1, CostMatrix(origins.size(), destinations.size()));
  RouteIndexODSearch(view, town.index().id_map())
      .Run(origins, destinations, std::vector<uint32_t>{town.Weight()}, costs, ImpedanceUnits{});
  // The cells lie origin by origin, so with five destinations row 2 takes the cells from 10 up to,
  // but not including, 15.
  const auto row = [&](size_t origin) {
    return std::vector<double>(costs[0].cells.begin() + static_cast<std::ptrdiff_t>(origin * all),
                               costs[0].cells.begin() + static_cast<std::ptrdiff_t>((origin + 1) * all));
  };
  constexpr double kNo = kUnreached;
  // From node 0 the costs are 1, 2, 3, 4 and 0.5. The cutoff of 2 keeps node 2, which costs
  // exactly that much, and drops nodes 3 and 4. A dropped cell holds kUnreached.
  EXPECT_EQ(row(0), (std::vector<double>{1, 2, kNo, kNo, 0.5}));
  // The same costs without a cutoff: the two least are 0.5 and 1, so even node 2 is left out.
  EXPECT_EQ(row(1), (std::vector<double>{1, kNo, kNo, kNo, 0.5}));
  // Node 2 itself, and one of nodes 1 and 3, which lie a minute from it.
  const std::vector<double> nearest = row(2);
  // From node 2 the costs are 1, 0, 1, 2 and 1.5. The two nodes at 1 compete for the second place,
  // and the test accepts either, but not both.
  EXPECT_EQ(nearest[1], 0);
  EXPECT_EQ(std::ranges::count(nearest, 1.0), 1) << testing::PrintToString(nearest);
  EXPECT_EQ(std::ranges::count(nearest, kNo), 3);
  // Not even the destination a quarter of a block ahead on its own edge.
  EXPECT_EQ(row(3), std::vector<double>(all, kNo));
}

TEST(RouteIndexClosestFacilitySearch, KeepsTheNearestFacilitiesOfThePlainDijkstraInBothDirectionsOfTravel) {
  int reached = 0;
  int limited = 0;
  for (unsigned seed = 0; seed < 8; ++seed) {
    std::mt19937 random(200 + seed);
    const auto u_turns = static_cast<UTurnPolicy>(seed % 4);
    const IndexedTown town(test::RandomStreetMap(random, {.most_turn_edges = 2}), L"Driving Time", u_turns);
    const RouteIndexBarrierTable table({town.Weight()});
    MapRules rules;
    rules.u_turns = static_cast<int>(u_turns);
    // Travel runs from the origins of the matrix to its destinations.
    const RandomMatrix matrix(random, town.network().map(), rules, 6, 7);
    // Even seeds travel from incident to facility and odd seeds from facility to incident. The
    // matrix always runs in the direction of travel, so for odd seeds the two lists swap roles and
    // the lookup swaps its indices.
    const bool along = seed % 2 == 0;
    const std::vector<MapPlace>& incident_places = along ? matrix.origins : matrix.destinations;
    const std::vector<MapPlace>& facility_places = along ? matrix.destinations : matrix.origins;
    const auto expected = [&](size_t incident, size_t facility) {
      return along ? matrix.expected[incident][facility] : matrix.expected[facility][incident];
    };
    std::vector<FacilitySearchLocation> incidents;
    for (size_t i = 0; i < incident_places.size(); ++i) {
      // The incidents ask for 0, 1, 2, 3, 0 and so on facilities, so some must get an empty list.
      // Incident 1 also starts with a cost of 0.5.
      incidents.push_back({.offset = ImpedanceUnits{i == 1 ? 0.5 : 0.0},
                           .targetCount = static_cast<uint32_t>(i % 4),
                           .positions = town.Location(incident_places[i])});
      if (i == 2) incidents.back().cutoff = ImpedanceUnits{15};
    }
    std::vector<FacilitySearchLocation> facilities;
    for (size_t f = 0; f < facility_places.size(); ++f) {
      // Offsets rise by 0.3 from one facility to the next, which can put a facility behind another
      // that is farther away.
      facilities.push_back(
          {.offset = ImpedanceUnits{0.3 * static_cast<double>(f)}, .positions = town.Location(facility_places[f])});
      if (f == 3) facilities.back().cutoff = ImpedanceUnits{12};
    }
    std::vector<IndexLocation> starts;
    std::vector<IndexLocation> ends;
    // The view takes the places where travel starts and ends, not incidents and facilities, so the
    // direction decides which list is which.
    for (const auto& location : along ? incidents : facilities) starts.push_back(location.positions);
    for (const auto& location : along ? facilities : incidents) ends.push_back(location.positions);
    const RouteIndexBarrierView view(town.index(), table, town.helper(), starts, ends);
    RouteIndexClosestFacilitySearch search(view, town.index().id_map());
    std::vector<std::vector<FoundFacility>> found;
    search.Run(incidents, facilities, along, town.Weight(), found);
    ASSERT_EQ(found.size(), incidents.size());

    for (size_t i = 0; i < incidents.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", incident " << i);
      std::vector<std::pair<double, size_t>> best;
      for (size_t f = 0; f < facilities.size(); ++f) {
        const std::optional<test::MapAnswer> answer = expected(i, f);
        if (!answer) continue;
        const double total = answer->cost + incidents[i].offset.value + facilities[f].offset.value;
        // Both cutoffs apply to the total with both offsets. Incident 2 and facility 3 add 0.9 and
        // the smaller cutoff is 12, so travel between them may cost at most 11.1.
        if (total <= incidents[i].cutoff.value && total <= facilities[f].cutoff.value) best.emplace_back(total, f);
      }
      std::ranges::sort(best);
      if (best.size() > incidents[i].targetCount) ++limited;
      best.resize(std::min<size_t>(best.size(), incidents[i].targetCount));
      ASSERT_EQ(found[i].size(), best.size());
      for (size_t k = 0; k < best.size(); ++k) {
        // Results are compared rank by rank, nearest first. The facility itself is not compared,
        // since two with nearly equal totals could change places; its path is priced below
        // instead.
        EXPECT_NEAR(found[i][k].cost.value, best[k].first, kTolerance * (1 + best[k].first)) << k;
        const size_t f = found[i][k].facility;
        const IndexLocation& from = along ? incidents[i].positions : facilities[f].positions;
        const IndexLocation& to = along ? facilities[f].positions : incidents[i].positions;
        // Offsets are part of the cost found but not of the edges, so they are added to the path's
        // price before the two are compared.
        const double offsets = (incidents[i].offset + facilities[f].offset).value;
        EXPECT_NEAR(PathCost(view, town.Weight(), from, to, found[i][k].edges) + offsets, found[i][k].cost.value,
                    kTolerance * (1 + found[i][k].cost.value))
            << k;
        ++reached;
      }
    }
  }
  EXPECT_GT(reached, 40);
  EXPECT_GT(limited, 5);
}

/// A street that ends where it starts, with a junction that costs and turns that cost: a destination behind the origin
/// on it is reached round the loop, which passes the junction and turns from the street onto itself. The route holds
/// the loop twice, however else the search reaches it.
TEST(RouteIndexSearches, GoRoundALoopThroughItsJunctionAndTurn) {
  test::StreetMap map;
  // The loop starts and ends at node 0, which costs half a minute to pass, and the stub joins the
  // loop there.
  map.nodes = {{.x = 0, .y = 0, .has_feature = true, .minutes = 0.5},
               {.x = 100, .y = 0},
               {.x = 100, .y = 100},
               {.x = -100, .y = 0}};
  map.streets = {{.oid = 1, .nodes = {0, 1, 2, 0}, .name = L"Loop", .minutes = {4, 4}},
                 {.oid = 2, .nodes = {3, 0}, .name = L"Stub", .minutes = {0.1, 0.1}}};
  map.turn_delays = test::MapTurnDelays{.straight = 6, .right = 12, .reverse = 30, .left = 24};
  const IndexedTown town(map, L"Driving Time");
  // The destination lies just behind the origin, and both allow travel along the street only. The
  // way round is 0.25 of the loop's 4 minutes, then 0.7 of them, plus the junction: 1 + 2.8 + 0.5
  // = 4.3, before any turn.
  const MapPlace origin{.street = 0, .position = 0.75, .along = true, .against = false};
  const MapPlace destination{.street = 0, .position = 0.7, .along = true, .against = false};
  const std::optional<test::MapAnswer> expected = test::PlainDijkstra(map, MapRules{}, origin, destination);
  ASSERT_TRUE(expected.has_value());
  // A quarter of the loop and more, the junction, and the turn. Down the stub and back enters the loop sooner.
  ASSERT_GT(expected->cost, 4.3);

  const std::vector<IndexLocation> from{town.Location(origin)};
  const std::vector<IndexLocation> to{town.Location(destination)};
  const RouteIndexBarrierTable table({town.Weight()});
  const RouteIndexBarrierView view(town.index(), table, town.helper(), from, to);
  std::vector<uint32_t> path;
  const double cost =
      RouteIndexSearchSpace(view, town.index().id_map()).Query(from[0], to[0], town.Weight(), &path).value;
  EXPECT_NEAR(cost, expected->cost, kTolerance);
  // The loop's edge has to appear twice: once from 0.75 to its end and once from its start to 0.7.
  // Listed once, it would stand for travel backwards from 0.75 to 0.7.
  ASSERT_EQ(path.size(), 2U);
  EXPECT_EQ(path[0], path[1]);
  EXPECT_NEAR(PathCost(view, town.Weight(), from[0], to[0], path), cost, kTolerance);

  CostMatrixSet matrix(1, CostMatrix(1, 1));
  const std::vector<ODSearchLocation> origins{{.targetCount = 1, .positions = from[0]}};
  const std::vector<ODSearchLocation> destinations{{.positions = to[0]}};
  RouteIndexODSearch(view, town.index().id_map())
      .Run(origins, destinations, std::vector<uint32_t>{town.Weight()}, matrix, ImpedanceUnits{});
  EXPECT_NEAR(matrix[0].At(0, 0), expected->cost, kTolerance);

  // The trip is the same in both rounds; only the role of its ends changes. The origin is the
  // incident in the first round and the facility in the second, so the cost must not differ.
  for (const bool along : {true, false}) {
    SCOPED_TRACE(along ? "to the facility" : "from the facility");
    const std::vector<FacilitySearchLocation> incidents{{.targetCount = 1, .positions = along ? from[0] : to[0]}};
    const std::vector<FacilitySearchLocation> facilities{{.positions = along ? to[0] : from[0]}};
    std::vector<std::vector<FoundFacility>> found;
    RouteIndexClosestFacilitySearch(view, town.index().id_map())
        .Run(incidents, facilities, along, town.Weight(), found);
    ASSERT_EQ(found.size(), 1U);
    ASSERT_EQ(found[0].size(), 1U);
    EXPECT_NEAR(found[0][0].cost.value, expected->cost, kTolerance);
  }
}

/// A closed junction where a street ends where it starts shuts every way through it, the turns from the street back
/// onto it included, whether other streets meet there or it is the junction's only street.
TEST(RouteIndexCustomizer, ClosesEveryWayThroughABlockedJunctionWhereAStreetEndsWhereItStarts) {
  // With the loop alone, the junction joins only the two ends of one street; the other round adds
  // two streets that meet it there.
  for (const bool alone : {false, true}) {
    SCOPED_TRACE(alone ? "the loop alone" : "the loop with two streets");
    test::StreetMap map;
    map.nodes = {{.x = 0, .y = 0}, {.x = 100, .y = 0}, {.x = 100, .y = 100}, {.x = -100, .y = 0}, {.x = 0, .y = -100}};
    map.streets = {{.oid = 1, .nodes = {0, 1, 2, 0}, .name = L"Loop", .minutes = {4, 4}}};
    if (!alone) {
      map.streets.push_back({.oid = 2, .nodes = {3, 0}, .name = L"West", .minutes = {1, 1}});
      map.streets.push_back({.oid = 3, .nodes = {4, 0}, .name = L"South", .minutes = {1, 1}});
    }
    map.turn_delays = test::MapTurnDelays{.straight = 6, .right = 12, .reverse = 30, .left = 24};
    const IndexedTown town(map, L"Driving Time");
    MapRules rules;
    // The same rule serves the plain search and the index, so the two cannot be given different
    // barriers.
    rules.barriers = {{.node = 0}};
    RouteIndexBarrierTable table({town.Weight()});
    RouteIndexCustomizer customizer(town.index(), town.index().id_map(), town.helper());
    town.AddBlockingBarriers(rules.barriers, table, customizer);
    customizer.Run(table.weightIds(), table);
    std::vector<MapPlace> places;
    // Two positions in each direction of travel cover both trips that stay ahead on the loop, such
    // as from 0.1 to 0.7 along it, and trips that would need the closed junction, such as from 0.7
    // to 0.1.
    for (const double position : {0.1, 0.7}) {
      for (const auto& [along, against] : {std::pair{true, false}, std::pair{false, true}}) {
        places.push_back({.street = 0, .position = position, .along = along, .against = against});
      }
    }
    if (!alone) {
      places.push_back({.street = 1, .position = 0.5});
      places.push_back({.street = 2, .position = 0.5});
    }
    int blocked = 0;
    for (const MapPlace& origin : places) {
      // All ordered pairs are tried, a place with itself included: 16 with the loop alone and 36
      // with the other streets.
      for (const MapPlace& destination : places) {
        SCOPED_TRACE(testing::Message() << "from street " << origin.street << " at " << origin.position
                                        << (origin.along ? " along" : " against") << " to street " << destination.street
                                        << " at " << destination.position
                                        << (destination.along ? " along" : " against"));
        const std::optional<test::MapAnswer> expected = test::PlainDijkstra(map, rules, origin, destination);
        const std::vector<IndexLocation> from{town.Location(origin)};
        const std::vector<IndexLocation> to{town.Location(destination)};
        const RouteIndexBarrierView view(town.index(), table, town.helper(), from, to);
        const double cost =
            RouteIndexSearchSpace(view, town.index().id_map()).Query(from[0], to[0], town.Weight()).value;
        ASSERT_EQ(cost < kImpassable, expected.has_value()) << cost;
        if (expected) {
          EXPECT_NEAR(cost, expected->cost, kTolerance);
        } else {
          ++blocked;
        }
      }
    }
    // A junction that was not closed could fail the comparison above, but only pairs that are
    // really cut off test it, so several are required in each round.
    EXPECT_GT(blocked, 4);
  }
}

TEST(RouteIndexSearches, TwoThreadsSearchOneIndexAtOnce) {
  std::mt19937 random(31);
  const IndexedTown town(test::RandomStreetMap(random, {.most_turn_edges = 2}), L"Driving Time");
  const RouteIndexBarrierTable table({town.Weight()});
  std::vector<IndexLocation> places;
  for (int i = 0; i < 12; ++i) places.push_back(town.Location(test::RandomPlace(random, town.network().map())));
  // The index, the table and this view are shared by both threads, while the lambda below makes
  // its own search objects, which hold the state that changes.
  const RouteIndexBarrierView view(town.index(), table, town.helper(), places, places);
  const auto search = [&] {
    std::vector<double> costs;
    RouteIndexSearchSpace one_to_one(view, town.index().id_map());
    // Pairs of neighbouring places give 11 costs. The matrix adds 144 and the facility search up
    // to 24, always in this order, so the lists of two runs can be compared element by element.
    for (size_t i = 0; i + 1 < places.size(); ++i) costs.push_back(one_to_one.Query(places[i], places[i + 1], 0).value);
    std::vector<ODSearchLocation> locations;
    for (const IndexLocation& place : places)
      locations.push_back({.targetCount = static_cast<uint32_t>(places.size()), .positions = place});
    CostMatrixSet matrix(1, CostMatrix(places.size(), places.size()));
    const uint32_t weights[] = {town.Weight()};
    RouteIndexODSearch(view, town.index().id_map()).Run(locations, locations, weights, matrix, ImpedanceUnits{});
    costs.insert(costs.end(), matrix[0].cells.begin(), matrix[0].cells.end());
    std::vector<FacilitySearchLocation> nearest;
    for (const IndexLocation& place : places) nearest.push_back({.targetCount = 2, .positions = place});
    std::vector<std::vector<FoundFacility>> found;
    RouteIndexClosestFacilitySearch(view, town.index().id_map()).Run(nearest, nearest, true, town.Weight(), found);
    for (const auto& facilities : found)
      for (const FoundFacility& facility : facilities) costs.push_back(facility.cost.value);
    return costs;
  };
  // Runs once without other threads as the measure for both. The comparison is exact, since the
  // same steps on the same data must give the same bits.
  const std::vector<double> alone = search();
  std::vector<double> first;
  std::vector<double> second;
  std::thread one([&] { first = search(); });
  std::thread two([&] { second = search(); });
  // Each thread writes to a vector of its own, and both are joined before either is read.
  one.join();
  two.join();
  EXPECT_EQ(first, alone);
  EXPECT_EQ(second, alone);
}

TEST(RouteIndexSearchSpace, RefusesARouteOverAnEdgeThatTheIdMapTakesOutOfTheNetwork) {
  std::mt19937 random(3);
  const IndexedTown town(test::RandomStreetMap(random, {.columns = 3, .rows = 3, .most_turn_edges = 2}));
  const RouteIndexBarrierTable table({town.Weight()});
  const RouteIndexBarrierView intact(town.index(), table, town.helper(), {}, {});
  // Takes the first edge that can be travelled at all, since the test needs a route over it.
  uint32_t edge = 0;
  while (intact.GetEdgeCost(edge, town.Weight()) >= kImpassable) ++edge;
  // Both ends lie on the one edge, 0.2 before 0.8, so the route is that edge alone, as the
  // assertion below makes sure on the intact index.
  const IndexLocation from{{edge, kEdge, 0.2}};
  const IndexLocation to{{edge, kEdge, 0.8}};
  std::vector<uint32_t> path;
  RouteIndexSearchSpace(intact, town.index().id_map()).Query(from, to, town.Weight(), &path);
  ASSERT_EQ(path, std::vector<uint32_t>{edge});

  // A copy whose id map gives the edge the key 0, of no network edge: the route must not reach the network with it.
  const TemporaryFolder folder;
  town.CopyWithEdgeKey(edge, 0, folder.path() / "N");
  RouteIndexFiles damaged;
  std::vector<std::wstring> messages;
  ASSERT_TRUE(OpenRouteIndexFiles(damaged, folder.path() / "N", messages));
  // The helper and the view are made anew over the copy, while the barrier table and the network's
  // costs are those of the town, so only the edge's key differs.
  const RouteIndexNetworkHelper helper(damaged.id_map(), town.costs(), {town.Weight(0), town.Weight(1)}, nullptr);
  const RouteIndexBarrierView view(damaged, table, helper, {}, {});
  RouteIndexSearchSpace search(view, damaged.id_map());
  // The cost comes from the index and needs no network edge, so a query without a path still
  // succeeds; the error arises only when the path is asked for.
  EXPECT_LT(search.Query(from, to, town.Weight()).value, kImpassable);
  EXPECT_THROW(search.Query(from, to, town.Weight(), &path), IndexError);
}

}  // namespace
}  // namespace kovu::RouteIndex
