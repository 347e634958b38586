// The service-area search on real streets: its costs at the known places, and the same parts on eight threads.

#include <thread>

#include "engines/search/sa_search.h"
#include "tests/engines/search/travel_mode_view.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/basics/test_data.h"

namespace kovu::rz {
namespace {

using namespace test;

/// The least cost of the parts at a place on an edge, interpolated; infinite where no part lies.
double CostAt(const Graph& graph, const std::vector<ServiceAreaEdge>& parts, const tn::Edge_position& at) {
  double best = infinity;
  const EdgeIndex edge = graph.EdgeOf(at.arc);
  // Places are compared along the digitized direction, so a fraction of 0.3 on an arc that runs
  // against it becomes 0.7.
  const double y = graph.IsAgainst(at.arc) ? 1 - at.fraction : at.fraction;
  for (const ServiceAreaEdge& part : parts) {
    if (graph.EdgeOf(part.arc) != edge) continue;
    const bool against = graph.IsAgainst(part.arc);
    // A part on an arc against the digitized direction comes out with a above b: from 0.2 to 0.6
    // gives a = 0.8 and b = 0.4. Hence the min and max in the check below.
    const double a = against ? 1 - part.from : part.from, b = against ? 1 - part.to : part.to;
    if (y < std::min(a, b) - 1e-12 || y > std::max(a, b) + 1e-12) continue;
    // A part of no length would divide by zero, so it gives its starting cost. Otherwise, with a =
    // 0.8, b = 0.4 and y = 0.7, t is 0.25, and costs from 2 to 4 give 2.5.
    const double t = a == b ? 0 : (y - a) / (b - a);
    best = std::min(best, (part.from_cost + t * (part.to_cost - part.from_cost)).value);
  }
  return best;
}

// Compares exactly and in order, without a tolerance, and lists of different length are unequal.
// The accumulated totals are left out, so a caller that needs them compares them separately.
bool SameParts(const std::vector<ServiceAreaEdge>& a, const std::vector<ServiceAreaEdge>& b) {
  return std::ranges::equal(a, b, [](const ServiceAreaEdge& p, const ServiceAreaEdge& q) {
    return p.arc == q.arc && p.from == q.from && p.to == q.to && p.from_cost == q.from_cost && p.to_cost == q.to_cost &&
           p.facility == q.facility;
  });
}

class RealServiceAreas : public testing::TestWithParam<const char*> {};

TEST_P(RealServiceAreas, ReachTheKnownPlacesAtTheKnownCostsOnEightThreadsAsOnOne) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets(GetParam());
  const KnownCosts known(GetParam());
  const std::vector<RealPlace> places = streets.Places();
  const TravelModeSettings& mode = *streets->schema().FindTravelMode(L"Driving Time");
  const tn::View view = ViewOf(*streets.network(), mode);
  const int32_t impedance = streets->schema().Attribute(mode.impedance_attribute).id;
  const std::vector<Search_location> locations = LocationsOf(view, places);
  const Graph& graph = view.graph();

  // The results of the single-threaded pass are kept by origin, with the limit of each, because
  // the threads below repeat the same runs and only read these.
  std::vector<std::vector<ServiceAreaEdge>> alone(places.size());
  std::vector<double> limits(places.size());
  int inside = 0, outside = 0;
  Sa_search search(view, impedance);
  for (size_t origin = 0; origin < places.size(); ++origin) {
    // Far enough to reach about half the places.
    std::vector<double> costs;
    for (const RealPlace& place : places) {
      if (const auto cost = known.Between(mode.name, places[origin].name, place.name)) costs.push_back(*cost);
    }
    std::ranges::sort(costs);
    // The upper median: of four known costs the third is taken, of five also the third. An origin
    // without known costs gets a limit of 10, as there is nothing to index.
    limits[origin] = costs.empty() ? 10 : costs[costs.size() / 2];
    alone[origin] = search.run({&locations[origin], 1}, ImpedanceUnits{limits[origin]});
    for (size_t destination = 0; destination < places.size(); ++destination) {
      const auto expected = known.Between(mode.name, places[origin].name, places[destination].name);
      const tn::Network_position& at = locations[destination].position;
      // Without a known cost there is nothing to compare, and a place without an arc has no edge
      // on which to look for parts.
      if (!expected || at.edge.arc == kNoIndex) continue;
      SCOPED_TRACE(testing::Message() << places[origin].name << " to " << places[destination].name);
      const double found = CostAt(graph, alone[origin], at.edge);
      // A place whose cost lies within the tolerance of the limit is not judged, since rounding
      // decides whether it is reached. With a limit of 12 and a tolerance of 0.1, a cost of 11.8
      // must be found, 12.3 must not, and 12.05 may go either way. The place that set the limit
      // falls in this gap too.
      if (*expected < limits[origin] - KnownCosts::Tolerance(*expected)) {
        EXPECT_NEAR(found, *expected, KnownCosts::Tolerance(*expected));
        ++inside;
      } else if (*expected > limits[origin] + KnownCosts::Tolerance(*expected)) {
        EXPECT_EQ(found, infinity);
        ++outside;
      }
    }
  }

  // Both counts must be above zero, or the loop could pass without having checked a reached place
  // or an unreached one.
  EXPECT_GT(inside, 0);
  EXPECT_GT(outside, 0);

  constexpr size_t kThreads = 8;
  std::vector<std::jthread> threads;
  for (size_t first = 0; first < kThreads; ++first) {
    threads.emplace_back([&, first] {
      // Each thread has its own search and shares only the view and data that no longer change.
      // The threads are declared last, so they are joined before what they refer to is destroyed.
      Sa_search own(view, impedance);
      for (size_t origin = first; origin < places.size(); origin += kThreads) {
        EXPECT_TRUE(SameParts(own.run({&locations[origin], 1}, ImpedanceUnits{limits[origin]}), alone[origin]));
      }
    });
  }
}

// Parts are handed over as their edges are finished, before the search ends; within a few minutes, some are finished
// only at the end. Where no thread can start, they are all cut on the searching thread.
TEST(RealServiceAreas, OfAllPlacesAtOnceAreTheSameCutOnEightThreadsOrHandedOverAsTheSearchGoes) {
  SKIP_WITHOUT_TEST_DATA();
  const RealStreets streets("liechtenstein");
  const TravelModeSettings& mode = *streets->schema().FindTravelMode(L"Driving Time");
  const tn::View view = ViewOf(*streets.network(), mode);
  const int32_t impedance = streets->schema().Attribute(mode.impedance_attribute).id;
  const std::vector<Search_location> locations = LocationsOf(view, streets.Places());
  // The distance is accumulated so that the parts carry totals, which are compared further down
  // along with the costs.
  const std::vector<int32_t> distance{streets->schema().Attribute(mode.distance_attribute).id};
  // Also with every other place stopped at 3 minutes, searched beside the others in a tree of its own.
  std::vector<ImpedanceUnits> own_limits;
  for (size_t i = 0; i < locations.size(); ++i) own_limits.push_back(ImpedanceUnits{i % 2 == 0 ? 1e9 : 3.0});
  // One case of limits: the one for the whole run, and those of the single places, empty where
  // there are none. The span only refers to own_limits, which has to outlive the loop.
  struct Limits {
    double all;
    std::span<const ImpedanceUnits> own;
  };
  for (const auto& [limit, limits] : {Limits{1e9, {}}, Limits{3.0, {}}, Limits{1e9, own_limits}}) {
    for (const bool from_facility : {true, false}) {
      SCOPED_TRACE(testing::Message() << (from_facility ? "from the places" : "toward them") << " within " << limit
                                      << (limits.empty() ? "" : " or their own"));
      // The same search object makes all four runs below, so anything that one run left behind for
      // the next would show up as a difference.
      Sa_search search(view, impedance);
      const ServiceAreaSearchSettings one{.from_facility = from_facility, .accumulate = distance, .limits = limits};
      ServiceAreaSearchSettings eight = one;
      eight.threads = 8;
      const std::vector<ServiceAreaEdge> alone = search.run(locations, ImpedanceUnits{limit}, one);
      const std::vector<ServiceAreaEdge> shared = search.run(locations, ImpedanceUnits{limit}, eight);
      // Where no thread can start, the eight runs are cut on this one.
      const std::vector<ServiceAreaEdge> unshared = [&] {
        const NoNewThreads no_threads;
        return search.run(locations, ImpedanceUnits{limit}, eight);
      }();
      std::vector<ServiceAreaEdge> handed;
      int batches = 0;
      ServiceAreaSearchSettings taken = eight;
      taken.edges_to_a_batch = 500;
      // The counter and the list are changed without a lock, so this relies on batches being
      // handed over one at a time. They are also joined in order of arrival, and the comparison
      // below holds only if that is the order of the undivided result.
      taken.take = [&](std::vector<ServiceAreaEdge> parts) {
        ++batches;
        handed.insert(handed.end(), parts.begin(), parts.end());
      };
      // What goes to the callback is not returned as well, so the result must be empty.
      EXPECT_TRUE(search.run(locations, ImpedanceUnits{limit}, taken).empty());
      // Enough edges for several threads and batches.
      EXPECT_GT(alone.size(), limit > 100 ? 4'000u : 1'000u);
      EXPECT_GT(batches, 2);
      for (const std::vector<ServiceAreaEdge>* other :
           std::initializer_list<const std::vector<ServiceAreaEdge>*>{&shared, &unshared, &handed}) {
        EXPECT_TRUE(SameParts(alone, *other));
        // Completes SameParts, which does not look at the totals.
        EXPECT_TRUE(std::ranges::equal(alone, *other, {}, &ServiceAreaEdge::totals, &ServiceAreaEdge::totals));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Streets, RealServiceAreas, testing::Values("liechtenstein", "moscow"));

}  // namespace
}  // namespace kovu::rz
