// The hierarchy's searches against the plain searches and the plain Dijkstra.

#include <algorithm>
#include <atomic>
#include <iomanip>
#include <latch>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engines/search/cf_search.h"
#include "engines/search/customization_schedule.h"
#include "engines/search/hierarchy_query.h"
#include "engines/search/hierarchy_use.h"
#include "engines/search/leg_search.h"
#include "engines/search/od_search.h"
#include "engines/search/rt_search.h"
#include "engines/search/search_space.h"
#include "engines/search/work_team.h"
#include "tests/engines/search/random_trial.h"
#include "tests/engines/search/travel_mode_view.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/basics/test_data.h"

namespace kovu::rz {
namespace {

using namespace test;

// Random rules without a time, and places, in the terms of both searches.
class Trial {
 public:
  /// With the given barriers in place of random ones, if any are given.
  Trial(std::mt19937& random, const TestNetwork& town, std::vector<MapBarrier> barriers = {})
      : town_(town), rules_(RandomRules(random, town.map())) {
    if (!barriers.empty()) rules_.barriers = std::move(barriers);
    if (rules_.u_turns == 3) rules_.u_turns = 0;
    rules_.time.reset();
    rules_.backward = false;
    places_ = RandomPlacesOnStreets(random, town.map(), 6);
    for (const MapPlace& place : places_) locations.push_back(SearchLocationOf(town, place));
    locations.emplace_back();
  }

  tn::View View(bool with_barriers = true) const { return ViewOfRules(town_, rules_, with_barriers); }
  int32_t Impedance() const { return town_.AttributeId(ImpedanceName(rules_)); }

  std::optional<double> Expected(size_t origin, size_t destination) const {
    if (origin == places_.size() || destination == places_.size()) return std::nullopt;
    return PlainCost(town_, rules_, places_[origin], places_[destination]);
  }

  // What the path costs on the platform's own terms, once it is seen to be connected.
  double Replay(const tn::View& view, const Traversal_result& path) const {
    const tn::Network_position& start = locations[path.origin].position;
    const tn::Network_position& end = locations[path.destination].position;
    const auto junction = [&](JunctionIndex index) {
      return index == kNoIndex ? 0 : view.barriers().JunctionValue(view.values(), Impedance(), index);
    };
    double cost = junction(start.junction);
    const Traversal_result::Element* before = nullptr;
    for (const Traversal_result::Element& on : path.elements) {
      if (before) {
        EXPECT_TRUE(before->edge.ToJunction() == on.edge.FromJunction() && before->to == 1 && on.from == 0);
        cost += junction(on.edge.FromJunction().index());
      }
      if (on.turn) cost += view.values().Value(on.turn, Impedance());
      cost += view.barriers().ArcValue(view.values(), Impedance(), on.edge.arc(), {on.from, on.to});
      before = &on;
    }
    if (before) cost += junction(end.junction);
    EXPECT_TRUE(before || start.junction == end.junction);
    return cost;
  }

  std::vector<Search_location> locations;

 private:
  const TestNetwork& town_;
  MapRules rules_;
  std::vector<MapPlace> places_;
};

/// A town of 24 x 24 streets with turn delays: enough vertices for the metric's chunks and its threads' tasks.
TestNetwork TurningTown(std::mt19937& random) {
  return TestNetwork(RandomStreetMap(random, {.columns = 24, .rows = 24, .turn_delays = true}));
}

/// The town's hierarchy, which every test network builds.
std::shared_ptr<const Hierarchy> HierarchyOf(const TestNetwork& town) {
  std::shared_ptr<const Hierarchy> hierarchy = town->SharedHierarchy();
  if (!hierarchy) throw std::logic_error("The test network has no hierarchy.");
  return hierarchy;
}

std::vector<Search_location> RandomLocationsOnStreets(std::mt19937& random, const TestNetwork& town, int count) {
  std::vector<Search_location> locations;
  for (const MapPlace& place : RandomPlacesOnStreets(random, town.map(), count)) {
    locations.push_back(SearchLocationOf(town, place));
  }
  return locations;
}

/// A turning town with its hierarchy, the rules of a trial and places on its streets, for the tests of jobs on threads.
struct TownWithPlaces {
  TownWithPlaces(unsigned seed, int count)
      : random(seed),
        town(TurningTown(random)),
        hierarchy(HierarchyOf(town)),
        trial(random, town),
        places(RandomLocationsOnStreets(random, town, count)),
        model(trial.View(), trial.Impedance()) {}

  std::mt19937 random;
  const TestNetwork town;
  const std::shared_ptr<const Hierarchy> hierarchy;
  const Trial trial;
  const std::vector<Search_location> places;
  const Cost_model model;
};

void ExpectSamePairs(const std::vector<Row_pairs>& found, const std::vector<Row_pairs>& expected) {
  ASSERT_EQ(found.size(), expected.size());
  for (size_t row = 0; row < found.size(); ++row) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    ASSERT_EQ(found[row].values.size(), expected[row].values.size());
    for (size_t i = 0; i < found[row].values.size(); ++i) {
      EXPECT_NEAR(found[row].values[i], expected[row].values[i], kCostTolerance);
    }
    // Equally near columns may come in either order only if their values are the same.
    if (found[row].columns != expected[row].columns) {
      for (size_t i = 0; i < found[row].columns.size(); ++i) {
        if (found[row].columns[i] == expected[row].columns[i]) continue;
        const size_t per_pair = found[row].values.size() / found[row].columns.size();
        EXPECT_NEAR(found[row].values[i * per_pair], expected[row].values[i * per_pair], kCostTolerance);
      }
    }
  }
}

void CheckLegs(const Trial& trial, const Hierarchy_metric& metric) {
  const tn::View view = trial.View();
  Search_space plain(view, trial.Impedance(), {});
  Metrics metrics;
  Hierarchy_query query(metric, metrics);
  const auto& locations = trial.locations;
  for (size_t origin = 0; origin < locations.size(); ++origin) {
    for (size_t destination = 0; destination < locations.size(); ++destination) {
      SCOPED_TRACE(testing::Message() << origin << " to " << destination);
      const std::optional<double> expected = trial.Expected(origin, destination);
      const auto from_plain = find_leg(plain, {&locations[origin], 1}, {&locations[destination], 1});
      ExpectSame(from_plain ? std::optional(from_plain->cost.value) : std::nullopt, expected);
      auto leg = query.find_leg({&locations[origin], 1}, {&locations[destination], 1});
      ExpectSame(leg ? std::optional(leg->cost.value) : std::nullopt, expected);
      if (!leg) continue;
      EXPECT_EQ(leg->origin, 0u);
      EXPECT_EQ(leg->destination, 0u);
      leg->origin = origin;
      leg->destination = destination;
      EXPECT_NEAR(trial.Replay(view, *leg), leg->cost.value, kCostTolerance);
      // Where both found the same path, they say the same of it.
      const auto arcs = [](const Traversal_result& path) {
        std::vector<std::tuple<Arc, double, double, bool>> arcs;
        for (const auto& on : path.elements) arcs.emplace_back(on.edge.arc(), on.from, on.to, bool(on.turn));
        return arcs;
      };
      if (arcs(*leg) == arcs(*from_plain)) {
        EXPECT_EQ(leg->avoided_restrictions, from_plain->avoided_restrictions);
        for (size_t i = 0; i < leg->elements.size(); ++i) {
          EXPECT_EQ(leg->elements[i].turn.index(), from_plain->elements[i].turn.index());
        }
      }
    }
  }
  EXPECT_EQ(metrics.hierarchy_searches, std::ssize(locations) * std::ssize(locations));
  // All origins to all destinations at once.
  const auto from_plain = find_leg(plain, locations, locations);
  const auto leg = query.find_leg(locations, locations);
  ASSERT_EQ(leg.has_value(), from_plain.has_value());
  if (leg) {
    EXPECT_NEAR(leg->cost.value, from_plain->cost.value, kCostTolerance);
  }
}

// What the plain Dijkstra makes of a request whose rows and columns are the trial's places, from the first on: each
// row's nearest columns within both cutoffs, the added costs included.
void ExpectThePlainDijkstrasPairs(const Trial& trial, const Pair_request& request,
                                  const std::vector<Row_pairs>& found) {
  const size_t per_pair = 1 + request.accumulated_ids.size();
  for (size_t row = 0; row < request.rows.size(); ++row) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    std::vector<double> expected;
    for (size_t column = 0; column < request.columns.size(); ++column) {
      const std::optional<double> path =
          request.rows_are_origins ? trial.Expected(row, column) : trial.Expected(column, row);
      if (!path) continue;
      const Search_location& a = request.rows[row];
      const Search_location& b = request.columns[column];
      const double cost = *path + (a.added_cost + b.added_cost).value;
      if (cost <= std::min(a.cutoff, b.cutoff).value) expected.push_back(cost);
    }
    std::ranges::sort(expected);
    expected.resize(std::min<size_t>(expected.size(), std::max(request.rows[row].target_count, 0)));
    ASSERT_EQ(found[row].columns.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(found[row].values[i * per_pair], expected[i], kCostTolerance);
  }
}

void CheckPairs(std::mt19937& random, const Trial& trial, const Hierarchy_metric& metric) {
  std::vector<Search_location> rows = trial.locations;
  std::vector<Search_location> columns = trial.locations;
  columns.resize(2 + random() % 5);
  const double typical = trial.Expected(0, 1).value_or(5) + 0.01;
  for (auto* side : {&rows, &columns}) {
    for (Search_location& location : *side) {
      if (random() % 2) location.cutoff = ImpedanceUnits{std::uniform_real_distribution(0.0, 3 * typical)(random)};
      if (random() % 2) location.added_cost = ImpedanceUnits{std::uniform_real_distribution(0.0, typical)(random)};
      if (random() % 2) location.target_count = 1 + random() % 3;
    }
  }
  Search_space plain(trial.View(), trial.Impedance(), {});
  Metrics metrics;
  Hierarchy_query query(metric, metrics);
  for (const bool rows_are_origins : {true, false}) {
    SCOPED_TRACE(rows_are_origins ? "rows are origins" : "rows are destinations");
    const Pair_request request{.rows = rows,
                               .columns = columns,
                               .rows_are_origins = rows_are_origins,
                               .accumulated_ids = metric.accumulated_ids()};
    const std::vector<Row_pairs> found = query.find_pairs(request);
    ExpectSamePairs(found, find_pairs(plain, request));
    ExpectThePlainDijkstrasPairs(trial, request, found);
  }
  EXPECT_GT(metrics.hierarchy_searches, 0);
  // One origin sweeps down over the destinations' ancestors, twice; many origins to one destination meet its buckets.
  // In an order of their own, so that nothing kept from the runs above serves them.
  const std::vector<Search_location> reversed(rows.rbegin(), rows.rend());
  for (const bool rows_are_origins : {true, false}) {
    SCOPED_TRACE(rows_are_origins ? "one origin" : "one destination");
    const Pair_request request{.rows = std::span(rows).first(1),
                               .columns = reversed,
                               .rows_are_origins = rows_are_origins,
                               .accumulated_ids = metric.accumulated_ids()};
    Metrics fresh_metrics;
    Hierarchy_query fresh(metric, fresh_metrics);
    // Again to the same places, over the ancestors as laid out for that.
    const std::vector<Row_pairs> expected = find_pairs(plain, request);
    ExpectSamePairs(fresh.find_pairs(request), expected);
    ExpectSamePairs(fresh.find_pairs(request), expected);
    EXPECT_EQ(fresh_metrics.hierarchy_target_sweeps, rows_are_origins ? 2 : 0);
  }
}

class HierarchyOnRandomNetworks : public testing::TestWithParam<int> {};

TEST_P(HierarchyOnRandomNetworks, AgreesWithThePlainSearchesAndThePlainDijkstra) {
  for (int seed = GetParam(); seed < 60 && !HasFailure(); seed += 4) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1}));
    const std::shared_ptr<const Hierarchy> hierarchy = HierarchyOf(town);
    for (int round = 0; round < 8 && !HasFailure(); ++round) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round);
      const Trial trial(random, town);
      const std::vector<int32_t> accumulated{town.AttributeId(L"Meters"), trial.Impedance()};
      const Hierarchy_metric metric(hierarchy, Cost_model(trial.View(), trial.Impedance()), accumulated);
      CheckLegs(trial, metric);
      CheckPairs(random, trial, metric);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTurnDelays, HierarchyOnRandomNetworks, testing::Range(0, 4));

void ExpectSameMetric(const Hierarchy_metric& found, const Hierarchy_metric& expected) {
  size_t differences = 0;
  for (uint32_t directed = 0; directed < 2 * found.hierarchy().ArcCount(); ++directed) {
    const bool same = found.weight(directed) == expected.weight(directed) &&
                      found.cost(directed) == expected.cost(directed) &&
                      found.middle(directed) == expected.middle(directed) &&
                      std::ranges::equal(found.accumulated(directed), expected.accumulated(directed));
    differences += !same;
  }
  EXPECT_EQ(differences, 0u);
}

// Random barriers, and each way of blocking, adding and scaling at least once on a junction, at a point, on a stretch
// and on a whole street.
std::vector<MapBarrier> EveryKindOfBarrier(std::mt19937& random, const StreetMap& map) {
  std::vector<MapBarrier> barriers = RandomBarriers(random, map, 12);
  const std::vector<MapLink> links = map.Links();
  for (const MapBarrier::Kind kind : {MapBarrier::Kind::kBlock, MapBarrier::Kind::kAdd, MapBarrier::Kind::kScale}) {
    const auto street = [&] { return static_cast<int>(random() % map.streets.size()); };
    barriers.push_back({.kind = kind, .value = 2, .node = links[random() % links.size()].nodes.front()});
    barriers.push_back({.kind = kind, .value = 2, .street = street(), .from = 0.5, .to = 0.5});
    barriers.push_back({.kind = kind, .value = 2, .street = street(), .against = true, .from = 0.25, .to = 0.75});
    barriers.push_back({.kind = kind, .value = 2, .street = street(), .from = 0, .to = 1});
  }
  return barriers;
}

TEST(Hierarchy, OneAndEightThreadsAndACustomizationAgainForBarriersGiveTheSameMetric) {
  std::mt19937 random(11);
  const TestNetwork town = TurningTown(random);
  const std::shared_ptr<const Hierarchy> hierarchy = HierarchyOf(town);
  // Enough arcs that a copy customized again copies some of their chunks and shares the others.
  ASSERT_GT(2 * hierarchy->ArcCount(), 4 * Chunked_rows<double>::rows_per_chunk);
  for (int round = 0; round < 4; ++round) {
    const Trial trial(random, town, EveryKindOfBarrier(random, town.map()));
    const std::vector<int32_t> accumulated{town.AttributeId(L"Meters")};
    const Cost_model with_barriers(trial.View(), trial.Impedance());
    ASSERT_FALSE(with_barriers.view().barriers().TouchedJunctions().empty());
    const Hierarchy_metric alone(hierarchy, with_barriers, accumulated, 1);
    ExpectSameMetric(Hierarchy_metric(hierarchy, with_barriers, accumulated, 8), alone);

    Hierarchy_metric again(hierarchy, Cost_model(trial.View(false), trial.Impedance()), accumulated, 8);
    again.recustomize(with_barriers);
    ExpectSameMetric(again, alone);
    // And back.
    const Cost_model without(trial.View(false), trial.Impedance());
    again.recustomize(without);
    ExpectSameMetric(again, Hierarchy_metric(hierarchy, without, accumulated, 1));

    // A copy shares the values of its source until it is customized again, which leaves the source as it was; and so
    // does a copy of that copy.
    Hierarchy_metric barred(again);
    ExpectSameMetric(barred, again);
    barred.recustomize(with_barriers);
    ExpectSameMetric(barred, alone);
    const Hierarchy_metric unbarred_alone(hierarchy, without, accumulated, 1);
    ExpectSameMetric(again, unbarred_alone);
    Hierarchy_metric unbarred(barred);
    unbarred.recustomize(without);
    ExpectSameMetric(unbarred, unbarred_alone);
    ExpectSameMetric(barred, alone);
    // The source customized again leaves its copies as they were.
    const Hierarchy_metric kept(barred);
    barred.recustomize(without);
    ExpectSameMetric(barred, unbarred_alone);
    ExpectSameMetric(kept, alone);
  }
}

// Answers that the search goes on for a number of looks, then that it stops; from any thread.
class Cancel_after final : public Cancel::Callback {
 public:
  explicit Cancel_after(int looks) : left_(looks) {}
  bool is_cancelled() const override {
    ++looks_;
    return left_.fetch_sub(1) <= 0;
  }
  int looks() const { return looks_; }

 private:
  mutable std::atomic<int> left_;
  mutable std::atomic<int> looks_ = 0;
};

// A cancel stops a customization before its first triangle or among them, on one thread or many, and keeps nothing:
// the travel mode and its copy under barriers are then customized whole, as if nothing had been cancelled.
TEST(Hierarchy, ACancelledCustomizationStopsAndLeavesNothingForTheNext) {
  std::mt19937 random(13);
  const TestNetwork town = TurningTown(random);
  const Trial trial(random, town, EveryKindOfBarrier(random, town.map()));
  const std::vector<int32_t> accumulated{town.AttributeId(L"Meters")};
  tn::View view = trial.View();
  view.set_hierarchy(HierarchyOf(town));
  tn::View unbarred = trial.View(false);
  unbarred.set_hierarchy(HierarchyOf(town));
  const Cost_model model(view, trial.Impedance());
  const Cost_model travel_mode(unbarred, trial.Impedance());
  const auto expect_cancelled = [](const auto& customize) {
    try {
      customize();
      ADD_FAILURE() << "not cancelled";
    } catch (const Err& error) {
      EXPECT_EQ(error.code(), Err::Code::cancelled);
    }
  };
  for (const int threads : {1, 3}) {
    for (const int looks : {0, 1}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, cancelled after " << looks << " looks");
      const Cancel_after callback(looks);
      expect_cancelled([&] { Hierarchy_metric(HierarchyOf(town), model, accumulated, threads, Cancel(callback)); });
      EXPECT_GT(callback.looks(), looks);
      // Under barriers, customizing again from the travel mode's metric: too few triangles to share out for a look
      // among them on every thread.
      const Cancel_after again_callback(threads == 1 ? looks : 0);
      Hierarchy_metric again(HierarchyOf(town), travel_mode, accumulated, threads);
      expect_cancelled([&] { again.recustomize(model, Cancel(again_callback)); });
    }
  }
  // What the engine keeps: the travel mode cancelled, and then its copy under the barriers; neither is kept.
  const Cancel_after at_once(0);
  expect_cancelled([&] { serving_metric(model, accumulated, Cancel(at_once)); });
  EXPECT_FALSE(is_customized(model, accumulated));
  ASSERT_NE(serving_metric(travel_mode, accumulated), nullptr);
  expect_cancelled([&] { serving_metric(model, accumulated, Cancel(at_once)); });
  const auto served = serving_metric(model, accumulated);
  ASSERT_NE(served, nullptr);
  ExpectSameMetric(*served, Hierarchy_metric(HierarchyOf(town), model, accumulated, 1));
  ExpectSameMetric(*serving_metric(travel_mode, accumulated),
                   Hierarchy_metric(HierarchyOf(town), travel_mode, accumulated, 1));
}

// A barrier at one point changes the steps onto a street and the vertices above them alone: customized again for it,
// the travel mode's copy takes the chunks of those vertices' arcs for its own and still shares the others with the
// travel mode, and comes out as a metric customized whole under the barrier.
TEST(Hierarchy, CustomizingAgainForAPointBarrierCopiesOnlyTheArcsAboveIt) {
  std::mt19937 random(11);
  const TestNetwork town = TurningTown(random);
  const std::shared_ptr<const Hierarchy> hierarchy = HierarchyOf(town);
  constexpr size_t rows_per_chunk = Chunked_rows<double>::rows_per_chunk;
  const size_t directed = 2 * size_t{hierarchy->ArcCount()};
  ASSERT_GT(directed, 4 * rows_per_chunk);
  const std::vector<int32_t> accumulated{town.AttributeId(L"Meters")};
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const auto street = static_cast<int>(random() % town.map().streets.size());
    const Trial trial(random, town, {{.kind = MapBarrier::Kind::kBlock, .street = street, .from = 0.5, .to = 0.5}});
    const Hierarchy_metric travel_mode(hierarchy, Cost_model(trial.View(false), trial.Impedance()), accumulated);
    Hierarchy_metric barred(travel_mode);
    const Cost_model with_barrier(trial.View(), trial.Impedance());
    barred.recustomize(with_barrier);
    ExpectSameMetric(barred, Hierarchy_metric(hierarchy, with_barrier, accumulated));
    size_t shared = 0;
    for (uint32_t first = 0; first < directed; first += rows_per_chunk) {
      shared += &barred.weight_of(first) == &travel_mode.weight_of(first);
    }
    EXPECT_GT(shared, 0u);
  }
}

// A network of a street or a few, customized on more threads than it has vertices to work out, whole and again for
// barriers: no thread waits for work that never comes, and the metric is that of one thread.
TEST(Hierarchy, MoreThreadsThanWorkGiveTheMetricOfOneThread) {
  for (const int columns : {2, 3}) {
    SCOPED_TRACE(testing::Message() << columns << " columns");
    std::mt19937 random(columns);
    const TestNetwork town(RandomStreetMap(random, {.columns = columns, .rows = columns - 1, .turn_delays = true}));
    const std::shared_ptr<const Hierarchy> hierarchy = HierarchyOf(town);
    const Trial trial(random, town, EveryKindOfBarrier(random, town.map()));
    const std::vector<int32_t> accumulated{town.AttributeId(L"Meters")};
    const Cost_model with_barriers(trial.View(), trial.Impedance());
    const Hierarchy_metric alone(hierarchy, with_barriers, accumulated, 1);
    ExpectSameMetric(Hierarchy_metric(hierarchy, with_barriers, accumulated, 16), alone);
    Hierarchy_metric again(hierarchy, Cost_model(trial.View(false), trial.Impedance()), accumulated, 16);
    again.recustomize(with_barriers);
    ExpectSameMetric(again, alone);
  }
}

// The searches read a vertex's weights through one pointer where they lie in one chunk of the metric, and one by one
// where they do not: places at the junctions reached through such vertices make them seeds, and all three ways of
// searching agree with the plain search.
TEST(Hierarchy, SearchesThroughVerticesWhoseArcsLieInTwoChunks) {
  std::mt19937 random(11);
  const TestNetwork town = TurningTown(random);
  const std::shared_ptr<const Hierarchy> hierarchy = HierarchyOf(town);
  const Trial trial(random, town);
  std::vector<Search_location> places = trial.locations;
  constexpr unsigned chunk_bits = Chunked_rows<double>::chunk_bits;
  size_t straddling = 0;
  for (uint32_t vertex = 0; vertex < hierarchy->VertexCount(); ++vertex) {
    const uint32_t first = hierarchy->first_up[vertex];
    const uint32_t end = hierarchy->first_up[vertex + 1];
    if (first == end || (2 * first) >> chunk_bits == (2 * end - 1) >> chunk_bits) continue;
    ++straddling;
    places.push_back({{.junction = town->graph().head[hierarchy->vertex_arc[vertex]]}});
  }
  ASSERT_GT(straddling, 0u);
  const std::vector<int32_t> accumulated{town.AttributeId(L"Meters"), trial.Impedance()};
  const Hierarchy_metric metric(hierarchy, Cost_model(trial.View(), trial.Impedance()), accumulated);
  Search_space plain(trial.View(), trial.Impedance(), {});
  for (size_t origin = 0; origin < 3; ++origin) {
    SCOPED_TRACE(testing::Message() << "origin " << origin);
    const Pair_request request{
        .rows = std::span(places).subspan(origin, 1), .columns = places, .accumulated_ids = accumulated};
    const std::vector<Row_pairs> expected = find_pairs(plain, request);
    Metrics metrics;
    Hierarchy_query query(metric, metrics);
    // A sweep over the ancestors as they lie, then over them laid out.
    ExpectSamePairs(query.find_pairs(request), expected);
    ExpectSamePairs(query.find_pairs(request), expected);
    EXPECT_EQ(metrics.hierarchy_target_sweeps, 2);
  }
  // Every place's climb, through buckets.
  const Pair_request request{.rows = places, .columns = places, .accumulated_ids = accumulated};
  Metrics metrics;
  Hierarchy_query query(metric, metrics);
  ExpectSamePairs(query.find_pairs(request), find_pairs(plain, request));
  EXPECT_EQ(metrics.hierarchy_target_sweeps, 0);
}

// Rows that must come out the same to the last bit: the same columns, in the same order, with the same values.
void ExpectTheSameBits(const std::vector<Row_pairs>& found, const std::vector<Row_pairs>& expected) {
  ASSERT_EQ(found.size(), expected.size());
  size_t pairs = 0;
  size_t different = 0;
  for (size_t row = 0; row < found.size(); ++row) {
    const Row_pairs& a = found[row];
    const Row_pairs& b = expected[row];
    pairs += b.columns.size();
    ASSERT_EQ(a.columns.size(), b.columns.size()) << "row " << row;
    const size_t per_pair = b.columns.empty() ? 0 : b.values.size() / b.columns.size();
    for (size_t i = 0; i < b.columns.size(); ++i) {
      const auto values = [&](const Row_pairs& of) { return std::span(of.values).subspan(i * per_pair, per_pair); };
      if (a.columns[i] == b.columns[i] && std::ranges::equal(values(a), values(b))) continue;
      if (different++ > 0) continue;
      std::ostringstream message;
      message << std::setprecision(17) << "row " << row << ", pair " << i << ": column " << a.columns[i];
      for (const double value : values(a)) message << " " << value;
      message << " against column " << b.columns[i];
      for (const double value : values(b)) message << " " << value;
      ADD_FAILURE() << message.str();
    }
  }
  EXPECT_EQ(different, 0u) << "so many of " << pairs << " pairs differ";
  EXPECT_GT(pairs, 0u);
}

// A metric keeps what a request made for its places, buckets or their ancestors to sweep over, for the next requests
// to the same places: whatever an earlier request of the process kept, by this query or another, a request's rows are
// those of a metric that kept nothing, to the last bit, with the attributes that they accumulate.
TEST(Hierarchy, GivesARequestTheSameRowsWhateverEarlierRequestsToItsPlacesKept) {
  for (int seed = 40; seed < 44; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.columns = 16, .rows = 16, .turn_delays = seed % 2 == 1}));
    const std::shared_ptr<const Hierarchy> hierarchy = HierarchyOf(town);
    const Trial trial(random, town);
    const std::vector<Search_location> places = RandomLocationsOnStreets(random, town, 300);
    const Cost_model model(trial.View(), trial.Impedance());
    const std::vector<int32_t> accumulated{town.AttributeId(L"Meters"), trial.Impedance()};
    const std::span<const Search_location> all = places;
    const auto to_the_places = [&](std::span<const Search_location> origins, size_t solve_searches = 0) {
      return Pair_request{
          .rows = origins, .columns = all, .accumulated_ids = accumulated, .solve_searches = solve_searches};
    };
    const struct {
      const char* name;
      Pair_request request;
      bool sweeps;
    } kRequests[] = {
        {"one origin", to_the_places(all.first(1)), true},
        {"four origins", to_the_places(all.subspan(1, 4)), true},
        {"one origin, the places being the rows",
         {.rows = all, .columns = all.subspan(6, 1), .rows_are_origins = false, .accumulated_ids = accumulated},
         true},
        {"one origin of a solve of many", to_the_places(all.subspan(5, 1), 1000), false},
    };
    // What each history leaves kept for the places, before the request.
    const struct {
      const char* name;
      std::vector<Pair_request> requests;
    } kHistories[] = {
        {"all places to all", {to_the_places(all)}},
        {"one origin of a solve of many", {to_the_places(all.subspan(7, 1), 1000)}},
        {"another origin", {to_the_places(all.subspan(8, 1))}},
        {"two other origins, one after the other",
         {to_the_places(all.subspan(8, 1)), to_the_places(all.subspan(9, 1))}},
        {"another origin, then all places to all", {to_the_places(all.subspan(8, 1)), to_the_places(all)}},
    };
    for (const auto& [request_name, request, sweeps] : kRequests) {
      SCOPED_TRACE(request_name);
      Metrics fresh_metrics;
      const Hierarchy_metric untouched(hierarchy, model, accumulated);
      const std::vector<Row_pairs> expected = Hierarchy_query(untouched, fresh_metrics).find_pairs(request);
      // Both ways of answering are met.
      EXPECT_EQ(fresh_metrics.hierarchy_target_sweeps > 0, sweeps);
      for (const auto& [history_name, earlier] : kHistories) {
        SCOPED_TRACE(history_name);
        const Hierarchy_metric metric(hierarchy, model, accumulated);
        Metrics metrics;
        Hierarchy_query query(metric, metrics);
        for (const Pair_request& before : earlier) query.find_pairs(before);
        // The same query, which holds what it kept itself, and another, which finds it kept by the metric.
        ExpectTheSameBits(query.find_pairs(request), expected);
        ExpectTheSameBits(Hierarchy_query(metric, metrics).find_pairs(request), expected);
      }
    }
  }
}

// A search to many places, on a metric of several threads, climbs from them and sweeps the subtrees of the
// customization's tasks side by side: its rows are those of one thread to the last bit, whichever way travel goes,
// whatever the places' limits, and under barriers of every kind, on the copy that a solve's barriers customize again.
TEST(Hierarchy, SharesASearchToManyPlacesAmongTheMetricsThreadsWithTheRowsOfOne) {
  std::mt19937 random(5);
  const TestNetwork town = TurningTown(random);
  const std::shared_ptr<const Hierarchy> hierarchy = HierarchyOf(town);
  // Subtrees to share out, each of consecutive vertices, below chains of vertices above them all.
  const Customization_schedule schedule(*hierarchy, 8);
  ASSERT_GT(schedule.task_count(), 8u);
  ASSERT_GT(schedule.chains.size(), 2u);
  for (size_t task = 0; task < schedule.task_count(); ++task) {
    ASSERT_EQ(schedule.task(task).back() - schedule.task(task).front() + 1, schedule.task(task).size());
  }
  const Trial trial(random, town, EveryKindOfBarrier(random, town.map()));
  const std::vector<Search_location> places = RandomLocationsOnStreets(random, town, 300);
  // The same places with limits: cutoffs, added costs and target counts on some of each.
  std::vector<Search_location> limited = places;
  for (Search_location& place : limited) {
    if (random() % 2) place.cutoff = ImpedanceUnits{std::uniform_real_distribution(5.0, 40.0)(random)};
    if (random() % 2) place.added_cost = ImpedanceUnits{std::uniform_real_distribution(0.0, 3.0)(random)};
    if (random() % 2) place.target_count = 1 + random() % 40;
  }
  const Cost_model model(trial.View(), trial.Impedance());
  ASSERT_FALSE(model.view().barriers().TouchedJunctions().empty());
  Search_space plain(trial.View(), trial.Impedance(), {});
  // The places alone on their side, without limits: those that reach and are reached from many others.
  std::vector<Search_location> ones;
  for (size_t i = 0; i < places.size() && ones.size() < 10; ++i) {
    const auto reached = [&](bool from_it) {
      const Pair_request request{
          .rows = std::span(places).subspan(i, 1), .columns = places, .rows_are_origins = from_it};
      return find_pairs(plain, request)[0].columns.size();
    };
    if (reached(true) > 100 && reached(false) > 100) ones.push_back(places[i]);
  }
  ASSERT_EQ(ones.size(), 10u);
  const struct {
    const char* request;
    bool from_the_one;
    bool limits;
    size_t path_elements;
  } kRequests[] = {
      {"from one place", true, false, 0},
      {"to one place", false, false, 0},
      {"from one place, with limits", true, true, 0},
      {"to one place, with limits", false, true, 0},
      {"from one place, with the paths", true, false, 5000},
  };
  for (const std::vector<int32_t>& accumulated :
       {std::vector<int32_t>{town.AttributeId(L"Meters"), trial.Impedance()}, std::vector<int32_t>{}}) {
    SCOPED_TRACE(testing::Message() << accumulated.size() << " accumulated attributes");
    const Hierarchy_metric alone(hierarchy, model, accumulated, 1);
    const Hierarchy_metric travel_mode(hierarchy, Cost_model(trial.View(false), trial.Impedance()), accumulated, 8);
    Hierarchy_metric shared(travel_mode);
    shared.recustomize(model);
    Metrics metrics;
    Hierarchy_query single(alone, metrics);
    Hierarchy_query sharing(shared, metrics);
    sharing.share_from(1);
    size_t first = 0;
    for (const auto& [request_kind, from_the_one, limits, path_elements] : kRequests) {
      for (int origin = 0; origin < 2; ++origin, ++first) {
        SCOPED_TRACE(testing::Message() << request_kind << ", " << first);
        // Other places each time, so that nothing kept for the last serves.
        const std::span<const Search_location> one = std::span(ones).subspan(first, 1);
        const std::span<const Search_location> others = std::span(limits ? limited : places).subspan(first);
        const Pair_request request{.rows = from_the_one ? one : others,
                                   .columns = from_the_one ? others : one,
                                   .rows_are_origins = from_the_one,
                                   .accumulated_ids = accumulated,
                                   .path_elements = path_elements};
        const int64_t sweeps = metrics.hierarchy_target_sweeps;
        const std::vector<Row_pairs> expected = single.find_pairs(request);
        const std::vector<Row_pairs> found = sharing.find_pairs(request);
        EXPECT_EQ(metrics.hierarchy_target_sweeps, sweeps + 2);
        ASSERT_EQ(found.size(), expected.size());
        size_t pairs = 0;
        for (size_t row = 0; row < found.size(); ++row) {
          EXPECT_EQ(found[row].columns, expected[row].columns);
          EXPECT_EQ(found[row].values, expected[row].values);
          ASSERT_EQ(found[row].paths.size(), expected[row].paths.size());
          for (size_t i = 0; i < found[row].paths.size(); ++i) {
            const Traversal_result& a = found[row].paths[i];
            const Traversal_result& b = expected[row].paths[i];
            EXPECT_EQ(a.cost.value, b.cost.value);
            ASSERT_EQ(a.elements.size(), b.elements.size());
            for (size_t e = 0; e < a.elements.size(); ++e) {
              EXPECT_EQ(std::tuple(a.elements[e].edge.arc(), a.elements[e].from, a.elements[e].to,
                                   a.elements[e].turn.index()),
                        std::tuple(b.elements[e].edge.arc(), b.elements[e].from, b.elements[e].to,
                                   b.elements[e].turn.index()));
            }
          }
          pairs += found[row].columns.size();
        }
        EXPECT_GT(pairs, limits ? 5u : 100u);
        if (path_elements > 0) {
          EXPECT_GT(found[0].paths.size(), 10u);
        }
        ExpectSamePairs(found, find_pairs(plain, request));
        // Asked again, the places are laid out on the threads, and then swept on them as they lie.
        for (int again = 0; again < 2; ++again) {
          const std::vector<Row_pairs> laid_out = sharing.find_pairs(request);
          for (size_t row = 0; row < found.size(); ++row) {
            EXPECT_EQ(laid_out[row].columns, expected[row].columns);
            EXPECT_EQ(laid_out[row].values, expected[row].values);
            EXPECT_EQ(laid_out[row].paths.size(), expected[row].paths.size());
          }
        }
      }
    }
  }
}

// The jobs of a solve search one metric on threads of their own at once: one of them takes its team, the others search
// alone, and what one makes for some places serves the others; every row is that of one thread.
TEST(Hierarchy, JobsOnSeveralThreadsShareAMetricAndItsTeamWithTheRowsOfOne) {
  const TownWithPlaces t(6, 320);
  const std::vector<int32_t> accumulated{t.town.AttributeId(L"Meters")};
  const Hierarchy_metric alone(t.hierarchy, t.model, accumulated, 1);
  const Hierarchy_metric shared(t.hierarchy, t.model, accumulated, 8);
  // Each job goes from its places to many and back; two jobs ask for the same many, each time other ones.
  constexpr size_t jobs = 6;
  const auto request_of = [&](size_t job, size_t at) {
    const std::span<const Search_location> others = std::span(t.places).subspan(job % 3 + 3 * (at / 2));
    const bool from_it = at % 2 == 0;
    const std::span<const Search_location> one = std::span(t.places).subspan(10 + job * 8 + at, 1);
    return Pair_request{.rows = from_it ? one : others,
                        .columns = from_it ? others : one,
                        .rows_are_origins = from_it,
                        .accumulated_ids = accumulated};
  };
  std::vector<std::vector<std::vector<Row_pairs>>> expected(jobs);
  for (size_t job = 0; job < jobs; ++job) {
    Metrics metrics;
    Hierarchy_query query(alone, metrics);
    for (size_t at = 0; at < 8; ++at) expected[job].push_back(query.find_pairs(request_of(job, at)));
  }
  std::vector<std::vector<std::vector<Row_pairs>>> found(jobs);
  std::vector<Metrics> metrics(jobs);
  {
    std::vector<std::jthread> threads;
    for (size_t job = 0; job < jobs; ++job) {
      threads.emplace_back([&, job] {
        Hierarchy_query query(shared, metrics[job]);
        query.share_from(1);
        for (size_t at = 0; at < 8; ++at) found[job].push_back(query.find_pairs(request_of(job, at)));
      });
    }
  }
  for (size_t job = 0; job < jobs; ++job) {
    for (size_t at = 0; at < 8; ++at) {
      SCOPED_TRACE(testing::Message() << "job " << job << ", request " << at);
      ASSERT_EQ(found[job][at].size(), expected[job][at].size());
      for (size_t row = 0; row < found[job][at].size(); ++row) {
        EXPECT_EQ(found[job][at][row].columns, expected[job][at][row].columns);
        EXPECT_EQ(found[job][at][row].values, expected[job][at][row].values);
      }
    }
    EXPECT_GT(metrics[job].hierarchy_target_sweeps, 0);
  }
}

// The jobs of a matrix ask for the buckets of the same places at once, and make them together, each climbing from some
// of the places: every place climbs once in all, and each job's rows are those of one query alone to the last bit.
TEST(Hierarchy, JobsThatAskForTheSameBucketsAtOnceMakeThemTogetherWithTheRowsOfOne) {
  const TownWithPlaces t(8, 400);
  const std::span<const Search_location> all = t.places;
  const std::vector<int32_t> accumulated{t.town.AttributeId(L"Meters"), t.trial.Impedance()};
  constexpr size_t jobs = 8;
  const auto request_of = [&](size_t job) {
    return Pair_request{
        .rows = all.subspan(job * 5, 5), .columns = all, .accumulated_ids = accumulated, .solve_searches = 1000};
  };
  const Hierarchy_metric alone(t.hierarchy, t.model, accumulated);
  Metrics alone_metrics;
  std::vector<std::vector<Row_pairs>> expected;
  Hierarchy_query query(alone, alone_metrics);
  Search_space plain(t.trial.View(), t.trial.Impedance(), {});
  for (size_t job = 0; job < jobs; ++job) {
    expected.push_back(query.find_pairs(request_of(job)));
    ExpectSamePairs(expected.back(), find_pairs(plain, request_of(job)));
  }
  ASSERT_EQ(alone_metrics.hierarchy_target_sweeps, 0);
  // Each round starts the jobs together on a new metric, to meet another order of their turns.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const Hierarchy_metric metric(t.hierarchy, t.model, accumulated);
    std::vector<Metrics> metrics(jobs);
    std::vector<std::vector<Row_pairs>> found(jobs);
    {
      std::latch together(jobs);
      std::vector<std::jthread> threads;
      for (size_t job = 0; job < jobs; ++job) {
        threads.emplace_back([&, job] {
          Hierarchy_query own(metric, metrics[job]);
          together.arrive_and_wait();
          found[job] = own.find_pairs(request_of(job));
        });
      }
    }
    int64_t searches = 0;
    for (const Metrics& of_job : metrics) searches += of_job.hierarchy_searches;
    EXPECT_EQ(searches, alone_metrics.hierarchy_searches);
    for (size_t job = 0; job < jobs; ++job) ExpectTheSameBits(found[job], expected[job]);
  }
}

// Rounds of every size follow each other quickly, as the phases of a customization do; no task is lost or run twice.
TEST(Hierarchy, AWorkTeamRunsEachTaskOfEachRoundOnce) {
  Work_team team(8);
  std::vector<std::atomic<int>> runs(300);
  for (size_t round = 0; round < 2000; ++round) {
    const size_t count = round % runs.size();
    team.run(count, [&](size_t task, size_t thread) {
      EXPECT_LT(thread, team.size());
      runs[task].fetch_add(1, std::memory_order_relaxed);
    });
    for (size_t task = 0; task < runs.size(); ++task) {
      ASSERT_EQ(runs[task].exchange(0), task < count ? 1 : 0) << "round " << round << ", task " << task;
    }
  }
}

// As under a tight memory limit: the caller alone takes the tasks.
TEST(Hierarchy, AWorkTeamWhoseHelpersCannotStartRunsEachTaskOnTheCaller) {
  const NoNewThreads no_threads;
  Work_team team(8);
  EXPECT_EQ(team.size(), 1u);
  std::vector<int> runs(300);
  team.run(runs.size(), [&](size_t task, size_t thread) {
    EXPECT_EQ(thread, 0u);
    ++runs[task];
  });
  EXPECT_EQ(runs, std::vector<int>(runs.size(), 1));
}

// As when memory runs out partway through starting the helpers: the team works with those that started, where the
// constructor waited for ever on them.
TEST(Hierarchy, AWorkTeamWhoseLaterHelpersCannotStartWorksWithThoseThatDid) {
  const FewNewThreads three_threads(3);
  Work_team team(8);
  ASSERT_GT(team.size(), 1u);
  ASSERT_LT(team.size(), 8u);
  std::vector<std::atomic<int>> runs(300);
  for (int round = 0; round < 50; ++round) {
    team.run(runs.size(), [&](size_t task, size_t thread) {
      EXPECT_LT(thread, team.size());
      runs[task].fetch_add(1, std::memory_order_relaxed);
    });
  }
  for (const std::atomic<int>& task_runs : runs) EXPECT_EQ(task_runs.load(), 50);
}

// A task that throws, on a helper or on the caller, ends the round: no further task starts, the caller gets the
// exception once those under way have ended, and the team takes the next rounds whole.
TEST(Hierarchy, AWorkTeamThrowsWhatATaskThrewAndRunsTheNextRoundsWhole) {
  Work_team team(8);
  std::vector<std::atomic<int>> runs(300);
  for (const bool on_a_helper : {true, false}) {
    SCOPED_TRACE(on_a_helper ? "on a helper" : "on the caller");
    for (int round = 0; round < 10; ++round) {
      std::atomic<bool> thrown = false;
      std::atomic<int> running = 0;
      const auto task = [&](size_t, size_t thread) {
        running.fetch_add(1);
        // Long enough that the helpers take some.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        running.fetch_sub(1);
        if ((thread != 0) == on_a_helper && !thrown.exchange(true)) throw std::runtime_error("a task failed");
      };
      EXPECT_THROW(team.run(runs.size(), task), std::runtime_error);
      EXPECT_EQ(running.load(), 0);
      const size_t count = 1 + round * 29;
      team.run(count, [&](size_t task, size_t) { runs[task].fetch_add(1, std::memory_order_relaxed); });
      for (size_t task = 0; task < runs.size(); ++task) {
        ASSERT_EQ(runs[task].exchange(0), task < count ? 1 : 0) << "round " << round << ", task " << task;
      }
    }
  }
}

// Each vertex is worked out once, after every vertex below it: a task holds whole subtrees, and the vertices above the
// tasks hold every ancestor of theirs.
TEST(Hierarchy, TheCustomizationScheduleWorksOutEachVertexAfterThoseBelowIt) {
  std::mt19937 random(11);
  const TestNetwork town = TurningTown(random);
  const Hierarchy& h = *HierarchyOf(town);
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const Customization_schedule schedule(h, threads);
    constexpr uint32_t above = kNoIndex - 1;
    std::vector<uint32_t> task_of(h.VertexCount(), kNoIndex);
    for (uint32_t task = 0; task < schedule.task_count(); ++task) {
      const std::span<const uint32_t> vertices = schedule.task(task);
      EXPECT_TRUE(std::ranges::is_sorted(vertices));
      for (const uint32_t vertex : vertices) {
        EXPECT_EQ(task_of[vertex], kNoIndex);
        task_of[vertex] = task;
      }
    }
    EXPECT_TRUE(std::ranges::is_sorted(schedule.above));
    for (const uint32_t vertex : schedule.above) {
      EXPECT_EQ(task_of[vertex], kNoIndex);
      task_of[vertex] = above;
    }
    for (uint32_t vertex = 0; vertex < h.VertexCount(); ++vertex) {
      ASSERT_NE(task_of[vertex], kNoIndex);
      for (const uint32_t arc : h.ArcsDown(vertex)) {
        const uint32_t low = h.arc_low[arc];
        if (task_of[vertex] != above) {
          EXPECT_EQ(task_of[low], task_of[vertex]);
        }
      }
      if (const uint32_t parent = h.Parent(vertex); parent != kNoIndex && task_of[vertex] == above) {
        EXPECT_EQ(task_of[parent], above);
      }
    }
    if (threads == 1) {
      EXPECT_TRUE(schedule.above.empty());
      EXPECT_TRUE(schedule.chains.empty());
    } else {
      EXPECT_GT(schedule.task_count(), 8u);
      EXPECT_FALSE(schedule.above.empty());
      ASSERT_FALSE(schedule.chains.empty());
    }
    // The chains hold the vertices above the tasks once each, as runs of parents, each after the chain of its top's
    // parent; and the chain of each task's root's parent is that parent's.
    std::vector<uint32_t> chain_of(h.VertexCount(), kNoIndex);
    size_t chained = 0;
    for (uint32_t chain = 0; chain < schedule.chains.size(); ++chain) {
      const auto [low, high, above_it] = schedule.chains[chain];
      for (uint32_t vertex = low; vertex <= high; ++vertex) {
        EXPECT_EQ(task_of[vertex], above);
        EXPECT_EQ(chain_of[vertex], kNoIndex);
        chain_of[vertex] = chain;
        if (vertex < high) {
          EXPECT_EQ(h.Parent(vertex), vertex + 1);
        }
        ++chained;
      }
      const uint32_t parent = h.Parent(high);
      if (parent == kNoIndex) {
        EXPECT_EQ(above_it, kNoIndex);
      } else {
        ASSERT_LT(above_it, chain);
        EXPECT_EQ(chain_of[parent], above_it);
      }
    }
    if (threads > 1) {
      EXPECT_EQ(chained, schedule.above.size());
    }
    for (uint32_t task = 0; task < schedule.chain_above_task.size(); ++task) {
      const uint32_t parent = h.Parent(schedule.task(task).back());
      EXPECT_EQ(schedule.chain_above_task[task], parent == kNoIndex ? kNoIndex : chain_of[parent]);
    }
    EXPECT_EQ(schedule.chain_above_task.size(), threads > 1 ? schedule.task_count() : 0);
  }
}

TEST(Hierarchy, ServesNoTime) {
  std::mt19937 random(3);
  const TestNetwork town(RandomStreetMap(random, {.traffic = true}));
  Cost_model model(tn::View(town->values()), town.AttributeId(L"TravelTime"));
  model.set_time(Search_time::depart_at(TimeOfDay{45000.3}));
  EXPECT_THROW(Hierarchy_metric(town->SharedHierarchy(), model, {}), Err);
}

}  // namespace
}  // namespace kovu::rz

namespace kovu::rz {
namespace {

using namespace test;

template <class Value>
void ExpectSameMatrix(const Matrix<Value>& found, const Matrix<Value>& expected) {
  ASSERT_EQ(found.get_row_count(), expected.get_row_count());
  for (size_t row = 0; row < found.get_row_count(); ++row) {
    const Matrix_row<Value>& a = found.get_row(row);
    const Matrix_row<Value>& b = expected.get_row(row);
    ASSERT_EQ(a.columns, b.columns);
    for (size_t i = 0; i < a.values.size(); ++i) EXPECT_NEAR(a.values[i].value, b.values[i].value, kCostTolerance);
  }
}

void ExpectSameMatrices(const Od_matrices& found, const Od_matrices& expected) {
  ExpectSameMatrix(found.impedance, expected.impedance);
  ASSERT_EQ(found.accumulated.size(), expected.accumulated.size());
  for (size_t attribute = 0; attribute < found.accumulated.size(); ++attribute) {
    ExpectSameMatrix(found.accumulated[attribute], expected.accumulated[attribute]);
  }
}

TEST(Hierarchy, TheEngineAnswersThroughItWhereItServesAndCustomizesATravelModeOnce) {
  for (int seed = 20; seed < 26 && !HasFailure(); ++seed) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = true, .traffic = true}));
    const Trial trial(random, town);
    const tn::View plain = trial.View();
    tn::View view = plain;
    view.set_hierarchy(town->SharedHierarchy());
    const auto& locations = trial.locations;
    const std::vector<int32_t> meters{town.AttributeId(L"Meters")};
    // So few searches do not pay for customizing; a route of enough legs does, and once customized, the travel mode
    // serves them all.
    const Cost_model model(view, trial.Impedance());
    Rt_search first(view, trial.Impedance());
    first.search(locations, locations, {}, plain_searches_worth_customizing - 1);
    EXPECT_EQ(first.metrics().hierarchy_searches, 0);
    EXPECT_FALSE(is_customized(model, {}));
    const auto of_many = first.search(locations, locations, {}, plain_searches_worth_customizing);
    EXPECT_EQ(first.metrics().hierarchy_searches, 1);
    EXPECT_TRUE(is_customized(model, {}));
    const auto plain_leg = Rt_search(plain, trial.Impedance()).search(locations, locations);
    ASSERT_EQ(of_many.has_value(), plain_leg.has_value());
    if (of_many) {
      EXPECT_NEAR(of_many->cost.value, plain_leg->cost.value, kCostTolerance);
    }
    serving_metric(model, meters);

    Rt_search routes(view, trial.Impedance());
    Rt_search plain_routes(plain, trial.Impedance());
    for (size_t origin = 0; origin < locations.size(); ++origin) {
      const auto leg = routes.search({&locations[origin], 1}, locations);
      const auto expected = plain_routes.search({&locations[origin], 1}, locations);
      ASSERT_EQ(leg.has_value(), expected.has_value());
      if (leg) {
        EXPECT_NEAR(leg->cost.value, expected->cost.value, kCostTolerance);
      }
    }
    EXPECT_EQ(routes.metrics().hierarchy_searches, std::ssize(locations));
    EXPECT_EQ(plain_routes.metrics().hierarchy_searches, 0);

    Od_search matrices(view, trial.Impedance());
    ExpectSameMatrices(matrices.run(locations, locations, {meters}),
                       Od_search(plain, trial.Impedance()).run(locations, locations, {meters}));
    EXPECT_GT(matrices.metrics().hierarchy_searches, 0);

    Cf_search closest(view, trial.Impedance());
    const auto found = closest.run(locations, std::span(locations).first(3));
    Cf_search plain_closest(plain, trial.Impedance());
    const auto expected = plain_closest.run(locations, std::span(locations).first(3));
    ASSERT_EQ(found.size(), expected.size());
    for (size_t incident = 0; incident < found.size(); ++incident) {
      ASSERT_EQ(found[incident].size(), expected[incident].size());
      for (size_t rank = 0; rank < found[incident].size(); ++rank) {
        EXPECT_NEAR(found[incident][rank].cost.value, expected[incident][rank].cost.value, kCostTolerance);
        const uint32_t facility = found[incident][rank].index;
        const Traversal_result path = closest.get_traversal(incident, facility);
        EXPECT_NEAR(path.cost.value, plain_closest.get_traversal(incident, facility).cost.value, kCostTolerance);
        // The run read the path off its climbs; asked again, it is searched anew, and comes out the same.
        const auto steps_of = [](const Traversal_result& leg) {
          std::vector<std::tuple<uint32_t, double, double, bool>> steps;
          for (const auto& element : leg.elements)
            steps.emplace_back(element.edge.arc(), element.from, element.to, bool(element.turn));
          return steps;
        };
        EXPECT_EQ(steps_of(path), steps_of(closest.get_traversal(incident, facility)));
      }
    }
    EXPECT_GT(closest.metrics().hierarchy_searches, 0);

    // The travel mode is customized once, and once more under the barriers of a view and its copies.
    const auto metric = serving_metric(model, meters);
    EXPECT_EQ(serving_metric(Cost_model(tn::View(view), trial.Impedance()), meters), metric);
    tn::View other = trial.View();
    other.set_hierarchy(town->SharedHierarchy());
    EXPECT_EQ(serving_metric(Cost_model(other.without_barriers(), trial.Impedance()), meters).get(),
              serving_metric(Cost_model(view.without_barriers(), trial.Impedance()), meters).get());
  }
}

// Travel modes on one network that differ only in a restriction's usage, in a parameter's value or in their U-turns
// each have a metric of their own.
TEST(Hierarchy, CustomizesATravelModeApartForEachRestrictionUsageParameterValueAndUTurnPolicy) {
  std::mt19937 random(8);
  const TestNetwork town(RandomStreetMap(random, {.turn_delays = true}));
  const std::vector<Search_location> locations = RandomLocationsOnStreets(random, town, 12);
  const int32_t minutes = town.AttributeId(L"Minutes");
  const std::vector<int32_t> meters{town.AttributeId(L"Meters")};
  std::set<std::shared_ptr<const Hierarchy_metric>> metrics;
  size_t travel_modes = 0;
  for (const int u_turns : {0, 1, 2}) {
    for (const std::optional<double> toll_usage : {std::optional<double>(), {-1.0}, {5.0}, {0.5}}) {
      // Both heights take the same restriction: a vehicle of 4 m is kept off streets under 3 m, one of 2 m is not.
      for (const std::optional<double> vehicle_height : {std::optional<double>(), {2.0}, {4.0}}) {
        SCOPED_TRACE(testing::Message() << "U-turns " << u_turns << ", toll usage " << toll_usage.value_or(0)
                                        << ", vehicle height " << vehicle_height.value_or(0));
        const tn::View plain =
            ViewOfRules(town, {.u_turns = u_turns, .vehicle_height = vehicle_height, .toll_usage = toll_usage}, false);
        tn::View view = plain;
        view.set_hierarchy(town->SharedHierarchy());
        metrics.insert(serving_metric(Cost_model(view, minutes), meters));
        ++travel_modes;
        Od_search matrices(view, minutes);
        ExpectSameMatrices(matrices.run(locations, locations, {meters}),
                           Od_search(plain, minutes).run(locations, locations, {meters}));
        EXPECT_GT(matrices.metrics().hierarchy_searches, 0);
      }
    }
  }
  EXPECT_EQ(metrics.size(), travel_modes);
}

// A process that runs on, such as a server whose requests each give a vehicle height of their own, keeps the
// customizations of the travel modes that it used last, not one of every height that it was ever given.
TEST(Hierarchy, KeepsTheTravelModesCustomizedLastUpToItsBound) {
  std::mt19937 random(9);
  const TestNetwork town(RandomStreetMap(random, {}));
  const int32_t minutes = town.AttributeId(L"Minutes");
  const auto model_of = [&](double vehicle_height) {
    tn::View view = ViewOfRules(town, {.vehicle_height = vehicle_height}, false);
    view.set_hierarchy(town->SharedHierarchy());
    return Cost_model(view, minutes);
  };
  std::vector<std::weak_ptr<const Hierarchy_metric>> customized;
  for (size_t height = 0; height < 3 * kMostCustomizedTravelModes; ++height) {
    customized.push_back(serving_metric(model_of(1.0 + 0.1 * static_cast<double>(height)), {}));
  }
  EXPECT_EQ(std::ranges::count_if(customized, [](const auto& metric) { return !metric.expired(); }),
            kMostCustomizedTravelModes);
  EXPECT_FALSE(is_customized(model_of(1.0), {}));
  EXPECT_TRUE(is_customized(model_of(1.0 + 0.1 * (3 * kMostCustomizedTravelModes - 1)), {}));
}

// A long solve searches through the customization of its travel mode while solves beside it, in more travel modes
// than the network object keeps, make the object let it go: it stays whole for the long solve, and the others each
// search through their own.
TEST(Hierarchy, ASearchKeepsTheCustomizationThatOtherSolvesLetGo) {
  std::mt19937 random(4);
  const TestNetwork town(RandomStreetMap(random, {}));
  const std::vector<Search_location> places = RandomLocationsOnStreets(random, town, 8);
  const int32_t minutes = town.AttributeId(L"Minutes");
  const std::vector<int32_t> meters{town.AttributeId(L"Meters")};
  const Pair_request request{.rows = places, .columns = places, .accumulated_ids = meters};
  constexpr size_t kTravelModes = kMostCustomizedTravelModes + 4;
  const auto model_of = [&](size_t mode, bool with_hierarchy) {
    tn::View view = ViewOfRules(town, {.vehicle_height = 1.0 + 0.25 * static_cast<double>(mode)}, false);
    if (with_hierarchy) view.set_hierarchy(town->SharedHierarchy());
    return Cost_model(view, minutes);
  };
  std::vector<std::vector<Row_pairs>> expected;
  for (size_t mode = 0; mode < kTravelModes; ++mode) {
    Search_space plain(model_of(mode, false).view(), minutes, {});
    expected.push_back(find_pairs(plain, request));
  }
  const std::shared_ptr<const Hierarchy_metric> long_solves = serving_metric(model_of(0, true), meters);
  std::atomic<int> others_running = 2;
  std::vector<std::thread> others;
  for (size_t other = 0; other < 2; ++other) {
    others.emplace_back([&, other] {
      for (size_t turn = 0; turn < 2 * kTravelModes; ++turn) {
        const size_t mode = 1 + (turn + other * 5) % (kTravelModes - 1);
        const std::shared_ptr<const Hierarchy_metric> metric = serving_metric(model_of(mode, true), meters);
        Metrics metrics;
        ExpectSamePairs(Hierarchy_query(*metric, metrics).find_pairs(request), expected[mode]);
      }
      --others_running;
    });
  }
  Metrics metrics;
  Hierarchy_query query(*long_solves, metrics);
  do {
    ExpectSamePairs(query.find_pairs(request), expected[0]);
  } while (others_running > 0);
  for (std::thread& other : others) other.join();
  EXPECT_FALSE(is_customized(model_of(0, true), meters));
  ExpectSamePairs(query.find_pairs(request), expected[0]);
}

TEST(Hierarchy, ATimeOnCostsThatDependOnItAndRoadClosuresKeepThePlainSearch) {
  std::mt19937 random(5);
  const TestNetwork town(RandomStreetMap(random, {.traffic = true}));
  tn::View view(town->values());
  view.set_hierarchy(town->SharedHierarchy());
  const int32_t travel_time = town.AttributeId(L"TravelTime");
  const std::vector<Search_location> places{{{.junction = 0}}, {{.junction = town->graph().JunctionCount() - 1}}};
  // Nor does a route of many legs customize the travel mode for such a time.
  Rt_search many(view, travel_time);
  many.search({&places[0], 1}, {&places[1], 1}, Search_time::depart_at(TimeOfDay{45000.3}),
              plain_searches_worth_customizing);
  EXPECT_EQ(many.metrics().hierarchy_searches, 0);
  EXPECT_EQ(many.metrics().plain_for_time_of_day, 1);
  EXPECT_FALSE(many.customize_for(plain_searches_worth_customizing, Search_time::depart_at(TimeOfDay{45000.3})));
  EXPECT_FALSE(is_customized(Cost_model(view, travel_time), {}));
  serving_metric(Cost_model(view, travel_time), {});
  serving_metric(Cost_model(view, town.AttributeId(L"Minutes")), {});
  Rt_search routes(view, travel_time);
  const auto timed = routes.search({&places[0], 1}, {&places[1], 1}, Search_time::depart_at(TimeOfDay{45000.3}));
  EXPECT_EQ(routes.metrics().hierarchy_searches, 0);
  const auto untimed = routes.search({&places[0], 1}, {&places[1], 1});
  EXPECT_EQ(routes.metrics().hierarchy_searches, 1);
  ASSERT_TRUE(timed && untimed);
  EXPECT_NEAR(untimed->cost.value,
              Rt_search(tn::View(town->values()), travel_time).search({&places[0], 1}, {&places[1], 1})->cost.value,
              kCostTolerance);
  // A time on a cost that does not depend on it changes nothing.
  Rt_search by_minutes(view, town.AttributeId(L"Minutes"));
  by_minutes.search({&places[0], 1}, {&places[1], 1}, Search_time::depart_at(TimeOfDay{45000.3}));
  EXPECT_EQ(by_minutes.metrics().hierarchy_searches, 1);
  // Unless it adds up an attribute that does.
  const int32_t minutes = town.AttributeId(L"Minutes");
  serving_metric(Cost_model(view, minutes), {{travel_time}});
  const Od_settings at_a_time{{travel_time}, Search_time::depart_at(TimeOfDay{45000.3})};
  Od_search matrices(view, minutes);
  ExpectSameMatrices(matrices.run(places, places, at_a_time),
                     Od_search(tn::View(town->values()), minutes).run(places, places, at_a_time));
  EXPECT_EQ(matrices.metrics().hierarchy_searches, 0);
  EXPECT_EQ(matrices.metrics().plain_for_time_of_day, 1);
  matrices.run(places, places, {{travel_time}});
  EXPECT_GT(matrices.metrics().hierarchy_searches, 0);

  tn::View closed = view;
  closed.set_road_closures({0}, 2);
  Rt_search around(closed, travel_time);
  around.search({&places[0], 1}, {&places[1], 1}, {}, plain_searches_worth_customizing);
  EXPECT_EQ(around.metrics().hierarchy_searches, 0);
  EXPECT_FALSE(around.customize_for(plain_searches_worth_customizing));
  EXPECT_EQ(around.metrics().plain_for_road_closures, 1);
}

// A solve whose searches are each too few to pay for customizing, but enough together, customizes the travel mode
// ahead of them, and then a matrix of a few places takes it.
TEST(Hierarchy, ASolveOfEnoughSearchesCustomizesAheadForItsSmallOnes) {
  std::mt19937 random(9);
  const TestNetwork town(RandomStreetMap(random, {.turn_delays = true}));
  const std::vector<Search_location> locations = RandomLocationsOnStreets(random, town, 6);
  const int32_t minutes = town.AttributeId(L"Minutes");
  const tn::View plain(town->values());
  tn::View view = plain;
  view.set_hierarchy(town->SharedHierarchy());
  Rt_search routes(view, minutes);
  EXPECT_FALSE(routes.customize_for(plain_searches_worth_customizing - 1));
  EXPECT_FALSE(is_customized(Cost_model(view, minutes), {}));
  EXPECT_TRUE(routes.customize_for(plain_searches_worth_customizing));
  EXPECT_TRUE(is_customized(Cost_model(view, minutes), {}));
  EXPECT_EQ(routes.metrics().hierarchy_searches, 0);
  Od_search matrices(tn::View(view), minutes);
  ExpectSameMatrices(matrices.run(locations, locations), Od_search(plain, minutes).run(locations, locations));
  EXPECT_GT(matrices.metrics().hierarchy_searches, 0);
}

}  // namespace
}  // namespace kovu::rz

namespace kovu::rz {
namespace {

using namespace test;

class HierarchyOnRealNetworks : public testing::TestWithParam<const char*> {};

TEST_P(HierarchyOnRealNetworks, GivesThePlainAndTheKnownCostsInEveryTravelMode) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets(GetParam());
  const KnownCosts known(GetParam());
  const std::vector<RealPlace> places = streets.Places();
  for (const TravelModeSettings& mode : streets->schema().travel_modes) {
    SCOPED_TRACE(ToUtf8(mode.name));
    const tn::View plain = ViewOf(*streets.network(), mode);
    tn::View view = plain;
    view.set_hierarchy(streets->SharedHierarchy());
    const int32_t impedance = streets->schema().Attribute(mode.impedance_attribute).id;
    const std::vector<int32_t> meters{streets->schema().Attribute(L"Meters").id};
    const std::vector<Search_location> locations = LocationsOf(view, places);
    serving_metric(Cost_model(view, impedance), meters);
    Od_search matrices(view, impedance);
    const Od_matrices found = matrices.run(locations, locations, {meters});
    EXPECT_GE(matrices.metrics().hierarchy_searches, std::ssize(locations));
    ExpectSameMatrices(found, Od_search(plain, impedance).run(locations, locations, {meters}));
    for (size_t origin = 0; origin < places.size(); ++origin) {
      for (size_t destination = 0; destination < places.size(); ++destination) {
        const auto expected = known.Between(mode.name, places[origin].name, places[destination].name);
        if (!expected) continue;
        EXPECT_NEAR(found.impedance.get_value(origin, destination).value_or(ImpedanceUnits{-1}).value, *expected,
                    KnownCosts::Tolerance(*expected));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streets, HierarchyOnRealNetworks, testing::Values("liechtenstein", "moscow"));

}  // namespace
}  // namespace kovu::rz
