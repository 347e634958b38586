#include "engines/search/hierarchy_query.h"

#include <algorithm>
#include <numeric>

#include "engines/search/leg_search.h"

namespace kovu::rz {

/// Where a climb starts: a vertex, and what it takes to get there from the location, or from there to the location.
struct Hierarchy_query::Seed {
  uint32_t vertex;
  Price price;
  Endpoint end;
  std::vector<double> totals;
};

/// The best ways up from the seeds, or from the vertices above down to the seeds.
struct Hierarchy_query::Climb {
  Climb(uint32_t vertex_count, size_t total_count)
      : totals_per_vertex(total_count),
        weight(vertex_count, infinity),
        cost(vertex_count),
        via(vertex_count),
        seed(vertex_count),
        totals(vertex_count * total_count),
        stamp(vertex_count, 0) {}

  bool has(uint32_t vertex) const { return stamp[vertex] == search && weight[vertex] < infinity; }
  std::span<double> totals_at(uint32_t vertex) {
    return std::span(totals).subspan(vertex * totals_per_vertex, totals_per_vertex);
  }

  /// Upwards from the seeds when `rising`, else the ways down to them. Answers how many vertices it expanded, which
  /// count as the queries of their adjacency.
  int64_t run(const Hierarchy_metric& metric, std::span<const Seed> seeds, bool rising) {
    const Hierarchy& h = metric.hierarchy();
    if (++search == 0) {
      std::ranges::fill(stamp, 0);
      search = 1;
    }
    reached.clear();
    for (uint32_t index = 0; index < seeds.size(); ++index) {
      const Seed& start = seeds[index];
      for (uint32_t vertex = start.vertex; vertex != kNoIndex && stamp[vertex] != search; vertex = h.Parent(vertex)) {
        stamp[vertex] = search;
        weight[vertex] = infinity;
        reached.push_back(vertex);
      }
      if (!(start.price.weight < weight[start.vertex])) continue;
      weight[start.vertex] = start.price.weight;
      cost[start.vertex] = start.price.cost;
      via[start.vertex] = kNoIndex;
      seed[start.vertex] = index;
      std::ranges::copy(start.totals, totals_at(start.vertex).begin());
    }
    std::ranges::sort(reached);
    int64_t expanded = 0;
    for (const uint32_t vertex : reached) {
      if (weight[vertex] == infinity) continue;
      ++expanded;
      for (const uint32_t arc : h.ArcsUp(vertex)) {
        const uint32_t directed = rising ? 2 * arc : 2 * arc + 1;
        const uint32_t high = h.arc_high[arc];
        const double reach = weight[vertex] + metric.weight(directed);
        if (!(reach < weight[high])) continue;
        weight[high] = reach;
        cost[high] = cost[vertex] + metric.cost(directed);
        via[high] = directed;
        seed[high] = seed[vertex];
        const std::span<const double> step = metric.accumulated(directed);
        for (size_t i = 0; i < totals_per_vertex; ++i) {
          totals[high * totals_per_vertex + i] = totals[vertex * totals_per_vertex + i] + step[i];
        }
      }
    }
    return expanded;
  }

  /// Whether the way to the vertex, or from it, cannot be bettered by one through a vertex above it. Only these can
  /// be where a best path turns from rising to falling, so the others need no bucket.
  bool is_tight(const Hierarchy_metric& metric, uint32_t vertex, bool rising) const {
    const Hierarchy& h = metric.hierarchy();
    for (const uint32_t arc : h.ArcsUp(vertex)) {
      const uint32_t high = h.arc_high[arc];
      if (stamp[high] == search && weight[high] + metric.weight(rising ? 2 * arc + 1 : 2 * arc) < weight[vertex]) {
        return false;
      }
    }
    return true;
  }

  size_t totals_per_vertex;
  std::vector<double> weight;
  std::vector<double> cost;
  /// The arc in a direction by which the climb came, or kNoIndex at a seed.
  std::vector<uint32_t> via;
  std::vector<uint32_t> seed;
  std::vector<double> totals;
  std::vector<uint32_t> stamp;
  uint32_t search = 0;
  /// Every vertex of the climb, ascending once it has run.
  std::vector<uint32_t> reached;
};

/// The best way found between two ends.
struct Hierarchy_query::Found {
  Price price = blocked;
  /// kNoIndex for a way that needs no vertex.
  uint32_t meeting = kNoIndex;
  Endpoint origin{};
  Endpoint destination{};
  std::vector<double> totals;
};

struct Hierarchy_query::Bucket_entry {
  uint32_t destination;
  Price price;
  uint32_t totals;
};

struct Hierarchy_query::Buckets {
  std::vector<Search_location> placed;
  std::vector<std::vector<Endpoint>> ends_of;
  /// By vertex, into entries.
  std::vector<uint32_t> first_entry;
  std::vector<Bucket_entry> entries;
  std::vector<double> totals;
  /// The destinations by junction and by arc, for the ways that need no vertex.
  std::vector<std::pair<uint64_t, uint32_t>> near_ends;
};

Hierarchy_query::Hierarchy_query(const Hierarchy_metric& metric, Metrics& metrics)
    : metric_(metric),
      hierarchy_(metric.hierarchy()),
      metrics_(metrics),
      up_(std::make_unique<Climb>(hierarchy_.VertexCount(), metric.accumulated_ids().size())),
      down_(std::make_unique<Climb>(hierarchy_.VertexCount(), metric.accumulated_ids().size())) {}

Hierarchy_query::~Hierarchy_query() = default;

// A path from an origin on an arc first reaches the arc's head; from a junction, it leaves by any of its arcs.
void Hierarchy_query::seed_origins(std::span<const Endpoint> origins, std::vector<Seed>& seeds) const {
  const Graph& graph = model().graph();
  const tn::View& view = model().view();
  const std::span<const int32_t> ids = metric_.accumulated_ids();
  for (const Endpoint& origin : origins) {
    if (origin.arc != kNoIndex) {
      const Price price = model().arc(origin.arc, origin.stretch, 0) + model().junction(origin.junction);
      if (price.is_blocked()) continue;
      Seed& seed = seeds.emplace_back(Seed{hierarchy_.arc_vertex[origin.arc], price, origin, {}});
      for (const int32_t id : ids) {
        seed.totals.push_back(view.barriers().ArcValue(view.values(), id, origin.arc, origin.stretch) +
                              view.barriers().JunctionValue(view.values(), id, origin.junction));
      }
      continue;
    }
    const Price start = model().junction(origin.junction);
    if (start.is_blocked()) continue;
    for (const Arc next : graph.ArcsFrom(origin.junction)) {
      const Price price = start + model().arc(next, {}, 0) + model().junction(graph.head[next]);
      if (price.is_blocked()) continue;
      Seed& seed = seeds.emplace_back(Seed{hierarchy_.arc_vertex[next], price, origin, {}});
      for (const int32_t id : ids) {
        seed.totals.push_back(view.barriers().JunctionValue(view.values(), id, origin.junction) +
                              view.barriers().ArcValue(view.values(), id, next, {}) +
                              view.barriers().JunctionValue(view.values(), id, graph.head[next]));
      }
    }
  }
}

// A path to a destination arrives at its junction by any arc, and for one on an arc, turns onto it there.
void Hierarchy_query::seed_destinations(std::span<const Endpoint> destinations, std::vector<Seed>& seeds) const {
  const Graph& graph = model().graph();
  const tn::View& view = model().view();
  const std::span<const int32_t> ids = metric_.accumulated_ids();
  std::vector<double> totals(ids.size());
  for (const Endpoint& destination : destinations) {
    const auto seed_at = [&](uint32_t vertex) {
      if (destination.arc == kNoIndex) {
        seeds.push_back({vertex, {}, destination, std::vector<double>(ids.size(), 0)});
        return;
      }
      const Arc arrival = hierarchy_.vertex_arc[vertex];
      const Turn turn = model().turn_between(true, hierarchy_.vertex_pending[vertex], arrival, destination.arc);
      Price price;
      if (destination.arc == graph.opposite[arrival] && !model().allows_u_turn(destination.junction)) return;
      if (model().prices_turns_at(destination.junction)) price = model().turn(turn);
      if (!price.is_blocked()) price = price + model().arc(destination.arc, destination.stretch, price.cost);
      if (price.is_blocked()) return;
      Seed& seed = seeds.emplace_back(Seed{vertex, price, destination, {}});
      for (const int32_t id : ids) {
        seed.totals.push_back((turn ? view.values().Value(turn, id) : 0) +
                              view.barriers().ArcValue(view.values(), id, destination.arc, destination.stretch));
      }
    };
    for (const Arc leaving : graph.ArcsFrom(destination.junction)) {
      const Arc arrival = graph.opposite[leaving];
      seed_at(hierarchy_.arc_vertex[arrival]);
      for (const uint32_t vertex : hierarchy_.PendingVerticesOf(arrival)) seed_at(vertex);
    }
  }
}

void Hierarchy_query::find_direct(const Endpoint& origin, const Endpoint& destination, Found& best) const {
  const tn::View& view = model().view();
  const std::span<const int32_t> ids = metric_.accumulated_ids();
  Price price = blocked;
  std::vector<double> totals(ids.size(), 0);
  if (const std::optional<Stretch> stretch = stretch_between(origin, destination)) {
    price = model().arc(origin.arc, *stretch, 0);
    for (size_t i = 0; i < ids.size(); ++i)
      totals[i] = view.barriers().ArcValue(view.values(), ids[i], origin.arc, *stretch);
  } else if (origin.arc == kNoIndex && origin.junction == destination.junction) {
    price = model().junction(origin.junction);
    if (destination.arc != kNoIndex && !price.is_blocked()) {
      price = price + model().arc(destination.arc, destination.stretch, price.cost);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
      totals[i] = view.barriers().JunctionValue(view.values(), ids[i], origin.junction);
      if (destination.arc != kNoIndex) {
        totals[i] += view.barriers().ArcValue(view.values(), ids[i], destination.arc, destination.stretch);
      }
    }
  }
  if (!(price.weight < best.price.weight)) return;
  best = {price, kNoIndex, origin, destination, std::move(totals)};
}

std::optional<Traversal_result> Hierarchy_query::find_leg(std::span<const Search_location> origins,
                                                          std::span<const Search_location> destinations) {
  const Search_timer timer(metrics_);
  ++metrics_.hierarchy_searches;
  const std::vector<Endpoint> starts = endpoints_of(model().graph(), origins, Role::origin);
  const std::vector<Endpoint> ends = endpoints_of(model().graph(), destinations, Role::destination);
  std::vector<Seed> from;
  std::vector<Seed> to;
  seed_origins(starts, from);
  seed_destinations(ends, to);
  metrics_.adjacency_queries += up_->run(metric_, from, true);
  metrics_.adjacency_queries += down_->run(metric_, to, false);

  Found best;
  for (const Endpoint& start : starts) {
    for (const Endpoint& end : ends) find_direct(start, end, best);
  }
  for (const uint32_t vertex : down_->reached) {
    if (!up_->has(vertex) || !down_->has(vertex)) continue;
    const double weight = up_->weight[vertex] + down_->weight[vertex];
    if (!(weight < best.price.weight)) continue;
    best.price = {weight, up_->cost[vertex] + down_->cost[vertex]};
    best.meeting = vertex;
    best.origin = from[up_->seed[vertex]].end;
    best.destination = to[down_->seed[vertex]].end;
  }
  if (best.price.is_blocked()) return std::nullopt;
  Traversal_result leg = path_of(best);
  complete_leg(model(), leg);
  return leg;
}

void Hierarchy_query::unpack(uint32_t directed, std::vector<uint32_t>& vertices) const {
  const uint32_t arc = directed / 2;
  const bool rising = directed % 2 == 0;
  const uint32_t low = hierarchy_.arc_low[arc];
  const uint32_t high = hierarchy_.arc_high[arc];
  const uint32_t middle = metric_.middle(directed);
  if (middle == kNoIndex) {
    vertices.push_back(rising ? high : low);
    return;
  }
  const uint32_t to_low = hierarchy_.FindArc(middle, low);
  const uint32_t to_high = hierarchy_.FindArc(middle, high);
  if (rising) {
    unpack(2 * to_low + 1, vertices);
    unpack(2 * to_high, vertices);
  } else {
    unpack(2 * to_high + 1, vertices);
    unpack(2 * to_low, vertices);
  }
}

Traversal_result Hierarchy_query::path_of(const Found& best) const {
  const Graph& graph = model().graph();
  Traversal_result leg{.origin = best.origin.location,
                       .destination = best.destination.location,
                       .cost = ImpedanceUnits{best.price.cost}};
  const auto append = [&](Arc arc, Stretch stretch) {
    leg.elements.push_back({.edge = Edge(graph, arc), .from = stretch.from, .to = stretch.to});
  };
  if (best.meeting == kNoIndex) {
    if (const std::optional<Stretch> stretch = stretch_between(best.origin, best.destination)) {
      append(best.origin.arc, *stretch);
    } else if (best.destination.arc != kNoIndex) {
      append(best.destination.arc, best.destination.stretch);
    }
    return leg;
  }
  std::vector<uint32_t> rising;
  uint32_t vertex = best.meeting;
  for (; up_->via[vertex] != kNoIndex; vertex = hierarchy_.arc_low[up_->via[vertex] / 2]) {
    rising.push_back(up_->via[vertex]);
  }
  std::vector<uint32_t> vertices{vertex};
  for (const uint32_t directed : std::views::reverse(rising)) unpack(directed, vertices);
  for (vertex = best.meeting; down_->via[vertex] != kNoIndex; vertex = hierarchy_.arc_low[down_->via[vertex] / 2]) {
    unpack(down_->via[vertex], vertices);
  }
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Arc arc = hierarchy_.vertex_arc[vertices[i]];
    append(arc, i == 0 && best.origin.arc != kNoIndex ? best.origin.stretch : Stretch{});
  }
  if (best.destination.arc != kNoIndex) append(best.destination.arc, best.destination.stretch);
  return leg;
}

namespace {

bool is_same_place(const Search_location& a, const Search_location& b) {
  return a.position.junction == b.position.junction && a.position.edge.arc == b.position.edge.arc &&
         a.position.edge.fraction == b.position.edge.fraction && a.on_right_side == b.on_right_side &&
         a.curb_approach == b.curb_approach;
}

uint64_t near_key(bool on_arc, uint32_t index) { return uint64_t{on_arc} << 32 | index; }

}  // namespace

// Every destination leaves what its climb found in the buckets of the vertices that it reached. They are kept for
// further runs to the same places, as the jobs of a matrix make, and shared with the other queries of the metric.
const Hierarchy_query::Buckets& Hierarchy_query::buckets_for(std::span<const Search_location> destinations) {
  const auto fits = [&](const void* buckets) {
    return std::ranges::equal(static_cast<const Buckets*>(buckets)->placed, destinations, is_same_place);
  };
  if (buckets_ && fits(buckets_.get())) return *buckets_;
  buckets_ = std::static_pointer_cast<const Buckets>(
      metric_.share(fits, [&] { return std::shared_ptr<const void>(make_buckets(destinations)); }));
  return *buckets_;
}

std::shared_ptr<const Hierarchy_query::Buckets> Hierarchy_query::make_buckets(
    std::span<const Search_location> destinations) {
  auto made = std::make_shared<Buckets>();
  Buckets& buckets = *made;
  buckets.placed.assign(destinations.begin(), destinations.end());
  buckets.ends_of.resize(destinations.size());
  for (const Endpoint& end : endpoints_of(model().graph(), destinations, Role::destination)) {
    buckets.ends_of[end.location].push_back(end);
  }
  std::vector<Bucket_entry> entries;
  std::vector<uint32_t> entry_vertex;
  std::vector<Seed> seeds;
  for (uint32_t destination = 0; destination < destinations.size(); ++destination) {
    seeds.clear();
    seed_destinations(buckets.ends_of[destination], seeds);
    if (seeds.empty()) continue;
    ++metrics_.hierarchy_searches;
    metrics_.adjacency_queries += down_->run(metric_, seeds, false);
    for (const uint32_t vertex : down_->reached) {
      if (!down_->has(vertex) || !down_->is_tight(metric_, vertex, false)) continue;
      entries.push_back(
          {destination, {down_->weight[vertex], down_->cost[vertex]}, static_cast<uint32_t>(buckets.totals.size())});
      entry_vertex.push_back(vertex);
      const std::span<const double> totals = down_->totals_at(vertex);
      buckets.totals.insert(buckets.totals.end(), totals.begin(), totals.end());
    }
  }
  buckets.first_entry.assign(hierarchy_.VertexCount() + 1, 0);
  for (const uint32_t vertex : entry_vertex) ++buckets.first_entry[vertex + 1];
  std::partial_sum(buckets.first_entry.begin(), buckets.first_entry.end(), buckets.first_entry.begin());
  buckets.entries.resize(entries.size());
  std::vector<uint32_t> next(buckets.first_entry.begin(), buckets.first_entry.end() - 1);
  for (size_t i = 0; i < entries.size(); ++i) buckets.entries[next[entry_vertex[i]]++] = entries[i];

  // The ways that need no vertex start at the destinations' junctions and arcs.
  for (uint32_t destination = 0; destination < destinations.size(); ++destination) {
    for (const Endpoint& end : buckets.ends_of[destination]) {
      buckets.near_ends.push_back({near_key(false, end.junction), destination});
      if (end.arc != kNoIndex) buckets.near_ends.push_back({near_key(true, end.arc), destination});
    }
  }
  std::ranges::sort(buckets.near_ends);
  buckets.near_ends.erase(std::ranges::unique(buckets.near_ends).begin(), buckets.near_ends.end());
  return made;
}

std::vector<Row_pairs> Hierarchy_query::find_pairs(const Pair_request& request) {
  const Search_timer timer(metrics_);
  const Graph& graph = model().graph();
  const std::span<const Search_location> origins = request.rows_are_origins ? request.rows : request.columns;
  const std::span<const Search_location> destinations = request.rows_are_origins ? request.columns : request.rows;
  const size_t total_count = metric_.accumulated_ids().size();

  const Buckets& buckets = buckets_for(destinations);
  const auto& [placed, ends_of, first_entry, entries, entry_totals, near_ends] = buckets;
  std::vector<Seed> seeds;

  std::vector<Row_pairs> pairs(request.rows.size());
  std::vector<Found> best(destinations.size());
  std::vector<uint32_t> touched;
  std::vector<std::vector<Endpoint>> starts_of(origins.size());
  for (const Endpoint& start : endpoints_of(graph, origins, Role::origin)) starts_of[start.location].push_back(start);
  for (uint32_t origin = 0; origin < origins.size(); ++origin) {
    seeds.clear();
    seed_origins(starts_of[origin], seeds);
    ++metrics_.hierarchy_searches;
    metrics_.adjacency_queries += up_->run(metric_, seeds, true);
    const auto offer = [&](uint32_t destination, Price price, std::span<const double> first,
                           std::span<const double> second) {
      Found& found = best[destination];
      if (!(price.weight < found.price.weight)) return;
      if (found.price.is_blocked()) touched.push_back(destination);
      found.price = price;
      found.totals.resize(total_count);
      for (size_t i = 0; i < total_count; ++i) found.totals[i] = first[i] + (second.empty() ? 0 : second[i]);
    };
    for (const Endpoint& start : starts_of[origin]) {
      const auto near = [&](uint64_t key) {
        return std::ranges::equal_range(near_ends, key, {}, &std::pair<uint64_t, uint32_t>::first);
      };
      for (const auto keys = {near_key(false, start.junction), near_key(true, start.arc)}; const uint64_t key : keys) {
        if (key == near_key(true, kNoIndex)) continue;
        for (const auto& [unused, destination] : near(key)) {
          for (const Endpoint& end : ends_of[destination]) {
            Found direct;
            find_direct(start, end, direct);
            if (!direct.price.is_blocked()) offer(destination, direct.price, direct.totals, {});
          }
        }
      }
    }
    for (const uint32_t vertex : up_->reached) {
      if (!up_->has(vertex) || first_entry[vertex] == first_entry[vertex + 1] ||
          !up_->is_tight(metric_, vertex, true)) {
        continue;
      }
      const Price reached{up_->weight[vertex], up_->cost[vertex]};
      for (uint32_t i = first_entry[vertex]; i < first_entry[vertex + 1]; ++i) {
        const Bucket_entry& entry = entries[i];
        const Price price = reached + entry.price;
        if (price.weight < best[entry.destination].price.weight) {
          offer(entry.destination, price, up_->totals_at(vertex),
                std::span(entry_totals).subspan(entry.totals, total_count));
        }
      }
    }
    for (const uint32_t destination : touched) {
      Found& found = best[destination];
      const Search_location& from = origins[origin];
      const Search_location& to = destinations[destination];
      const double cost = found.price.cost + (from.added_cost + to.added_cost);
      if (cost <= from.cutoff && cost <= to.cutoff) {
        Row_pairs& row = pairs[request.rows_are_origins ? origin : destination];
        row.columns.push_back(request.rows_are_origins ? destination : origin);
        row.values.push_back(cost);
        row.values.insert(row.values.end(), found.totals.begin(), found.totals.end());
      }
      found.price = blocked;
    }
    touched.clear();
  }
  // Each row keeps its nearest, by impedance and then by column.
  const size_t values_per_pair = 1 + total_count;
  for (size_t index = 0; index < pairs.size(); ++index) {
    Row_pairs& row = pairs[index];
    std::vector<uint32_t> order(row.columns.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::sort(order, {},
                      [&](uint32_t pair) { return std::pair(row.values[pair * values_per_pair], row.columns[pair]); });
    order.resize(std::min<size_t>(order.size(), std::max(request.rows[index].target_count, 0)));
    Row_pairs kept;
    for (const uint32_t pair : order) {
      kept.columns.push_back(row.columns[pair]);
      kept.values.insert(kept.values.end(), row.values.begin() + pair * values_per_pair,
                         row.values.begin() + (pair + 1) * values_per_pair);
    }
    row = std::move(kept);
  }
  return pairs;
}

}  // namespace kovu::rz
