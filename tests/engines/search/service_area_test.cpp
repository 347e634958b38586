// The service-area search against the plain Dijkstra, point by point along every street. The points lie inside
// the streets: a junction is reached without a part when no edge can be travelled from it. Where facilities have
// limits of their own, a point goes to the nearest of those that reach it within theirs. No part is a sliver of no
// length.

#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <span>

#include "engines/search/sa_search.h"
#include "engines/search/search_tree.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/rules_on_network.h"

namespace kovu::rz {
namespace {

using namespace test;

constexpr double kTolerance = 1e-6;

struct Reach {
  double cost = infinity;
  uint32_t facility = 0;
};

/// The least cost at fraction `y` of an edge along its digitized direction, by interpolation within the parts.
Reach Found(const Graph& graph, const std::vector<ServiceAreaEdge>& parts, EdgeIndex edge, double y) {
  Reach best;
  for (const ServiceAreaEdge& part : parts) {
    if (graph.EdgeOf(part.arc) != edge) continue;
    const bool against = graph.IsAgainst(part.arc);
    const double a = against ? 1 - part.from : part.from, b = against ? 1 - part.to : part.to;
    if (y < std::min(a, b) - 1e-12 || y > std::max(a, b) + 1e-12) continue;
    const double t = a == b ? 0 : (y - a) / (b - a);
    const double cost = (part.from_cost + t * (part.to_cost - part.from_cost)).value;
    if (cost < best.cost) best = {cost, part.facility};
  }
  return best;
}

/// A search of service areas from one facility on a town's streets under its rules, without restrictions and with
/// U-turns at dead ends only.
class FacilitySearch {
 public:
  FacilitySearch(StreetMap map, const MapRules& rules, MapPlace at)
      : town_(std::move(map)), rules_(rules), values_(*town_->SharedValues()) {
    values_.SetParameterValues(ParameterValues(rules_));
    view_.emplace(values_, tn::Backtrack_policy(3), std::span<const int32_t>{},
                  std::make_shared<Barriers>(BarriersOn(town_, rules_)));
    const Edge edge = town_.EdgeOf(at);
    place_ = edge.FractionAt(at.position);
    facility_ = {{.position = {.edge = {edge.arc(), place_}}}};
  }

  /// The parts reached from or toward the facility within `limit`.
  std::vector<ServiceAreaEdge> Run(double limit, bool from_facility) const {
    Sa_search search(*view_, town_.AttributeId(ImpedanceName(rules_)));
    return search.run(facility_, ImpedanceUnits{limit}, {.from_facility = from_facility});
  }

  const TestNetwork& town() const { return town_; }
  const Graph& graph() const { return view_->graph(); }
  /// The facility's place along its edge.
  double place() const { return place_; }

 private:
  TestNetwork town_;
  MapRules rules_;
  AttributeValues values_;
  std::optional<tn::View> view_;
  double place_ = 0;
  std::vector<Search_location> facility_;
};

/// A road of one street of 1 km, named Main, with the minutes that it takes each way.
StreetMap OneStreet(std::array<double, 2> minutes) {
  StreetMap map;
  map.nodes = {{.x = 0, .y = 0}, {.x = 1000, .y = 0}};
  map.streets = {{.oid = 1, .nodes = {0, 1}, .name = L"Main", .minutes = minutes}};
  return map;
}

class ServiceAreas : public testing::TestWithParam<int> {};

TEST_P(ServiceAreas, CostsAlongEveryStreetAreThoseOfThePlainDijkstra) {
  for (int seed = GetParam(); seed < 40 && !HasFailure(); seed += 4) {
    std::mt19937 random(seed);
    const TestNetwork town(RandomStreetMap(random, {.turn_delays = seed % 2 == 1}));
    MapRules rules = RandomSteadyRules(random, town.map());
    AttributeValues values = *town->SharedValues();
    values.SetParameterValues(ParameterValues(rules));
    std::vector<int32_t> restrictions;
    for (const std::wstring& name : RestrictionNames(rules)) restrictions.push_back(town.AttributeId(name));
    const tn::View view(values, static_cast<tn::Backtrack_policy>(rules.u_turns == 1 ? 3 : rules.u_turns), restrictions,
                        std::make_shared<Barriers>(BarriersOn(town, rules)));
    const int32_t impedance = town.AttributeId(ImpedanceName(rules));
    const Graph& graph = view.graph();

    std::vector<MapPlace> places;
    std::vector<Search_location> facilities;
    for (int i = 0; i < 1 + seed % 3; ++i) {
      const MapPlace place = RandomPlace(random, town.map());
      places.push_back(place);
      if (place.node >= 0) {
        facilities.push_back({{.junction = town.JunctionOf(place.node).index()}});
      } else {
        const Edge edge = town.EdgeOf(place);
        facilities.push_back({.position = {.edge = {edge.arc(), edge.FractionAt(place.position)}}});
        places.back().along = places.back().against = true;
      }
    }
    for (const bool from_facility : {true, false}) {
      const auto typical = PlainDijkstra(town.map(), rules, places[0], RandomPlace(random, town.map()));
      const double limit = 1.5 * (typical ? typical->cost : 5);
      // Half the towns give each facility after the first a smaller limit of its own.
      std::vector<ImpedanceUnits> limits;
      for (size_t i = 0; i < facilities.size(); ++i) {
        limits.push_back(ImpedanceUnits{seed % 4 < 2 ? limit : limit / (1 + i)});
      }
      Sa_search search(view, impedance);
      const std::vector<ServiceAreaEdge> parts =
          search.run(facilities, ImpedanceUnits{limit}, {.from_facility = from_facility, .limits = limits});
      for (const ServiceAreaEdge& part : parts) {
        EXPECT_LE(part.from_cost.value, part.to_cost.value + kTolerance);
        EXPECT_GT(std::abs(part.to - part.from), 1e-9)
            << "seed " << seed << ": a sliver of an edge from " << part.from << " to " << part.to;
      }
      for (size_t s = 0; s < town.map().streets.size(); ++s) {
        for (const double position : {0.02, 0.11, 0.5, 0.83, 0.98}) {
          const MapPlace point{.street = static_cast<int>(s), .position = position};
          // A facility counts only within its own limit; close to it, it may or may not.
          std::vector<double> costs;
          bool near_a_limit = false;
          for (size_t i = 0; i < places.size(); ++i) {
            const auto answer = from_facility ? PlainDijkstra(town.map(), rules, places[i], point)
                                              : PlainDijkstra(town.map(), rules, point, places[i]);
            const double cost = answer ? answer->cost : infinity;
            near_a_limit |= std::abs(cost - limits[i].value) <= kTolerance;
            costs.push_back(cost <= limits[i].value ? cost : infinity);
          }
          if (near_a_limit) continue;
          const auto nearest = std::min_element(costs.begin(), costs.end());
          const Edge edge = town.EdgeOf(point);
          const Reach found = Found(graph, parts, graph.EdgeOf(edge.arc()), edge.FractionAt(position));
          SCOPED_TRACE(testing::Message() << "seed " << seed << (from_facility ? " from" : " toward") << " street " << s
                                          << " at " << position);
          if (*nearest <= limit - kTolerance) {
            EXPECT_NEAR(found.cost, *nearest, kTolerance);
            const bool clear = std::ranges::count_if(costs, [&](double c) { return c < *nearest + 1e-6; }) == 1;
            if (clear) {
              EXPECT_EQ(found.facility, static_cast<uint32_t>(nearest - costs.begin()));
            }
          } else if (*nearest > limit + kTolerance) {
            EXPECT_EQ(found.cost, infinity);
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTurnDelays, ServiceAreas, testing::Range(0, 4));

// A search made for one run starts on small pages and takes huge ones only once it has labels for more than an eighth
// of the junctions, which it looks at between its checks for a cancel; what it touched before is collapsed, and its
// labels, in this run and the next, are those of a search that had huge pages from the start.
TEST(ServiceAreaSearchPages, ASearchForOneRunTakesHugePagesOnceItHasLabelsForAnEighthOfTheJunctions) {
  std::mt19937 random(5);
  const TestNetwork town(RandomStreetMap(random, {.columns = 120, .rows = 100}));
  const MapRules rules = RandomSteadyRules(random, town.map());
  AttributeValues values = *town->SharedValues();
  values.SetParameterValues(ParameterValues(rules));
  const tn::View view(values, tn::Backtrack_policy(3), std::span<const int32_t>{},
                      std::make_shared<Barriers>(BarriersOn(town, rules)));
  const Cost_model model(view, town.AttributeId(ImpedanceName(rules)));
  const Label_index eighth = model.graph().JunctionCount() / 8;
  Metrics kept_metrics, once_metrics;
  Search_tree kept(model, true, {}, kept_metrics);
  Search_tree once(model, true, {}, once_metrics, Huge_pages::once_long);
  EXPECT_TRUE(kept.has_huge_pages());
  EXPECT_FALSE(once.has_huge_pages());
  const MapPlace at = RandomPlaceOnAStreet(random, town.map());
  const Edge edge = town.EdgeOf(at);
  const std::vector<Search_location> facility{{.position = {.edge = {edge.arc(), edge.FractionAt(at.position)}}}};
  const std::vector<Endpoint> roots = endpoints_of(model.graph(), facility, Role::origin);
  for (const int run : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    kept.start(roots);
    once.start(roots);
    Label_index small_until = 0;
    while (std::isfinite(once.next_weight())) {
      if (!once.has_huge_pages()) small_until = once.label_count();
      once.settle_next();
    }
    while (std::isfinite(kept.next_weight())) kept.settle_next();
    // The town is large enough for the search to pass both the eighth and a check.
    ASSERT_GT(once.label_count(), 2 * eighth);
    ASSERT_GT(once_metrics.adjacency_queries, 8192);
    EXPECT_TRUE(once.has_huge_pages());
    if (run == 1) {
      EXPECT_GE(small_until, eighth);
    }
    ASSERT_EQ(once.label_count(), kept.label_count());
    for (Label_index i = 0; i < once.label_count(); ++i) {
      const Label &a = once[i], &b = kept[i];
      ASSERT_TRUE(a.price.weight == b.price.weight && a.price.cost == b.price.cost && a.junction == b.junction &&
                  a.arc == b.arc && a.pending == b.pending && a.parent == b.parent)
          << "label " << i;
    }
  }
}

TEST(ServiceAreaParts, FromAFacilityInsideAStreetStartAtItsPlaceAndItsOwnCost) {
  // Where the costs of the two ways out of the facility cross is worked out in floating point, and so is the
  // facility's place seen against the street: for these places and costs either falls a hair from the place.
  struct Case {
    double position;
    std::array<double, 2> minutes;
  };
  for (const Case& c : {Case{0.7, {3, 3}}, Case{0.1, {0.7, 0.3}}, Case{0.37, {3, 3}}}) {
    const FacilitySearch search(OneStreet(c.minutes), {}, {.street = 0, .position = c.position});
    for (const bool from_facility : {true, false}) {
      SCOPED_TRACE(testing::Message() << "at " << c.position << (from_facility ? " from" : " toward"));
      const std::vector<ServiceAreaEdge> parts = search.Run(10, from_facility);
      ASSERT_EQ(parts.size(), 2u);
      for (const ServiceAreaEdge& part : parts) {
        const bool against = search.graph().IsAgainst(part.arc);
        EXPECT_NEAR(against ? 1 - part.from : part.from, search.place(), 1e-15);
        EXPECT_EQ(part.from_cost.value, 0);
      }
    }
  }
}

// A cost added at the point where the facility stands is paid once as it sets out that way: the half of the street
// beyond it is priced from the facility's place, and not reached back from the junction past it at a higher cost.
TEST(ServiceAreaParts, FromAFacilityOnAPointThatAddsACostStartAtItsPlaceWithThatCost) {
  MapRules rules;
  rules.barriers = {{.kind = MapBarrier::Kind::kAdd, .value = 3, .street = 0, .from = 0.5, .to = 0.5}};  // along
  const FacilitySearch search(OneStreet({1, 1}), rules, {.street = 0, .position = 0.5});
  for (const bool from_facility : {true, false}) {
    SCOPED_TRACE(from_facility ? "from" : "toward");
    const std::vector<ServiceAreaEdge> parts = search.Run(10, from_facility);
    ASSERT_EQ(parts.size(), 2u);
    for (const ServiceAreaEdge& part : parts) {
      const bool against = search.graph().IsAgainst(part.arc);
      EXPECT_NEAR(against ? 1 - part.from : part.from, search.place(), 1e-12);
      // The cost is added along the street only.
      const double added = against ? 0 : 3;
      EXPECT_NEAR(part.from_cost.value, added, 1e-9) << against;
      EXPECT_NEAR(part.to_cost.value, added + 0.5, 1e-9) << against;
    }
  }
}

// A facility where barriers stand, against the plain Dijkstra at points along both streets of a road: the costs added
// at its place count once on each way out, also beside other barriers there, and at the very ends of its street.
TEST(ServiceAreaParts, FromAFacilityWhereBarriersStandCostWhatThePlainDijkstraDoes) {
  using Kind = MapBarrier::Kind;
  const auto at = [](Kind kind, double value, double from, double to, bool against = false) {
    return MapBarrier{.kind = kind, .value = value, .street = 0, .against = against, .from = from, .to = to};
  };
  struct Case {
    const char* name;
    double position;
    std::vector<MapBarrier> barriers;
    double limit = 10;
    double minutes = 1;  ///< Of the facility's street.
  };
  const std::vector<Case> cases = {
      {"a cost added both ways", 0.5, {at(Kind::kAdd, 3, 0.5, 0.5), at(Kind::kAdd, 2, 0.5, 0.5, true)}},
      {"two costs added at one place", 0.5, {at(Kind::kAdd, 3, 0.5, 0.5), at(Kind::kAdd, 2, 0.5, 0.5)}},
      {"a cost added and a block beyond", 0.5, {at(Kind::kAdd, 3, 0.5, 0.5), at(Kind::kBlock, 0, 0.8, 0.8)}},
      {"a cost added and one spread up to it", 0.5, {at(Kind::kAdd, 3, 0.5, 0.5), at(Kind::kAdd, 1, 0.2, 0.5)}},
      {"a cost added and a scaled stretch from it", 0.5, {at(Kind::kAdd, 3, 0.5, 0.5), at(Kind::kScale, 2, 0.5, 1)}},
      {"a cost added at an odd place", 0.3, {at(Kind::kAdd, 3, 0.3, 0.3), at(Kind::kAdd, 2, 0.3, 0.3, true)}},
      {"a cost added at the street's start", 0, {at(Kind::kAdd, 3, 0, 0), at(Kind::kAdd, 2, 0, 0, true)}},
      {"a cost added at the street's end", 1, {at(Kind::kAdd, 3, 1, 1), at(Kind::kAdd, 2, 1, 1, true)}},
      {"a cost added that the break just reaches", 0.5, {at(Kind::kAdd, 3, 0.5, 0.5)}, 3},
      {"a cost added beyond the break", 0.5, {at(Kind::kAdd, 3, 0.5, 0.5)}, 2.5},
      {"a cost added where the street blocks", 0.5, {at(Kind::kAdd, 3, 0.5, 0.5), at(Kind::kBlock, 0, 0.5, 0.5)}},
      {"a cost added on a street that costs nothing", 0.5, {at(Kind::kAdd, 3, 0.5, 0.5)}, 10, 0},
  };
  for (const Case& c : cases) {
    StreetMap map;
    map.nodes = {{.x = 0, .y = 0}, {.x = 1000, .y = 0}, {.x = 2000, .y = 0}};
    map.streets = {{.oid = 1, .nodes = {0, 1}, .name = L"Main", .minutes = {c.minutes, c.minutes}},
                   {.oid = 2, .nodes = {1, 2}, .name = L"High", .minutes = {1, 1}}};
    MapRules rules;
    rules.barriers = c.barriers;
    const MapPlace place{.street = 0, .position = c.position};
    const FacilitySearch search(map, rules, place);
    for (const bool from_facility : {true, false}) {
      const std::vector<ServiceAreaEdge> parts = search.Run(c.limit, from_facility);
      for (const ServiceAreaEdge& part : parts) {
        EXPECT_GT(std::abs(part.to - part.from), 1e-9)
            << c.name << ": a sliver from " << part.from << " to " << part.to;
      }
      for (int street = 0; street < 2; ++street) {
        for (const double position : {0.0, 0.02, 0.2, 0.29, 0.3, 0.31, 0.49, 0.5, 0.51, 0.79, 0.9, 0.98, 1.0}) {
          const MapPlace point{.street = street, .position = position};
          const auto answer =
              from_facility ? PlainDijkstra(map, rules, place, point) : PlainDijkstra(map, rules, point, place);
          const Edge on = search.town().EdgeOf(point);
          const Reach found = Found(search.graph(), parts, search.graph().EdgeOf(on.arc()), on.FractionAt(position));
          SCOPED_TRACE(testing::Message() << c.name << (from_facility ? ", from" : ", toward") << ": street " << street
                                          << " at " << position);
          const double cost = answer && answer->cost <= c.limit ? answer->cost : infinity;
          // The facility's place at an end of its street is also reached the other way, by no length of street, where
          // no part is drawn.
          if (street == 0 && position == c.position && (position == 0 || position == 1)) continue;
          if (std::abs(cost - c.limit) <= kTolerance) continue;
          if (cost == infinity) {
            EXPECT_EQ(found.cost, infinity);
          } else {
            EXPECT_NEAR(found.cost, cost, kTolerance);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kovu::rz
