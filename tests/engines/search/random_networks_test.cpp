// All three searches against the plain Dijkstra.

#include <random>

#include "engines/search/cf_search.h"
#include "engines/search/od_search.h"
#include "engines/search/pair_search.h"
#include "engines/search/rt_search.h"
#include "engines/search/search_space.h"
#include "tests/engines/search/random_trial.h"

namespace kovu::rz {
namespace {

using namespace test;

// A random network, rules and places, in the terms of both searches.
class Trial {
 public:
  // The draws from `random` are made in a fixed order (rules, direction, places), so the same
  // generator state gives the same trial; reordering them changes what a seed stands for.
  Trial(std::mt19937& random, const TestNetwork& town) : town_(town), rules_(RandomRules(random, town.map())) {
    if (rules_.u_turns == 3) rules_.u_turns = 0;
    // An empty `toll_usage` compares as less than 0, so only a set, positive one is dropped, and a
    // trial never has both that and a time.
    if (rules_.time && rules_.toll_usage > 0) rules_.toll_usage.reset();
    // Arriving by a time needs a time: without one, `backward` stays false and, because of the
    // short circuit, nothing is drawn from the generator.
    rules_.backward = rules_.time && random() % 2;
    places_ = RandomPlacesOnStreets(random, town.map(), 5);
    for (const MapPlace& place : places_) locations.push_back(SearchLocationOf(town, place));
    // Index i of `locations` matches index i of `places_`, and this default location takes the one
    // index past them, which `Expected` answers without a search.
    locations.emplace_back();
  }

  tn::View View() const { return ViewOfRules(town_, rules_); }
  int32_t Impedance() const { return town_.AttributeId(ImpedanceName(rules_)); }
  // `backward` decides which end the clock is fixed at. Without a time it is false, so the result
  // is then a departure made from infinity.
  Search_time Time() const {
    return (rules_.backward ? Search_time::arrive_by
                            : Search_time::depart_at)(TimeOfDay{rules_.time.value_or(infinity)});
  }

  /// `spent` is spent where the path sets out, or where it arrives by the time, and moves its clock.
  std::optional<double> Expected(size_t origin, size_t destination, double spent = 0) const {
    // The index one past the places is the location off the network, so no path to or from it is
    // expected.
    if (origin == places_.size() || destination == places_.size()) return std::nullopt;
    MapRules rules = rules_;
    // Costs are in minutes and the clock in days: 36 spent moves the clock by 0.025, later for a
    // departure and earlier for an arrival. The change is made on a copy, so the trial's own rules
    // stay as drawn.
    if (rules.time) *rules.time += (rules.backward ? -spent : spent) / 1440;
    return PlainCost(town_, rules, places_[origin], places_[destination]);
  }

  // What the path costs on the platform's own terms, once it is seen to be connected.
  double Replay(const tn::View& view, const Traversal_result& path, double spent = 0) const {
    // `path.origin` and `path.destination` must be indices into the trial's `locations`; a caller
    // that searched a shorter or different list has to set them first.
    const tn::Network_position& start = locations[path.origin].position;
    const tn::Network_position& end = locations[path.destination].position;
    // The steps are collected in the order of travel and priced only later, since with a time the
    // price depends on the clock, and the clock may have to run from the far end. They refer to
    // the elements of `path`, which must live until the loop below is done.
    std::vector<std::function<double(When)>> steps;
    const auto pass = [&](JunctionIndex junction) {
      // A position with no junction of its own has no junction value to pay.
      if (junction == kNoIndex) return;
      steps.push_back(
          [&, junction](When) { return view.barriers().JunctionValue(view.values(), Impedance(), junction); });
    };
    pass(start.junction);
    const Traversal_result::Element* before = nullptr;
    for (const Traversal_result::Element& on : path.elements) {
      if (before) {
        // Consecutive elements must share a junction, the earlier one running to its very end and
        // the later one starting at 0, so only the first may begin and only the last may stop
        // partway along its edge.
        EXPECT_TRUE(before->edge.ToJunction() == on.edge.FromJunction() && before->to == 1 && on.from == 0);
        pass(on.edge.FromJunction().index());
      }
      // The order within an element matters to the clock: the junction, then the turn onto the
      // edge, then the edge itself. Only the edge is priced by the time.
      if (on.turn) steps.push_back([&](When) { return view.values().Value(on.turn, Impedance()); });
      steps.push_back([&](When when) {
        return view.barriers().ArcValue(view.values(), Impedance(), on.edge.arc(), {on.from, on.to}, when);
      });
      before = &on;
    }
    // A path without elements has paid for its one junction already, as the start; paying here too
    // would count it twice.
    if (before) pass(end.junction);
    EXPECT_TRUE(before || start.junction == end.junction);

    // With an arrival time the clock is known only at the destination, so the steps are priced
    // from the last one back.
    if (rules_.backward) std::ranges::reverse(steps);
    double cost = 0;
    // A step is priced at the clock before its own cost is added. With 10 spent beforehand and 26
    // on earlier steps, the clock has moved 36/1440 = 0.025 days. `spent` moves the clock but is
    // not part of the returned cost.
    for (const auto& step : steps)
      cost += step({rules_.time ? Time().at(Days{(spent + cost) / 1440}).days : 0, Time().direction()});
    return cost;
  }

  /// The places, and one that is not on the network.
  std::vector<Search_location> locations;

 private:
  // Held by reference, so the network must outlive the trial.
  const TestNetwork& town_;
  MapRules rules_;
  std::vector<MapPlace> places_;
};

// Compares a single-pair search and a matrix run from either side with `Expected` for each ordered
// pair, including a place to itself and the location off the network, where a result must be
// absent on both sides.
void CheckLegsAndMatrices(const Trial& trial) {
  const tn::View view = trial.View();
  const auto& locations = trial.locations;
  Rt_search legs(view, trial.Impedance());
  Od_search matrices(view, trial.Impedance());
  // Accumulating the impedance itself checks the adding up against the search.
  const auto forward = matrices.run(locations, locations, {{trial.Impedance()}, trial.Time(), Search_side::origins});
  const auto backward =
      matrices.run(locations, locations, {{trial.Impedance()}, trial.Time(), Search_side::destinations});
  for (size_t origin = 0; origin < locations.size(); ++origin) {
    for (size_t destination = 0; destination < locations.size(); ++destination) {
      SCOPED_TRACE(testing::Message() << origin << " to " << destination);
      const std::optional<double> expected = trial.Expected(origin, destination);
      for (const Od_matrices* run : {&forward, &backward}) {
        const std::optional<ImpedanceUnits> impedance = run->impedance.get_value(origin, destination);
        const std::optional<AttributeUnits> accumulated = run->accumulated[0].get_value(origin, destination);
        ExpectSame(impedance ? std::optional(impedance->value) : std::nullopt, expected);
        ExpectSame(accumulated ? std::optional(accumulated->value) : std::nullopt, expected);
      }
      auto leg = legs.search({&locations[origin], 1}, {&locations[destination], 1}, trial.Time());
      ExpectSame(leg ? std::optional(leg->cost.value) : std::nullopt, expected);
      if (!leg) continue;
      // The leg was searched over lists of one location, so its own indices do not refer to the
      // trial's list; `Replay` needs the real ones.
      leg->origin = origin;
      leg->destination = destination;
      EXPECT_NEAR(trial.Replay(view, *leg), leg->cost.value, kCostTolerance);
    }
  }
}

// The added cost of the end where the clock starts: where the route sets out, or where it arrives by the time.
double SpentBefore(const Trial& trial, bool to_facility, const Search_location& incident,
                   const Search_location& facility) {
  // Going to the facility, a departure starts the clock at the incident and an arrival at the
  // facility; going from the facility, it is the other way round. Comparing the two flags covers
  // the four cases.
  return (trial.Time().is_arrival() == to_facility ? facility : incident).added_cost.value;
}

// Works out the answer by trying each facility for each incident, then compares the costs rank by
// rank and replays the paths found.
void CheckClosestFacilities(std::mt19937& random, const Trial& trial) {
  std::vector<Search_location> incidents = trial.locations;
  std::vector<Search_location> facilities = trial.locations;
  // Keeps the first 2 to 6 locations, so a facility's index still names the same place in the
  // trial.
  facilities.resize(2 + random() % 5);
  // Scales the random cutoffs and added costs to the network, with 5 as the fallback if the first
  // pair is not connected. The 0.01 keeps the ranges from being empty when that path costs
  // nothing.
  const double typical = trial.Expected(0, 1).value_or(5) + 0.01;
  for (auto* side : {&incidents, &facilities}) {
    for (Search_location& location : *side) {
      if (random() % 2) location.cutoff = ImpedanceUnits{std::uniform_real_distribution(0.0, 3 * typical)(random)};
      if (random() % 2) location.added_cost = ImpedanceUnits{std::uniform_real_distribution(0.0, typical)(random)};
      location.target_count = 1 + random() % 3;
    }
  }
  const bool to_facility = random() % 2;
  const tn::View view = trial.View();
  Cf_search search(view, trial.Impedance());
  const auto closest = search.run(incidents, facilities, {to_facility, trial.Time()});
  for (size_t i = 0; i < incidents.size(); ++i) {
    std::vector<double> expected;
    for (size_t f = 0; f < facilities.size(); ++f) {
      const double spent = SpentBefore(trial, to_facility, incidents[i], facilities[f]);
      // An unreachable facility costs infinity, which the strict comparison below rejects even
      // when neither end has a finite cutoff.
      const double path = (to_facility ? trial.Expected(i, f, spent) : trial.Expected(f, i, spent)).value_or(infinity);
      const double cost = path + incidents[i].added_cost.value + facilities[f].added_cost.value;
      // The cutoff applies to the total with both added costs, and the smaller of the two cutoffs
      // counts. A path of 4 with 1 and 2 added costs 7: it is kept under cutoffs of 8 and 9, but
      // dropped under 8 and 7.
      if (cost < std::min(incidents[i].cutoff, facilities[f].cutoff).value) expected.push_back(cost);
    }
    std::ranges::sort(expected);
    // The number of results is limited by the incident's count; the one drawn for the facility
    // plays no part in the expectation.
    expected.resize(std::min<size_t>(expected.size(), incidents[i].target_count));
    // Stops this check on a mismatch, since the loop below reads `closest[i]` at each expected
    // rank.
    ASSERT_EQ(closest[i].size(), expected.size());
    for (size_t rank = 0; rank < expected.size(); ++rank) {
      const auto [f, cost] = closest[i][rank];
      EXPECT_NEAR(cost.value, expected[rank], kCostTolerance);
      // Asked again, a path that the run read off its tree is searched anew.
      for (int asked = 0; asked < 2; ++asked) {
        const double spent = SpentBefore(trial, to_facility, incidents[i], facilities[f]);
        // The replay covers the path alone, so both added costs go on top; the one spent where the
        // clock starts also goes in as `spent`, to shift the clock.
        EXPECT_NEAR(trial.Replay(view, search.get_traversal(i, f), spent) + incidents[i].added_cost.value +
                        facilities[f].added_cost.value,
                    cost.value, kCostTolerance);
      }
    }
  }
}

// Several facilities for each incident, with cutoffs, added costs and curb approaches: searched from the facilities,
// the run finds the same facilities, in the same order, by paths of the same cost as from the incidents.
void CheckClosestFacilitiesFromBothSides(std::mt19937& random, const Trial& trial) {
  // The lists are copied from the front of the trial's locations, so the indices in the paths
  // found can go to `Replay` unchanged.
  std::vector<Search_location> incidents = trial.locations;
  std::vector<Search_location> facilities(trial.locations.begin(), trial.locations.begin() + 2 + random() % 3);
  const double typical = trial.Expected(0, 1).value_or(5) + 0.01;
  for (auto* side : {&incidents, &facilities}) {
    for (Search_location& location : *side) {
      // The cutoffs start at the typical cost rather than at 0, which leaves room for several
      // facilities per incident to compare in order.
      if (random() % 2) location.cutoff = ImpedanceUnits{std::uniform_real_distribution(typical, 3 * typical)(random)};
      if (random() % 3 == 0) location.added_cost = ImpedanceUnits{std::uniform_real_distribution(0.0, typical)(random)};
      if (random() % 2) location.curb_approach = static_cast<Curb_approach>(random() % 4);
      location.target_count = 2 + random() % 3;
    }
  }
  const bool to_facility = random() % 2;
  const tn::View view = trial.View();
  // Two separate searches, because the paths of both runs are read side by side after both have
  // finished.
  Cf_search from_incidents(view, trial.Impedance());
  Cf_search from_facilities(view, trial.Impedance());
  // The two runs differ only in the last flag, the side searched from; the empty time leaves both
  // without a clock.
  const auto expected = from_incidents.run(incidents, facilities, {to_facility, {}, true});
  const auto closest = from_facilities.run(incidents, facilities, {to_facility, {}, false});
  ASSERT_EQ(closest.size(), expected.size());
  for (size_t i = 0; i < incidents.size(); ++i) {
    ASSERT_EQ(closest[i].size(), expected[i].size()) << "incident " << i;
    for (size_t rank = 0; rank < expected[i].size(); ++rank) {
      const auto [f, cost] = closest[i][rank];
      ASSERT_EQ(f, expected[i][rank].index) << "incident " << i << ", rank " << rank;
      EXPECT_NEAR(cost.value, expected[i][rank].cost.value, kCostTolerance);
      const Traversal_result path = from_facilities.get_traversal(i, f);
      const Traversal_result expected_path = from_incidents.get_traversal(i, f);
      EXPECT_EQ(path.origin, expected_path.origin);
      EXPECT_EQ(path.destination, expected_path.destination);
      EXPECT_NEAR(path.cost.value, expected_path.cost.value, kCostTolerance);
      // Where two paths cost the same, either may be read. A replay goes by the trial's time, these searches by none.
      if (!trial.Time().is_given()) {
        // The cost of a traversal leaves out the added costs, unlike the cost in `closest`, so the
        // replay is compared with nothing added.
        EXPECT_NEAR(trial.Replay(view, path), expected_path.cost.value, kCostTolerance);
      }
    }
  }
}

// The parameter is the first seed of a series, which also fixes the kind of network.
class RandomNetworks : public testing::TestWithParam<int> {};

TEST_P(RandomNetworks, AllSearchesAgreeWithThePlainDijkstra) {
  // Steps of 4 keep `seed % 4` constant within a test: parameter 3 runs 3, 7, up to 119, all with
  // turn delays and traffic, while parameter 0 has neither. `HasFailure` is needed because a
  // failed ASSERT in a helper returns only from that helper.
  for (int seed = GetParam(); seed < 120 && !HasFailure(); seed += 4) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1, .traffic = seed % 4 >= 2}));
    // The rounds share one network and one generator, so repeating a failed round means running
    // the rounds before it from the same seed.
    for (int round = 0; round < 10 && !HasFailure(); ++round) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round);
      const Trial trial(random, town);
      CheckLegsAndMatrices(trial);
      CheckClosestFacilities(random, trial);
      CheckClosestFacilitiesFromBothSides(random, trial);
    }
  }
}

// The range must match the step of 4 in the loop: starting at 0 to 3, the series together cover
// the seeds 0 to 119 once each.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutTurnDelaysAndTraffic, RandomNetworks, testing::Range(0, 4));

// Paths are read for the first pairs in turn while they fit, from either side, and each that is given replays to its
// pair's cost in the direction of travel.
TEST(PairSearch, GivesThePathsOfThePairsThatFitInTheRoomAsked) {
  std::mt19937 random(7);
  const TestNetwork town(RandomStreetMap(random, {}));
  const Trial trial(random, town);
  const tn::View view = trial.View();
  for (const auto& [room, from_rows] : {std::pair{size_t{0}, true},
                                        {size_t{1}, true},
                                        {size_t{20}, true},
                                        {size_t{1} << 30, true},
                                        {size_t{0}, false},
                                        {size_t{1}, false},
                                        {size_t{20}, false},
                                        {size_t{1} << 30, false}}) {
    SCOPED_TRACE(testing::Message() << "room " << room << (from_rows ? ", from the rows" : ", from the columns"));
    Search_space space(view, trial.Impedance(), {});
    // The clock has to be set on the model before the pairs are searched, as `find_pairs` is given
    // no time itself.
    space.model.set_time(trial.Time());
    const std::vector<Row_pairs> rows = find_pairs(
        space,
        {.rows = trial.locations, .columns = trial.locations, .search_from_rows = from_rows, .path_elements = room});
    // The room is charged for each path read until it runs out, so all but the longest path fit in it.
    size_t read = 0;
    size_t longest = 0;
    for (uint32_t row = 0; row < rows.size(); ++row) {
      // The paths belong to the first columns of the row, one for one, so there may be fewer of
      // them but not more.
      ASSERT_LE(rows[row].paths.size(), rows[row].columns.size());
      if (room == size_t{1} << 30) {
        // With room for 2^30 elements nothing should be left out, so each pair found must have its
        // path.
        EXPECT_EQ(rows[row].paths.size(), rows[row].columns.size()) << "row " << row;
      }
      for (size_t pair = 0; pair < rows[row].paths.size(); ++pair) {
        Traversal_result path = rows[row].paths[pair];
        // The copy gets the row and the column as its ends, because `Replay` looks them up in the
        // trial's locations.
        path.origin = row;
        path.destination = rows[row].columns[pair];
        EXPECT_NEAR(trial.Replay(view, path), rows[row].values[pair], kCostTolerance);
        read += path.elements.size();
        longest = std::max(longest, path.elements.size());
      }
    }
    // The path that uses up the room is no longer than the longest, so the rest must come to less
    // than the room. With room 20 and paths of 8, 9 and 7 elements, 24 - 9 = 15 passes. For room 0
    // the bound is 1, which still allows one path with elements.
    EXPECT_LT(read - longest, std::max<size_t>(room, 1));
  }
}

// Places on a point of their street that adds a cost, each way a different one, pay it once as they set out or arrive
// that way: the routes, the matrices from either side and the closest facilities cost what the plain Dijkstra does.
TEST(PointBarriers, APlaceOnAPointThatAddsACostPaysItOnce) {
  StreetMap map;
  map.nodes = {{.x = 0, .y = 0}, {.x = 1000, .y = 0}, {.x = 2000, .y = 0}};
  map.streets = {{.oid = 1, .nodes = {0, 1}, .name = L"Main", .minutes = {1, 1}},
                 {.oid = 2, .nodes = {1, 2}, .name = L"High", .minutes = {1, 1}}};
  const TestNetwork town(map);
  MapRules rules;
  // Both barriers sit at the middle of Main, exactly where the first place is. Counted in minutes,
  // going from it to the middle of High costs 0.5 + 3 + 0.5 = 4, and coming back costs 0.5 + 0.5 +
  // 2 = 3.
  rules.barriers = {{.kind = MapBarrier::Kind::kAdd, .value = 3, .street = 0, .from = 0.5, .to = 0.5},
                    {.kind = MapBarrier::Kind::kAdd, .value = 2, .street = 0, .against = true, .from = 0.5, .to = 0.5}};
  const std::vector<MapPlace> places = {
      {.street = 0, .position = 0.5}, {.street = 1, .position = 0.5}, {.street = 0, .position = 0.2}};
  std::vector<Search_location> locations;
  for (const MapPlace& place : places) locations.push_back(SearchLocationOf(town, place));
  // Asks for as many facilities as there are places, so the count does not cut off the farther
  // ones.
  for (Search_location& location : locations) location.target_count = static_cast<uint32_t>(places.size());
  const tn::View view = ViewOfRules(town, rules);
  const int32_t impedance = town.AttributeId(ImpedanceName(rules));
  Rt_search legs(view, impedance);
  Od_search matrices(view, impedance);
  for (const Search_side side : {Search_side::origins, Search_side::destinations}) {
    const Od_matrices found = matrices.run(locations, locations, {{impedance}, {}, side});
    for (size_t origin = 0; origin < places.size(); ++origin) {
      for (size_t destination = 0; destination < places.size(); ++destination) {
        if (origin == destination) continue;
        SCOPED_TRACE(testing::Message() << origin << " to " << destination);
        const std::optional<double> expected = PlainCost(town, rules, places[origin], places[destination]);
        const std::optional<ImpedanceUnits> cost = found.impedance.get_value(origin, destination);
        ExpectSame(cost ? std::optional(cost->value) : std::nullopt, expected);
        const auto leg = legs.search({&locations[origin], 1}, {&locations[destination], 1}, {});
        ExpectSame(leg ? std::optional(leg->cost.value) : std::nullopt, expected);
      }
    }
  }
  for (const bool to_facility : {true, false}) {
    Cf_search search(view, impedance);
    const auto closest = search.run(locations, locations, {to_facility});
    for (size_t i = 0; i < places.size(); ++i) {
      for (const auto& [f, cost] : closest[i]) {
        // The places serve as both incidents and facilities, so an incident may find itself; that
        // pair is not compared.
        if (f == i) continue;
        SCOPED_TRACE(testing::Message() << i << (to_facility ? " to " : " from ") << f);
        // Results are listed by incident either way, but when travel is from the facility, the
        // facility is the origin, so the arguments swap.
        const std::optional<double> expected =
            to_facility ? PlainCost(town, rules, places[i], places[f]) : PlainCost(town, rules, places[f], places[i]);
        ExpectSame(cost.value, expected);
      }
    }
  }
}

}  // namespace
}  // namespace kovu::rz
