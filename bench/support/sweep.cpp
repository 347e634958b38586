/*
 * Times a plain Dijkstra search over New York's streets, as the unit for other benchmarks' times.
 * The first request reads the streets as arcs, packs them into adjacency arrays and searches from
 * twenty origins; later requests get the stored mean. Reading and packing stay outside the timed
 * part.
 */
#include "bench/support/sweep.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <queue>
#include <stdexcept>
#include <vector>

#include "bench/support/new_york.h"
#include "bench/support/report.h"

// Nothing here uses the product: the unit must not move when the product changes.

namespace kovu::bench {
namespace {

struct Arc {
  int from;
  int to;
  double cost;
};

// The arcs that leave junction j are those from first[j] up to, but not including, first[j + 1],
// so `first` has one entry more than there are junctions.
struct AdjacencyArrays {
  std::vector<int> first;
  std::vector<int> head;
  std::vector<double> cost;
};

// Each street both ways. Junctions are numbered as they first appear.
std::vector<Arc> ReadArcs() {
  sqlite3* opened = nullptr;
  sqlite3_open_v2(NewYorkFile().c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> database(opened, sqlite3_close);
  sqlite3_stmt* prepared = nullptr;
  sqlite3_prepare_v2(opened, "SELECT geom, Minutes FROM Streets", -1, &prepared, nullptr);
  // Declared after the connection and so destroyed before it: SQLite refuses to close a connection
  // that still has statements.
  const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> rows(prepared, sqlite3_finalize);
  if (!rows) throw std::runtime_error(sqlite3_errmsg(opened));

  using Place = std::array<double, 2>;
  std::map<Place, int> junctions;
  const auto junction_at = [&](const char* bytes) {
    Place place;
    // Copied because a blob's bytes need not be aligned for doubles. Streets join only where their
    // coordinates are exactly equal.
    std::memcpy(place.data(), bytes, sizeof place);
    return junctions.try_emplace(place, junctions.size()).first->second;
  };
  constexpr int kFirstVertex = 8 + 32 + 9;  // The GeoPackage header, the envelope, the line string's header.
  std::vector<Arc> arcs;
  while (sqlite3_step(prepared) == SQLITE_ROW) {
    const auto* shape = static_cast<const char*>(sqlite3_column_blob(prepared, 0));
    const int from = junction_at(shape + kFirstVertex);
    // The last vertex is the final 16 bytes of the blob.
    const int to = junction_at(shape + sqlite3_column_bytes(prepared, 0) - sizeof(Place));
    const double minutes = sqlite3_column_double(prepared, 1);
    arcs.push_back({from, to, minutes});
    arcs.push_back({to, from, minutes});
  }
  return arcs;
}

AdjacencyArrays ToArrays(std::vector<Arc> arcs) {
  std::ranges::stable_sort(arcs, {}, &Arc::from);
  AdjacencyArrays graph;
  // Every junction has a leaving arc, since streets go in both ways, so the last arc after sorting
  // holds the highest number.
  graph.first.resize(arcs.back().from + 2);
  for (const Arc& arc : arcs) {
    ++graph.first[arc.from + 1];
    graph.head.push_back(arc.to);
    graph.cost.push_back(arc.cost);
  }
  // Counts were stored one place late, so their running sums are the starts: junctions with 2, 1
  // and 3 arcs give 0, 2, 3, 6.
  std::partial_sum(graph.first.begin(), graph.first.end(), graph.first.begin());
  return graph;
}

double Dijkstra(const AdjacencyArrays& graph, int origin) {
  using Entry = std::pair<double, int>;
  std::vector<double> best(graph.first.size() - 1, std::numeric_limits<double>::infinity());
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  queue.emplace(best[origin] = 0, origin);
  double farthest = 0;
  while (!queue.empty()) {
    const auto [cost, junction] = queue.top();
    queue.pop();
    // An outdated entry: the junction was reached more cheaply after this was queued.
    if (cost > best[junction]) continue;
    farthest = cost;
    for (int arc = graph.first[junction]; arc < graph.first[junction + 1]; ++arc) {
      const double reached = cost + graph.cost[arc];
      if (reached < best[graph.head[arc]]) queue.emplace(best[graph.head[arc]] = reached, graph.head[arc]);
    }
  }
  return farthest;
}

double MeasureSweep() {
  constexpr int kRuns = 20;
  const AdjacencyArrays graph = ToArrays(ReadArcs());
  const int spacing = static_cast<int>(graph.first.size() - 1) / kRuns;
  // Volatile, so that the searches cannot be dropped as unused.
  [[maybe_unused]] volatile double kept = 0;
  const double seconds = Seconds([&] {
    for (int run = 0; run < kRuns; ++run) kept = Dijkstra(graph, run * spacing);
  });
  return seconds / kRuns;
}

}  // namespace

double SweepSeconds() {
  static const double seconds = MeasureSweep();
  return seconds;
}

}  // namespace kovu::bench
