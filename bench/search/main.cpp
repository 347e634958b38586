// The search engine on New York, on one thread. It also checks the known costs of that network.

#include <random>
#include <string>

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "engines/search/cf_search.h"
#include "engines/search/od_search.h"
#include "engines/search/rt_search.h"
#include "tests/engines/search/travel_mode_view.h"

namespace kovu::bench {
namespace {

using Locations = std::vector<rz::Search_location>;

int CountWrongCosts(const NetworkDataset& network, const std::vector<test::RealPlace>& places) {
  constexpr size_t kKnownOrigins = 10;
  const test::KnownCosts known("new-york");
  int wrong = 0;
  for (const TravelModeSettings& mode : network.schema().travel_modes) {
    // The first pair alone decides whether the known costs cover this mode. A mode without them is
    // skipped before its view and search are built.
    if (!known.Between(mode.name, places[0].name, places[1].name)) continue;
    const rz::tn::View view = test::ViewOf(network, mode);
    const Locations locations = test::LocationsOf(view, places);
    // The search weighs arcs by the mode's own impedance attribute, so each mode is compared in
    // its own units.
    rz::Od_search search(view, network.schema().Attribute(mode.impedance_attribute).id);
    // One run fills the whole matrix. Rows follow the first ten places and columns follow all
    // places in the order of `places`, so the same indices give the names for the lookup below.
    // There must be at least ten places.
    const rz::Matrix<ImpedanceUnits> costs = search.run(std::span(locations).first(kKnownOrigins), locations).impedance;
    for (size_t origin = 0; origin < kKnownOrigins; ++origin) {
      for (size_t destination = 0; destination < places.size(); ++destination) {
        // A missing cost becomes -1 on both sides. A pair that neither side can reach gives |-1 -
        // -1| = 0 and agrees, while a found cost of 12 against a missing one gives 13.
        const double expected = known.Between(mode.name, places[origin].name, places[destination].name).value_or(-1);
        wrong += std::abs(costs.get_value(origin, destination).value_or(ImpedanceUnits{-1}).value - expected) >
                 test::KnownCosts::Tolerance(expected);
      }
    }
  }
  return wrong;
}

// For each place, where a walk of just under a kilometre ends that turns back only at dead ends.
Locations NearbyJunctions(const rz::tn::View& view, const Locations& places) {
  const Graph& graph = view.graph();
  const int32_t meters = view.values().schema().Attribute(L"Meters").id;
  // A fixed seed, with plain remainders instead of a distribution, gives the same walks on every
  // run.
  std::mt19937 random(1);
  Locations nearby;
  for (const rz::Search_location& place : places) {
    Arc arc = place.position.edge.arc;
    // Set before the loop, so that a place whose first arc is already 1000 m or longer still gets
    // a junction: the end of that arc.
    JunctionIndex reached = graph.head[arc];
    // The length is added before the test, so the arc that would bring the sum to 1000 or more is
    // not walked. With arcs of 400, 500 and 200 m the walk ends after the second, at 900 m.
    for (double walked = 0; (walked += view.values().ArcValue(meters, arc)) < 1000;) {
      reached = graph.head[arc];
      const Arc back = graph.opposite[arc];
      // Draws again while the arc is the reverse of the one just walked. At a junction of degree 1
      // that reverse is the sole choice and must be accepted, or the loop would not end.
      do {
        arc = graph.first_arc[reached] + random() % graph.Degree(reached);
      } while (arc == back && graph.Degree(reached) > 1);
    }
    nearby.push_back({{.junction = reached}});
  }
  return nearby;
}

// The closest facilities of 990 incidents among 10 facilities, searched from either side; the pairs where the sides
// differ are counted.
void ReportClosestFacilities(const rz::tn::View& view, int32_t impedance_id, const Locations& places) {
  constexpr size_t kFacilities = 10;
  const std::span<const rz::Search_location> facilities = std::span(places).first(kFacilities);
  for (const int32_t count : {1, 4}) {
    // The incidents are copies because their target count changes with each round. The facilities
    // stay a view of the first ten places.
    Locations incidents(places.begin() + kFacilities, places.end());
    for (rz::Search_location& incident : incidents) incident.target_count = count;
    // Indexed by the bool of the loop below: 0 holds the search from the facilities, 1 the one
    // from the incidents.
    std::vector<std::vector<rz::Cf_search::Facility>> found[2];
    for (const bool from_incidents : {true, false}) {
      // Declared outside the timed part because the paths are asked of the same object after its
      // run.
      rz::Cf_search search(view, impedance_id);
      const double seconds = Seconds([&] {
        found[from_incidents] = search.run(incidents, facilities, {.search_from_incidents = from_incidents});
      });
      Report(std::string("search: closest ") + std::to_string(count) +
                 " of 10 facilities for 990 incidents, from the " + (from_incidents ? "incidents" : "facilities"),
             seconds, "s");
      const double path_seconds = Seconds([&] {
        for (size_t i = 0; i < incidents.size(); ++i) {
          for (const auto& facility : found[from_incidents][i]) search.get_traversal(i, facility.index);
        }
      });
      Report("          and their paths", path_seconds, "s");
    }
    int differing = 0;
    for (size_t i = 0; i < incidents.size(); ++i) {
      const auto& a = found[0][i];
      const auto& b = found[1][i];
      // A difference in length counts once, and then only the ranks that both lists have are
      // compared. Lists of 4 and 3 that agree on the first three add 1; two facilities in swapped
      // order add 2.
      differing += a.size() != b.size();
      for (size_t rank = 0; rank < std::min(a.size(), b.size()); ++rank) {
        // The two sides may add the same arcs in a different order, so costs that differ by
        // rounding alone pass. A rank counts once even if both its facility and its cost differ.
        differing += a[rank].index != b[rank].index || std::abs(a[rank].cost.value - b[rank].cost.value) > 1e-9;
      }
    }
    Report("search: closest facilities that differ between the sides", differing, "pairs", 0);
    Report("search: the side taken when left open is the incidents'",
           rz::Cf_search::searches_from_incidents(incidents, facilities, {}), "");
  }
}

// Pairs the origin and destination of equal index, so the destinations must be at least as many
// and the origins not empty. The search comes in by value, already built, so its construction is
// not timed and all legs share one object.
double MeanLegSeconds(rz::Rt_search search, const Locations& origins, const Locations& destinations) {
  const double seconds = Seconds([&] {
    for (size_t i = 0; i < origins.size(); ++i) search.search({&origins[i], 1}, {&destinations[i], 1});
  });
  return seconds / static_cast<double>(origins.size());
}

void Run() {
  const Ref<NetworkDataset> network = test::RealStreets::CreateNetwork(NewYorkCopy("search"), NewYorkTemplate());
  const std::vector<test::RealPlace> places = test::RealStreets::LocatePlaces(*network);
  Report("search: New York costs that differ from the known ones", CountWrongCosts(*network, places), "pairs", 0);

  // The mode is dereferenced unchecked: the template has to define one named "Driving Time".
  const rz::tn::View view = test::ViewOf(*network, *network->schema().FindTravelMode(L"Driving Time"));
  const int32_t minutes = network->schema().Attribute(L"Minutes").id;
  const Locations origins = test::LocationsOf(view, places);
  Locations destinations = origins;
  // The fixed seed keeps the pairs the same from run to run. Only the copy is shuffled; `origins`
  // keeps the order of the places.
  std::ranges::shuffle(destinations, std::mt19937(1));
  ReportSweeps("search: a random route", MeanLegSeconds({view, minutes}, origins, destinations), 0.35);
  ReportSweeps("search: a route of under a kilometre",
               MeanLegSeconds({view, minutes}, origins, NearbyJunctions(view, origins)), 0.005);

  ReportClosestFacilities(view, minutes, origins);

  constexpr int kRuns = 20;
  rz::Od_search search(view, minutes);
  const double seconds = Seconds([&] {
    // The first 20 places take turns as the single origin. The object is reused, so whatever it
    // sets up once is spread over the 20 runs.
    for (int i = 0; i < kRuns; ++i) search.run({&origins[i], 1}, destinations);
  });
  ReportSweeps("search: one origin to 1,000 places", seconds / kRuns, 1.3);
  const double cold_seconds = Seconds([&] {
    // Here the construction falls inside the timer, so the gap to the figure above is the price of
    // a fresh object.
    for (int i = 0; i < kRuns; ++i) rz::Od_search(view, minutes).run({&origins[i], 1}, destinations);
  });
  ReportSweeps("search: the same with a new search object each time", cold_seconds / kRuns, 1.3);
}

}  // namespace
}  // namespace kovu::bench

int main() { kovu::bench::Run(); }
