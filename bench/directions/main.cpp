// The directions of two-stop routes across New York, from opening the texts to the last item.

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "tests/support/directions/described_routes.h"
#include "tests/support/streets/real_streets.h"

namespace kovu::bench {
namespace {

void Run() {
  constexpr size_t kRoutes = 20;
  const Ref<NetworkDataset> network = test::RealStreets::CreateNetwork(NewYorkCopy("directions"), NewYorkTemplate());
  const std::vector<test::RealPlace> places = test::RealStreets::LocatePlaces(*network);
  double slowest = 0;
  for (size_t i = 0; i < kRoutes; ++i) {
    test::DescribedRoutes routes(network);
    const auto distance = [&](const test::RealPlace& to) {
      return Distance(places[i].point->Position(), to.point->Position());
    };
    for (const test::RealPlace& place : {places[i], std::ranges::max(places, {}, distance)}) {
      routes.AddStop(place.name, place.street_oid, place.position);
    }
    routes.Solve();
    slowest = std::max(slowest, Seconds([&] { routes.Texts(); }));
  }
  Report("directions: the slowest of 20 routes in New York", slowest, "s", 0.1);
}

}  // namespace
}  // namespace kovu::bench

int main() { kovu::bench::Run(); }
