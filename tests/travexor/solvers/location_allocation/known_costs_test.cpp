// Allocations on random streets against the plain Dijkstra and the best of all facility subsets, and on a real town
// against its known costs.

#include <algorithm>
#include <bit>
#include <limits>
#include <map>

#include "tests/support/basics/test_data.h"
#include "tests/support/solving/solver_rules.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/rules_on_network.h"
#include "travexor/solvers/location_allocation/location_allocation_solver.h"

namespace kovu::test {
namespace {

// Solves small location-allocation problems and holds each answer against costs reckoned apart
// from the solver. For random towns, RandomAllocation builds streets, rules and analysis from one
// seed; a test sets options through it, solves, and reads the result tables back. ChosenOf turns
// the facility table into a bit mask, and Score rates such a mask with the costs that Cost finds.
// IDs in the tables count from one and the vectors from zero, so the code shifts by one wherever
// they meet.
constexpr int kFacilities = 6;
constexpr int kDemandPoints = 14;

// The members are built in the order of their declaration, and that order matters: the town draws
// from `random`, the rules draw from it next and read the town's map, and the analysis takes the
// town's network. Moving a member changes the draws of every seed, or reads something not yet
// built.
struct RandomAllocation {
  explicit RandomAllocation(unsigned seed)
      : random(seed),
        // Traffic gives most rules a travel time and a time of day, at which the solver must search.
        town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1, .traffic = seed % 3 != 2})),
        rules(RandomSolverRules(random, town.map())),
        analysis(town.network(), Make<RZLocationAllocationSolver>()) {
    ApplyRules(analysis, town, rules);
    for (int f = 0; f < kFacilities; ++f) {
      // Two draws from one generator: in separate statements, so that every compiler takes them in the same order.
      const MapPlace& place = facilities.emplace_back(RandomPlace(random, town.map()));
      // Capacities are whole numbers from 3 to 8 and weights from 1 to 4. Three facilities thus
      // hold 9 to 24, while the fourteen demand points weigh 14 to 56, so capacity often runs
      // short.
      const double capacity = 3.0 + random() % 6;
      analysis.AddPlace(L"Facilities", town, place, {{L"Capacity", capacity}});
    }
    for (int d = 0; d < kDemandPoints; ++d) {
      weights.push_back(1.0 + random() % 4);
      analysis.AddPlace(L"DemandPoints", town, demand.emplace_back(RandomPlace(random, town.map())),
                        {{L"Weight", weights.back()}});
    }
  }

  // Lets a test set solver options as la->put_...; Cost reads the direction from this same solver.
  RZLocationAllocationSolver* operator->() const { return analysis.settings<RZLocationAllocationSolver>().get(); }

  /// By the plain Dijkstra, in the direction of travel.
  std::optional<double> Cost(int facility, int demand_point) const {
    // Read anew at each call, so the travel direction must be set before costs are asked for.
    const bool from_facility = analysis.settings<RZLocationAllocationSolver>()->settings().FacilitiesAreOrigins();
    const MapPlace& f = facilities[facility];
    const MapPlace& d = demand[demand_point];
    const std::optional<MapAnswer> answer =
        from_facility ? PlainDijkstra(town.map(), rules, f, d) : PlainDijkstra(town.map(), rules, d, f);
    if (!answer) return std::nullopt;
    return answer->cost;
  }

  /// Unserved weight first, then weighted cost, of each demand point at its cheapest facility of `chosen` within
  /// `cutoff`.
  std::pair<double, double> Score(uint32_t chosen, double cutoff) const {
    // Pairs are compared by their first part, then their second. If a point of weight 3 is served
    // at cost 5 and one of weight 2 is out of reach, the score is {2, 15}.
    std::pair<double, double> score{0, 0};
    for (int d = 0; d < kDemandPoints; ++d) {
      std::optional<double> best;
      for (int f = 0; f < kFacilities; ++f) {
        const std::optional<double> cost = Cost(f, d);
        // A cost equal to the cutoff still counts as served. Bit f of `chosen` stands for
        // facilities[f].
        if ((chosen >> f & 1) && cost && *cost <= cutoff && (!best || *cost < *best)) best = cost;
      }
      best ? score.second += weights[d]** best : score.first += weights[d];
    }
    return score;
  }

  std::mt19937 random;
  TestNetwork town;
  MapRules rules;
  Analysis analysis;
  std::vector<MapPlace> facilities;
  std::vector<MapPlace> demand;
  std::vector<double> weights;
};

// Sets bit f when row f of the table has type 3: rows 0 and 2 give 1 + 4 = 5. This relies on the
// rows keeping the order in which the facilities were added.
uint32_t ChosenOf(const Analysis& analysis) {
  uint32_t chosen = 0;
  const std::vector<int32_t> types = analysis.Column<int32_t>(L"Facilities", L"FacilityType");
  for (int f = 0; f < kFacilities; ++f) {
    if (types[f] == 3) chosen |= 1u << f;
  }
  return chosen;
}

TEST(LocationAllocationSolver, AllocatesByThePlainDijkstraInBothDirections) {
  int lines = 0;
  for (unsigned seed = 0; seed < 12; ++seed) {
    SCOPED_TRACE(seed);
    RandomAllocation la(seed);
    // Seeds 2, 5, 8 and 11. The town takes traffic by the same remainder, so the runs with a
    // cutoff are those without traffic; seeds 5 and 8 go from the facilities, 2 and 11 to them.
    const bool coverage = seed % 3 == 2;
    // The limit follows the unit of the impedance. Without coverage the largest double lets Score
    // accept whatever route the plain Dijkstra finds.
    const double cutoff =
        coverage ? (la.rules.impedance == MapCost::kMeters ? 900 : 16) : std::numeric_limits<double>::max();
    // Towns in traffic at a time on a weekday go each way: seeds 0 and 4 from the facilities, 6 to them.
    la->put_TravelDirection(seed % 4 < 2 ? TravelDirection::kFromFacility : TravelDirection::kToFacility);
    la->put_NumberFacilitiesToLocate(2);
    if (coverage) {
      la->put_ProblemType(LocationAllocationProblemType::kMaximizeCoverage);
      la->put_DefaultCutoff(cutoff);
    }
    ASSERT_OK(la.analysis.Solve());
    const std::wstring total = L"Total_" + ImpedanceName(la.rules);
    const std::vector<int32_t> facility_ids = la.analysis.Column<int32_t>(L"LALines", L"FacilityID");
    const std::vector<int32_t> demand_ids = la.analysis.Column<int32_t>(L"LALines", L"DemandID");
    const std::vector<double> costs = la.analysis.Column<double>(L"LALines", total);
    const uint32_t chosen = ChosenOf(la.analysis);
    for (size_t k = 0; k < costs.size(); ++k) {
      const int f = facility_ids[k] - 1;
      const int d = demand_ids[k] - 1;
      EXPECT_TRUE(chosen >> f & 1);
      const std::optional<double> expected = la.Cost(f, d);
      // An assertion, not an expectation, because the next line reads the value.
      ASSERT_TRUE(expected.has_value());
      EXPECT_NEAR(costs[k], *expected, 1e-6);
      EXPECT_LE(costs[k], cutoff);
      // Nothing chosen is nearer.
      for (int g = 0; g < kFacilities; ++g) {
        const std::optional<double> other = la.Cost(g, d);
        if ((chosen >> g & 1) && other) {
          EXPECT_GE(*other, costs[k] - 1e-6);
        }
      }
    }
    lines += static_cast<int>(costs.size());
    // No two facilities do better.
    const std::pair<double, double> found = la.Score(chosen, cutoff);
    for (uint32_t other = 0; other < 1u << kFacilities; ++other) {
      // Of the 64 masks, the 15 with two bits set remain, the solver's own choice among them.
      if (std::popcount(other) != 2) continue;
      const std::pair<double, double> score = la.Score(other, cutoff);
      // Less unserved weight wins outright; weighted cost decides only when the unserved weights
      // agree. Against {2, 15}, both {1, 40} and {2, 14} would be better, but {3, 1} would not.
      // The tolerances keep rounding in the sums from passing for a better choice.
      EXPECT_FALSE(score.first < found.first - 1e-9 ||
                   (std::abs(score.first - found.first) < 1e-9 && score.second < found.second - 1e-6))
          << other;
    }
  }
  // The twelve towns have 12 * 14 = 168 demand points, so this makes sure that the checks on lines
  // had enough to work on.
  EXPECT_GT(lines, 100);
}

TEST(LocationAllocationSolver, KeepsCapacitiesAndGroups) {
  int grouped = 0;
  int full = 0;
  for (unsigned seed = 20; seed < 26; ++seed) {
    SCOPED_TRACE(seed);
    RandomAllocation la(seed);
    la->put_NumberFacilitiesToLocate(3);
    const double cutoff = la.rules.impedance == MapCost::kMeters ? 1200 : 20;
    la->put_DefaultCutoff(cutoff);
    // Seeds 20, 22 and 24 test capacities; 21, 23 and 25 test groups under the solver's default
    // problem type.
    const bool capacitated = seed % 2 == 0;
    std::vector<int32_t> group;
    if (capacitated) {
      la->put_ProblemType(LocationAllocationProblemType::kMaximizeCapacitatedCoverage);
    } else {
      // Three demand points that at least one facility can serve whole, so that the group can be served.
      for (int f = 0; f < kFacilities && group.empty(); ++f) {
        for (int d = 0; d < kDemandPoints && group.size() < 3; ++d) {
          // A point with no route counts as just past the cutoff, so one comparison covers both
          // cases.
          if (la.Cost(f, d).value_or(cutoff + 1) <= cutoff) group.push_back(d + 1);
        }
        // Fewer than three points within reach of this facility are dropped before the next is
        // tried, so members found from different facilities never mix.
        if (group.size() < 3) group.clear();
      }
      // The group is named after the demand points are added, since choosing its members needs
      // their costs.
      for (int32_t id : group) la.analysis.Edit(L"DemandPoints", id, {{L"GroupName", std::wstring(L"g")}});
    }
    ASSERT_OK(la.analysis.Solve());
    const std::vector<int32_t> facility_ids = la.analysis.Column<int32_t>(L"LALines", L"FacilityID");
    const std::vector<int32_t> demand_ids = la.analysis.Column<int32_t>(L"LALines", L"DemandID");
    const std::vector<double> weights = la.analysis.Column<double>(L"LALines", L"Weight");
    const std::vector<double> capacities = la.analysis.Column<double>(L"Facilities", L"Capacity");
    std::map<int32_t, double> load;
    std::map<int32_t, int32_t> group_facility;
    for (size_t k = 0; k < facility_ids.size(); ++k) {
      load[facility_ids[k]] += weights[k];
      EXPECT_LE(la.Cost(facility_ids[k] - 1, demand_ids[k] - 1).value(), cutoff);
      // Keyed by demand point, so the size of the map is the number of group members that were
      // served.
      if (std::ranges::count(group, demand_ids[k]) > 0) group_facility[demand_ids[k]] = facility_ids[k];
    }
    if (capacitated) {
      for (const auto& [id, weight] : load) {
        EXPECT_LE(weight, capacities[id - 1]);
        // Counts facilities filled to the brim. With whole weights and capacities, a load above
        // capacity - 1 that is not over capacity equals it: at capacity 6, a load of 6 counts and
        // 5 does not.
        full += weight > capacities[id - 1] - 1;
      }
    } else if (!group.empty() && !group_facility.empty()) {
      ++grouped;
      // A group goes whole to one facility, or not at all.
      EXPECT_EQ(group_facility.size(), group.size());
      for (const auto& [id, facility] : group_facility) EXPECT_EQ(facility, group_facility.begin()->second);
    } else if (!group.empty()) {
      // Left out only when no chosen facility reaches every member within the cutoff.
      const uint32_t chosen = ChosenOf(la.analysis);
      for (int f = 0; f < kFacilities; ++f) {
        const bool serves_all =
            std::ranges::all_of(group, [&](int32_t id) { return la.Cost(f, id - 1).value_or(cutoff + 1) <= cutoff; });
        EXPECT_FALSE((chosen >> f & 1) && serves_all) << f;
      }
    }
  }
  // Without these two counts the test could pass though no group was ever served and no facility
  // ever filled.
  EXPECT_GT(grouped, 0);
  EXPECT_GT(full, 0);
}

TEST(LocationAllocationOnRealStreets, AllocatesAtTheKnownCostsInBothDirections) {
  SKIP_WITHOUT_TEST_DATA();
  constexpr size_t kSites = 5;
  constexpr size_t kHomes = 12;
  const RealStreets streets("liechtenstein");
  const KnownCosts known("liechtenstein");
  const std::vector<RealPlace> places = streets.Places();
  const TravelModeSettings& mode = streets->schema().travel_modes.front();
  for (const TravelDirection direction : {TravelDirection::kFromFacility, TravelDirection::kToFacility}) {
    SCOPED_TRACE(static_cast<int>(direction));
    // A new analysis for each direction, so that nothing of the first solve carries over to the
    // second.
    Analysis analysis(streets.network(), Make<RZLocationAllocationSolver>());
    analysis.UseTravelMode(mode.name);
    analysis.KeepLocations();
    RZLocationAllocationSolver& la = *analysis.settings<RZLocationAllocationSolver>();
    ASSERT_OK(la.put_UseHierarchy(false));
    ASSERT_OK(la.put_TravelDirection(direction));
    ASSERT_OK(la.put_NumberFacilitiesToLocate(2));
    // The first five places become facilities 1 to 5, the next twelve demand points 1 to 12.
    for (size_t i = 0; i < kSites + kHomes; ++i)
      analysis.Add(i < kSites ? L"Facilities" : L"DemandPoints", places[i].point);
    ASSERT_OK(analysis.Solve());
    const auto cost = [&](int32_t facility, int32_t demand) {
      const std::wstring& site = places[facility - 1].name;
      // Demand point 1 is places[5], the first after the sites. The table of known costs is asked
      // from start to end, so the names change places with the direction.
      const std::wstring& home = places[kSites + demand - 1].name;
      return direction == TravelDirection::kFromFacility ? known.Between(mode.name, site, home)
                                                         : known.Between(mode.name, home, site);
    };
    const std::vector<int32_t> facility_ids = analysis.Column<int32_t>(L"LALines", L"FacilityID");
    const std::vector<int32_t> demand_ids = analysis.Column<int32_t>(L"LALines", L"DemandID");
    const std::vector<double> costs = analysis.Column<double>(L"LALines", L"Total_" + mode.impedance_attribute);
    // Every home that some site reaches has its line.
    size_t reached = 0;
    for (int32_t d = 1; d <= static_cast<int32_t>(kHomes); ++d) {
      bool any = false;
      for (int32_t f = 1; f <= static_cast<int32_t>(kSites); ++f) any = any || cost(f, d).has_value();
      reached += any;
    }
    // `reached` looks at all five sites, not just the two chosen, so the choice must also leave
    // out no home that another site could reach. The assertion stops the test before the lines are
    // compared one by one.
    ASSERT_EQ(costs.size(), reached);
    const std::vector<int32_t> types = analysis.Column<int32_t>(L"Facilities", L"FacilityType");
    for (size_t k = 0; k < costs.size(); ++k) {
      EXPECT_NEAR(costs[k], cost(facility_ids[k], demand_ids[k]).value(), KnownCosts::Tolerance(costs[k]));
      for (int32_t f = 1; f <= static_cast<int32_t>(kSites); ++f) {
        // Nothing chosen is nearer.
        if (types[f - 1] == 3) {
          // value() throws if the table has no cost for the pair, so each chosen site must have a
          // known cost for every home that has a line, whichever site serves it.
          EXPECT_GE(cost(f, demand_ids[k]).value() + 1e-5, costs[k]);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kovu::test
