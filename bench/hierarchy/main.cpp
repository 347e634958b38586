// The contraction hierarchy on New York: its build, its customization and its searches, beside the plain searches.

#include <random>

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "engines/search/hierarchy_use.h"
#include "engines/search/od_search.h"
#include "platform/network/hierarchy/hierarchy.h"
#include "tests/engines/search/travel_mode_view.h"

namespace kovu::bench {
namespace {

using Locations = std::vector<rz::Search_location>;
// The report titles below say "eight threads" in words, so a change here has to be made there too.
constexpr int kThreads = 8;

// The first origins to all places, through the hierarchy and by the plain search, in every travel mode.
int CountDifferentCosts(const NetworkDataset& network, const std::vector<test::RealPlace>& places) {
  // Only 20 origins are compared, but with all places as destinations and in each travel mode.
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
    const rz::Matrix<ImpedanceUnits> plain =
        rz::Od_search(view, impedance).run(std::span(locations).first(kOrigins), locations).impedance;
    for (size_t origin = 0; origin < kOrigins; ++origin) {
      // A row lists only the columns that were reached, so a differing length means that one
      // search reached places that the other did not. That counts once, on top of the single costs
      // below.
      different += rows[origin].columns.size() != plain.get_row(origin).columns.size();
      for (size_t i = 0; i < rows[origin].columns.size(); ++i) {
        // A pair that the plain search lacks becomes -1, which no real cost can match: a cost of 5
        // is then off by 6 and counted.
        const double expected = plain.get_value(origin, rows[origin].columns[i]).value_or(ImpedanceUnits{-1}).value;
        // The tolerance is relative above a cost of 1 and absolute below it: an expected 50 allows
        // 0.00005, an expected 0.2 allows 0.000001.
        different += std::abs(rows[origin].values[i] - expected) > 1e-6 * std::max(1.0, expected);
      }
    }
  }
  return different;
}

// The shape of the hierarchy, which the speed of everything else follows.
void ReportShape(const Hierarchy& hierarchy) {
  Report("hierarchy: vertices", hierarchy.VertexCount(), "");
  Report("hierarchy: arcs", hierarchy.ArcCount(), "");
  double triangles = 0;
  for (uint32_t vertex = 0; vertex < hierarchy.VertexCount(); ++vertex) {
    for (const uint32_t arc : hierarchy.ArcsDown(vertex)) {
      // The arcs up from a vertex are stored side by side, and each pair of them spans a triangle.
      // An arc is counted with those that follow it in the list of its lower end: if that list
      // holds arcs 10 to 14, arc 11 adds 15 - 11 - 1 = 3, and the whole list 4 + 3 + 2 + 1 + 0 =
      // 10. No pair is counted twice.
      triangles += hierarchy.first_up[hierarchy.arc_low[arc] + 1] - arc - 1;
    }
  }
  Report("hierarchy: triangles", triangles, "");
  double ancestors = 0;
  double arcs_up = 0;
  constexpr uint32_t kEvery = 97;
  for (uint32_t vertex = 0; vertex < hierarchy.VertexCount(); vertex += kEvery) {
    // Follows the parents up to the root and counts the starting vertex as well. The arcs up from
    // the vertices on the way are what a search from there has to look at.
    for (uint32_t above = vertex; above != kNoIndex; above = hierarchy.Parent(above)) {
      ++ancestors;
      arcs_up += hierarchy.first_up[above + 1] - hierarchy.first_up[above];
    }
  }
  // The number of vertices sampled, rounded up: of 200 vertices, 0, 97 and 194 are taken, and (200
  // + 96) / 97 is 3.
  const double samples = (hierarchy.VertexCount() + kEvery - 1) / kEvery;
  Report("hierarchy: vertices that a climb passes", ancestors / samples, "");
  Report("hierarchy: arcs that it relaxes", arcs_up / samples, "");
  // The list holds one entry more than there are levels, since the last one marks the end.
  Report("hierarchy: levels", static_cast<double>(hierarchy.first_level.size() - 1), "");
  // What one origin to many places sweeps down over: the vertices above any of them.
  std::mt19937 random(5);
  std::vector<bool> passed(hierarchy.VertexCount());
  double union_size = 0;
  double union_arcs = 0;
  for (int i = 0; i < 1000; ++i) {
    // A climb may stop at the first vertex already passed, because the earlier climb went on from
    // there to the root. Each vertex thus enters the union once.
    for (uint32_t above = random() % hierarchy.VertexCount(); above != kNoIndex && !passed[above];
         above = hierarchy.Parent(above)) {
      passed[above] = true;
      ++union_size;
      union_arcs += hierarchy.first_up[above + 1] - hierarchy.first_up[above];
    }
  }
  Report("hierarchy: vertices that 1,000 climbs pass together", union_size, "");
  Report("hierarchy: arcs up from those", union_arcs, "");
}

// The seed is fixed, so each run of the bench meets the same barriers, and another seed gives
// another set. An edge may be drawn twice, which leaves fewer blocked edges than the count.
Barriers RandomPointBarriers(const Graph& graph, int count, unsigned seed = 2) {
  std::mt19937 random(seed);
  Barriers barriers;
  for (int i = 0; i < count; ++i) {
    const EdgeIndex edge = random() % graph.EdgeCount();
    // Both directions of the edge are closed at its middle.
    for (const bool against : {false, true}) barriers.BlockArc(graph.ArcOf(edge, against), {0.5, 0.5});
  }
  return barriers;
}

// Goes from the build through customization to the searches, each stage using the results of the
// one before: the hierarchy gives the metric, and the metric the queries. What could be reused
// from an earlier measurement is either replaced by a new query or warmed up on purpose. The
// comparison with the plain search comes near the end, and its result is reported but does not
// change the exit status.
void Run() {
  Ref<NetworkDataset> network;
  const double build_seconds =
      Seconds([&] { network = test::RealStreets::CreateNetwork(NewYorkCopy("hierarchy"), NewYorkTemplate()); });
  ReportSweeps("hierarchy: creating and building New York, the hierarchy included", build_seconds, 300);
  // The network already has its hierarchy; this one is made for its time alone and dropped.
  ReportSweeps("hierarchy: of which ordering and contracting", Seconds([&] { EncodeHierarchy(network->graph()); }),
               300);
  const std::shared_ptr<const Hierarchy> hierarchy = network->SharedHierarchy();
  ReportShape(*hierarchy);

  const std::vector<test::RealPlace> places = test::RealStreets::LocatePlaces(*network);
  rz::tn::View view = test::ViewOf(*network, *network->schema().FindTravelMode(L"Driving Time"));
  view.set_hierarchy(hierarchy);
  const int32_t minutes = network->schema().Attribute(L"Minutes").id;
  const rz::Cost_model model(view, minutes);
  const Locations origins = test::LocationsOf(view, places);
  Locations destinations = origins;
  // Shuffled with a fixed seed, so that the origin and destination at the same position make a
  // random route, the same in each run.
  std::ranges::shuffle(destinations, std::mt19937(1));

  ReportSweeps("hierarchy: customizing Driving Time, one thread",
               Seconds([&] { rz::Hierarchy_metric(hierarchy, model, {}, 1); }));
  std::optional<rz::Hierarchy_metric> metric;
  // Built inside the optional, since this metric outlives the timing and serves the queries below,
  // unlike the one-thread metric above.
  ReportSweeps("hierarchy: customizing Driving Time, eight threads",
               Seconds([&] { metric.emplace(hierarchy, model, std::vector<int32_t>{}, kThreads); }), 3);

  rz::Metrics metrics;
  rz::Hierarchy_query query(*metric, metrics);
  const double route_seconds = Seconds([&] {
    for (size_t i = 0; i < origins.size(); ++i) query.find_leg({&origins[i], 1}, {&destinations[i], 1});
  });
  ReportSweeps("hierarchy: a random route", route_seconds / static_cast<double>(origins.size()), 0.01);

  // Each run to other places, so that none finds the buckets of the last.
  constexpr int kRuns = 5;
  const double one_seconds = Seconds([&] {
    for (int i = 0; i < kRuns; ++i) {
      // Run i leaves out the first i destinations, so each run has a different list while the size
      // stays nearly the same.
      const Locations shifted(destinations.begin() + i, destinations.end());
      query.find_pairs({.rows = {&origins[i], 1}, .columns = shifted});
    }
  });
  ReportSweeps("hierarchy: one origin to 1,000 places", one_seconds / kRuns, 0.1);
  // Not timed: it prepares the buckets for the full list, which the timed runs below then find
  // ready.
  query.find_pairs({.rows = {&origins[0], 1}, .columns = destinations});
  const double again_seconds = Seconds([&] {
    for (int i = 0; i < kRuns; ++i) query.find_pairs({.rows = {&origins[i], 1}, .columns = destinations});
  });
  ReportSweeps("hierarchy: the same to the places of the last run", again_seconds / kRuns, 0.1);

  // A new query, because the one above still holds the buckets of these destinations and would
  // save part of the work.
  rz::Hierarchy_query fresh(*metric, metrics);
  ReportSweeps("hierarchy: 1,000 x 1,000, search only, one thread",
               Seconds([&] { fresh.find_pairs({.rows = origins, .columns = destinations}); }), 10);

  // The same adding up the meters along each way, which customizing sums over every shortcut.
  const std::vector<int32_t> meters{network->schema().Attribute(L"Meters").id};
  std::optional<rz::Hierarchy_metric> adding;
  ReportSweeps("hierarchy: customizing Driving Time adding up Meters, eight threads",
               Seconds([&] { adding.emplace(hierarchy, model, meters, kThreads); }));
  // Has to use the metric customized with Meters, as the sums over the shortcuts are made there
  // and not in the query.
  rz::Hierarchy_query adding_query(*adding, metrics);
  ReportSweeps("hierarchy: 1,000 x 1,000 adding up Meters, search only, one thread", Seconds([&] {
                 adding_query.find_pairs({.rows = origins, .columns = destinations, .accumulated_ids = meters});
               }));

  // As a solve has it: the travel mode customized once, and again above the arcs of its barriers.
  rz::serving_metric(model, {});
  std::vector<int32_t> restrictions;
  for (const auto& restriction : view.restrictions()) restrictions.push_back(restriction.attribute_id);
  // Takes over the values and restrictions of the plain view, so that the barriers are all that is
  // new.
  rz::tn::View barred(view.values(), rz::tn::Backtrack_policy::everywhere, restrictions,
                      std::make_shared<Barriers>(RandomPointBarriers(network->graph(), 20)));
  barred.set_hierarchy(hierarchy);
  ReportSweeps("hierarchy: the same with 20 point barriers, customizing again included", Seconds([&] {
                 // The metric is kept in a variable for as long as the query, which is given a
                 // reference to it. Its making belongs to the measured time.
                 const auto barred_metric = rz::serving_metric(rz::Cost_model(barred, minutes), {});
                 rz::Hierarchy_query(*barred_metric, metrics).find_pairs({.rows = origins, .columns = destinations});
               }),
               12);
  // A later solve in the same process, as a server has them, under other barriers.
  rz::tn::View barred_again(view.values(), rz::tn::Backtrack_policy::everywhere, restrictions,
                            std::make_shared<Barriers>(RandomPointBarriers(network->graph(), 20, 3)));
  barred_again.set_hierarchy(hierarchy);
  ReportSweeps("hierarchy: the same again under other barriers", Seconds([&] {
                 const auto barred_metric = rz::serving_metric(rz::Cost_model(barred_again, minutes), {});
                 rz::Hierarchy_query(*barred_metric, metrics).find_pairs({.rows = origins, .columns = destinations});
               }),
               12);
  Report("hierarchy: New York pairs unlike the plain search's, three travel modes",
         CountDifferentCosts(*network, places), "pairs", 0);
  // The peak covers the process up to here, the build and the plain searches included, and so has
  // to be read last.
  Report("hierarchy: peak memory", PeakMegabytes(), "MB", 4096);
}

}  // namespace
}  // namespace kovu::bench

int main() { kovu::bench::Run(); }
