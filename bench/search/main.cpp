// The search engine on New York, on one thread. It also checks the known costs of that network.

#include <random>

#include "bench/support/new_york.h"
#include "bench/support/report.h"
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
    if (!known.Between(mode.name, places[0].name, places[1].name)) continue;
    const rz::tn::View view = test::ViewOf(network, mode);
    const Locations locations = test::LocationsOf(view, places);
    rz::Od_search search(view, network.schema().Attribute(mode.impedance_attribute).id);
    const rz::Matrix<ImpedanceUnits> costs = search.run(std::span(locations).first(kKnownOrigins), locations).impedance;
    for (size_t origin = 0; origin < kKnownOrigins; ++origin) {
      for (size_t destination = 0; destination < places.size(); ++destination) {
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
  std::mt19937 random(1);
  Locations nearby;
  for (const rz::Search_location& place : places) {
    Arc arc = place.position.edge.arc;
    JunctionIndex reached = graph.head[arc];
    for (double walked = 0; (walked += view.values().ArcValue(meters, arc)) < 1000;) {
      reached = graph.head[arc];
      const Arc back = graph.opposite[arc];
      do {
        arc = graph.first_arc[reached] + random() % graph.Degree(reached);
      } while (arc == back && graph.Degree(reached) > 1);
    }
    nearby.push_back({{.junction = reached}});
  }
  return nearby;
}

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

  const rz::tn::View view = test::ViewOf(*network, *network->schema().FindTravelMode(L"Driving Time"));
  const int32_t minutes = network->schema().Attribute(L"Minutes").id;
  const Locations origins = test::LocationsOf(view, places);
  Locations destinations = origins;
  std::ranges::shuffle(destinations, std::mt19937(1));
  ReportSweeps("search: a random route", MeanLegSeconds({view, minutes}, origins, destinations), 0.35);
  ReportSweeps("search: a route of under a kilometre",
               MeanLegSeconds({view, minutes}, origins, NearbyJunctions(view, origins)), 0.005);

  constexpr int kRuns = 20;
  rz::Od_search search(view, minutes);
  const double seconds = Seconds([&] {
    for (int i = 0; i < kRuns; ++i) search.run({&origins[i], 1}, destinations);
  });
  ReportSweeps("search: one origin to 1,000 places", seconds / kRuns, 1.3);
  const double cold_seconds = Seconds([&] {
    for (int i = 0; i < kRuns; ++i) rz::Od_search(view, minutes).run({&origins[i], 1}, destinations);
  });
  ReportSweeps("search: the same with a new search object each time", cold_seconds / kRuns, 1.3);
}

}  // namespace
}  // namespace kovu::bench

int main() { kovu::bench::Run(); }
