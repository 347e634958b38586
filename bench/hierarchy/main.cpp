// The contraction hierarchy on New York: its build, its customization and its searches, beside the plain searches.

#include <random>

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "engines/search/hierarchy_query.h"
#include "engines/search/od_search.h"
#include "platform/network/hierarchy/hierarchy.h"
#include "tests/engines/search/travel_mode_view.h"

namespace kovu::bench {
namespace {

using Locations = std::vector<rz::Search_location>;
constexpr int kThreads = 8;

// The first origins to all places, through the hierarchy and by the plain search, in every travel mode.
int CountDifferentCosts(const NetworkDataset& network, const std::vector<test::RealPlace>& places) {
  constexpr size_t kOrigins = 20;
  int different = 0;
  for (const TravelModeSettings& mode : network.schema().travel_modes) {
    const rz::tn::View view = test::ViewOf(network, mode);
    const Locations locations = test::LocationsOf(view, places);
    const int32_t impedance = network.schema().Attribute(mode.impedance_attribute).id;
    const rz::Cost_model model(view, impedance);
    const rz::Hierarchy_metric metric(network.SharedHierarchy(), model, {}, kThreads);
    rz::Metrics metrics;
    rz::Hierarchy_query query(metric, metrics);
    const auto rows = query.find_pairs({.rows = std::span(locations).first(kOrigins), .columns = locations});
    const rz::Matrix plain = rz::Od_search(view, impedance).run(std::span(locations).first(kOrigins), locations)[0];
    for (size_t origin = 0; origin < kOrigins; ++origin) {
      different += rows[origin].columns.size() != plain.get_row(origin).columns.size();
      for (size_t i = 0; i < rows[origin].columns.size(); ++i) {
        const double expected = plain.get_value(origin, rows[origin].columns[i]).value_or(-1);
        different += std::abs(rows[origin].values[i] - expected) > 1e-6 * std::max(1.0, expected);
      }
    }
  }
  return different;
}

void Run() {
  Ref<NetworkDataset> network;
  const double build_seconds =
      Seconds([&] { network = test::RealStreets::CreateNetwork(NewYorkCopy("hierarchy"), NewYorkTemplate()); });
  ReportSweeps("hierarchy: creating and building New York, the hierarchy included", build_seconds, 300);
  const double order_seconds = Seconds([&] { EncodeHierarchy(network->graph()); });
  ReportSweeps("hierarchy: of which ordering and contracting", order_seconds, 300);
  const std::shared_ptr<const Hierarchy> hierarchy = network->SharedHierarchy();
  Report("hierarchy: vertices", hierarchy->VertexCount(), "", 1e9);
  Report("hierarchy: arcs", hierarchy->ArcCount(), "", 1e9);
  Report("hierarchy: peak memory", PeakMegabytes(), "MB", 4096);
  {
    double ancestors = 0, degrees = 0, triangles = 0;
    for (uint32_t v = 0; v < hierarchy->VertexCount(); ++v) {
      for (const uint32_t a : hierarchy->ArcsDown(v))
        triangles += hierarchy->first_up[hierarchy->arc_low[a] + 1] - a - 1;
    }
    for (uint32_t v = 0; v < hierarchy->VertexCount(); v += 97) {
      for (uint32_t u = v; u != kNoIndex; u = hierarchy->Parent(u)) {
        ++ancestors;
        degrees += hierarchy->first_up[u + 1] - hierarchy->first_up[u];
      }
    }
    const double samples = (hierarchy->VertexCount() + 96) / 97;
    Report("hierarchy: ancestors of a vertex", ancestors / samples, "", 1e9);
    Report("hierarchy: arcs up from them", degrees / samples, "", 1e9);
    Report("hierarchy: triangles", triangles, "", 1e12);
    Report("hierarchy: levels", hierarchy->first_level.size() - 1, "", 1e9);
    double in_small = 0, pull_small = 0, heavy_vertices = 0;
    for (size_t level = 0; level + 1 < hierarchy->first_level.size(); ++level) {
      const uint32_t n = hierarchy->first_level[level + 1] - hierarchy->first_level[level];
      if (n >= 128) continue;
      for (uint32_t i = hierarchy->first_level[level]; i < hierarchy->first_level[level + 1]; ++i) {
        const uint32_t v = hierarchy->level_vertices[i];
        heavy_vertices += hierarchy->first_up[v + 1] - hierarchy->first_up[v] >= 32;
        for (const uint32_t a : hierarchy->ArcsDown(v))
          in_small += hierarchy->first_up[hierarchy->arc_low[a] + 1] - a - 1;
        for (const uint32_t a : hierarchy->ArcsUp(v)) pull_small += hierarchy->ArcsDown(hierarchy->arc_high[a]).size();
      }
    }
    Report("hierarchy: triangles in small levels", in_small, "", 1e12);
    Report("hierarchy: pulled in small levels", pull_small, "", 1e12);
    Report("hierarchy: heavy vertices in small levels", heavy_vertices, "", 1e12);
  }

  const std::vector<test::RealPlace> places = test::RealStreets::LocatePlaces(*network);
  const rz::tn::View view = test::ViewOf(*network, *network->schema().FindTravelMode(L"Driving Time"));
  const int32_t minutes = network->schema().Attribute(L"Minutes").id;
  const rz::Cost_model model(view, minutes);
  const Locations origins = test::LocationsOf(view, places);
  Locations destinations = origins;
  std::ranges::shuffle(destinations, std::mt19937(1));

  ReportSweeps("hierarchy: customizing Driving Time, one thread",
               Seconds([&] { rz::Hierarchy_metric(hierarchy, model, {}, 1); }), 1e9);
  std::optional<rz::Hierarchy_metric> metric;
  ReportSweeps("hierarchy: customizing Driving Time, eight threads",
               Seconds([&] { metric.emplace(hierarchy, model, std::vector<int32_t>{}, kThreads); }), 3);

  rz::Metrics metrics;
  rz::Hierarchy_query query(*metric, metrics);
  const double route_seconds = Seconds([&] {
    for (size_t i = 0; i < origins.size(); ++i) query.find_leg({&origins[i], 1}, {&destinations[i], 1});
  });
  ReportSweeps("hierarchy: a random route", route_seconds / static_cast<double>(origins.size()), 0.01);

  constexpr int kRuns = 5;
  const double one_seconds = Seconds([&] {
    for (int i = 0; i < kRuns; ++i) query.find_pairs({.rows = {&origins[i], 1}, .columns = destinations});
  });
  ReportSweeps("hierarchy: one origin to 1,000 places", one_seconds / kRuns, 0.1);

  ReportSweeps("hierarchy: 1,000 x 1,000, search only, one thread",
               Seconds([&] { query.find_pairs({.rows = origins, .columns = destinations}); }), 10);

  std::mt19937 random(2);
  auto barriers = std::make_shared<Barriers>();
  for (int i = 0; i < 20; ++i) {
    const Arc arc = random() % network->graph().ArcCount();
    barriers->BlockArc(arc, {0.5, 0.5});
  }
  AttributeValues values = view.values();
  std::vector<int32_t> restrictions;
  for (const auto& r : view.restrictions()) restrictions.push_back(r.attribute_id);
  const rz::tn::View barred_mode(values, rz::tn::Backtrack_policy::everywhere, restrictions, barriers);
  ReportSweeps("hierarchy: the same with 20 point barriers, customizing again included", Seconds([&] {
                 metric->recustomize(rz::Cost_model(barred_mode, minutes));
                 query.find_pairs({.rows = origins, .columns = destinations});
               }),
               12);
  Report("hierarchy: New York pairs unlike the plain search's, three travel modes",
         CountDifferentCosts(*network, places), "pairs", 0);
  Report("hierarchy: peak memory", PeakMegabytes(), "MB", 4096);
}

}  // namespace
}  // namespace kovu::bench

int main() { kovu::bench::Run(); }
