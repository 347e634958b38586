// Builds New York, opens it, and searches all of it through the forward star.

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/star_search.h"

namespace kovu::bench {
namespace {

// Covers a network's life in order: building it from a copied database, opening it repeatedly by
// its catalog path, and searching it from ten places to all known places. The search costs are
// compared with stored ones, and a single mismatch makes the program exit with 1. The timings do
// not affect the exit code.
constexpr int kOpenings = 10;
constexpr size_t kOrigins = 10;

/// Returns the number of costs that differ from the known ones.
int SearchFromEachOrigin(NetworkDataset& network) {
  const std::vector<test::RealPlace> places = test::RealStreets::LocatePlaces(network);
  std::vector<test::StarPlace> goals;
  for (const test::RealPlace& place : places)
    goals.push_back({{}, network.EdgeAt(1, place.street_oid, place.position), place.position});
  // The first travel mode of the schema supplies the restrictions, the impedance and the name
  // under which known costs are looked up.
  const TravelModeSettings& mode = network.schema().travel_modes.front();
  const Ref<ForwardStar> star = network.CreateForwardStar();
  for (const std::wstring& name : mode.restrictions) star->AddRestriction(network.schema().Attribute(name).id);

  const test::KnownCosts known("new-york");
  const int32_t impedance = network.schema().Attribute(mode.impedance_attribute).id;
  double seconds = 0;
  int wrong = 0;
  // There must be at least kOrigins places, as goals is indexed without a check.
  for (size_t from = 0; from < kOrigins; ++from) {
    std::vector<double> costs;
    seconds += Seconds([&] { costs = test::SearchOverStar(*star, impedance, goals[from], goals); });
    for (size_t to = 0; to < goals.size(); ++to) {
      const std::optional<double> cost = known.Between(mode.name, places[from].name, places[to].name);
      // A pair with a known cost must match it within the tolerance; a pair without one must come
      // out as unreached. Either failure adds 1.
      wrong += cost ? std::abs(costs[to] - *cost) > test::KnownCosts::Tolerance(*cost) : costs[to] != test::kUnreached;
    }
  }
  ReportSweeps("search of all New York through the forward star", seconds / kOrigins, 6);
  return wrong;
}

int Run() {
  const std::filesystem::path database = NewYorkCopy("network");
  std::wstring path;
  const double build =
      Seconds([&] { path = test::RealStreets::CreateNetwork(database, NewYorkTemplate())->CatalogPath(); });
  // Read before the network is opened again, so the peak does not include the openings and
  // searches below.
  Report("memory to build New York", PeakMegabytes(), "MB", 1024);
  ReportSweeps("build New York", build, 300);

  const double open = Seconds([&] {
    for (int i = 0; i < kOpenings; ++i) OpenNetworkDataset(path)->CreateForwardStar();
  });
  ReportSweeps("open New York and check its graph file", open / kOpenings, 1);

  const int wrong = SearchFromEachOrigin(*OpenNetworkDataset(path));
  Report("costs that differ from the known ones", wrong, "pairs", 0);
  return wrong == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kovu::bench

int main() { return kovu::bench::Run(); }
