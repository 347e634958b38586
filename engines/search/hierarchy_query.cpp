#include "engines/search/hierarchy_query.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <numeric>
#include <ranges>
#include <thread>
#include <utility>

#include "engines/search/customization_schedule.h"
#include "engines/search/leg_search.h"
#include "engines/search/prefetch.h"
#include "engines/search/unset_vector.h"
#include "engines/search/work_team.h"
#include "platform/network/accumulated_value.h"

namespace kovu::rz {

/// Where a climb starts: a vertex, and what it takes to get there from the location, or from there to the location.
struct Hierarchy_query::Seed {
  uint32_t vertex;
  Price price;
  Endpoint end;
  std::vector<double> totals;
};

namespace {

/// Asks for the higher ends and the weights, both ways, of the arcs up from a vertex.
inline void prefetch_arcs_up(const Hierarchy_metric& metric, uint32_t vertex) {
  const Hierarchy& h = metric.hierarchy();
  const uint32_t first = h.first_up[vertex];
  const uint32_t end = h.first_up[vertex + 1];
  if (first == end) return;
  prefetch_lines(&h.arc_high[first], end - first);
  prefetch_lines(&metric.weight_of(2 * first), 2 * (end - first));
}

/// The weights of the arcs `first` to `end` of a vertex, up them or down, one every other value from the first; or
/// null where they lie in two chunks of the metric.
inline const double* weights_along(const Hierarchy_metric& metric, uint32_t first, uint32_t end, bool down) {
  constexpr unsigned chunk_bits = Chunked_rows<double>::chunk_bits;
  const uint32_t side = down ? 1 : 0;
  if (first == end || (2 * first + side) >> chunk_bits != (2 * end - 2 + side) >> chunk_bits) return nullptr;
  return &metric.weight_of(2 * first + side);
}

inline const double* weights_down(const Hierarchy_metric& metric, uint32_t first, uint32_t end) {
  return weights_along(metric, first, end, true);
}

/// Waits, awake for a while and then yielding, until another thread sets the flag.
void wait_until_set(const std::atomic<bool>& flag) {
  for (int checks = 0; !flag.load(std::memory_order_acquire); ++checks) {
    if (checks < 1000) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    } else {
      std::this_thread::yield();
    }
  }
}

/// Sweeps the runs of the parts, `first` to `end` of each, on the team's threads, each once the part that it comes
/// after is swept. The parts come after parts before them only, and are taken in their order, so none waits for one
/// that no thread has.
template <class Part, class Sweep>
void sweep_in_parts(Work_team& team, std::span<const Part> parts, const Sweep& sweep) {
  const auto done = std::make_unique<std::atomic<bool>[]>(parts.size());
  team.run(parts.size(), [&](size_t index, size_t) {
    const Part& part = parts[index];
    if (part.after != kNoIndex) wait_until_set(done[part.after]);
    sweep(part.first, part.end);
    done[index].store(true, std::memory_order_release);
  });
}

/// Of the arcs `first` to `end`, the first whose `reach` is least, if that is below `best`, which it then takes; else
/// kNoIndex: the same arc and value as trying the arcs in turn and keeping each that is strictly better. Two chains of
/// comparisons, even and odd arcs, meet at the end. Without branches: which arc wins is too random to foresee, and
/// the two chains are what keeps the sweeps free of them.
template <class Reach>
inline uint32_t lower_best(uint32_t first, uint32_t end, double& best, const Reach& reach) {
  double even_best = infinity;
  double odd_best = infinity;
  uint32_t even_by = kNoIndex;
  uint32_t odd_by = kNoIndex;
  uint32_t arc = first;
  for (; arc + 1 < end; arc += 2) {
    const double even = reach(arc);
    const double odd = reach(arc + 1);
    const bool even_is_better = even < even_best;
    const bool odd_is_better = odd < odd_best;
    even_best = even_is_better ? even : even_best;
    even_by = even_is_better ? arc : even_by;
    odd_best = odd_is_better ? odd : odd_best;
    odd_by = odd_is_better ? arc + 1 : odd_by;
  }
  if (arc < end) {
    const double even = reach(arc);
    const bool even_is_better = even < even_best;
    even_best = even_is_better ? even : even_best;
    even_by = even_is_better ? arc : even_by;
  }
  // Of equal reaches the earlier arc, as trying them in turn keeps.
  const bool odd_wins = odd_best < even_best || (odd_best == even_best && odd_by < even_by);
  const double least = odd_wins ? odd_best : even_best;
  if (!(least < best)) return kNoIndex;
  best = least;
  return odd_wins ? odd_by : even_by;
}

}  // namespace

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
  std::span<const double> totals_at(uint32_t vertex) const {
    return std::span(totals).subspan(vertex * totals_per_vertex, totals_per_vertex);
  }

  /// Which way a climb goes: up from the seeds, or the ways from the vertices above down to the seeds.
  enum class Direction : bool { falling, rising };

  /// Answers how many vertices it expanded, which count as the queries of their adjacency.
  int64_t run(const Hierarchy_metric& metric, std::span<const Seed> seeds, Direction direction) {
    begin_search();
    reach_from_seeds(metric.hierarchy(), seeds);
    return expand_reached(metric, direction);
  }

  /// Starts a search with every vertex unstamped: in constant time, but for a fill each time the stamps wrap round.
  void begin_search() {
    if (++search == 0) {
      std::ranges::fill(stamp, 0);
      search = 1;
    }
  }

  /// Stamps every ancestor of the seeds into `reached`, ascending, and starts the climb at each seed.
  void reach_from_seeds(const Hierarchy& h, std::span<const Seed> seeds) {
    reached.clear();
    for (uint32_t index = 0; index < seeds.size(); ++index) {
      reach_ancestors(h, seeds[index].vertex);
      take_seed(seeds[index], index);
    }
  }

  /// Stamps `from` and those of its ancestors not reached yet into `reached`, with no way to them so far, and keeps
  /// `reached` ascending: the climb from a seed rises until it meets a vertex walked before, so it adds an ascending
  /// run of new vertices, which is merged into those reached before.
  void reach_ancestors(const Hierarchy& h, uint32_t from) {
    const size_t sorted = reached.size();
    for (uint32_t vertex = from; vertex != kNoIndex && stamp[vertex] != search; vertex = h.Parent(vertex)) {
      stamp[vertex] = search;
      weight[vertex] = infinity;
      reached.push_back(vertex);
    }
    if (sorted > 0 && sorted < reached.size()) {
      merged.resize(reached.size());
      std::ranges::merge(std::span(reached).first(sorted), std::span(reached).subspan(sorted), merged.begin());
      reached.swap(merged);
    }
  }

  /// Starts the climb at the seed's vertex, unless an earlier seed starts it at no more. The vertex must be reached
  /// by now, so that the way to it that this compares with is of this search.
  void take_seed(const Seed& start, uint32_t index) {
    if (!(start.price.weight < weight[start.vertex])) return;
    weight[start.vertex] = start.price.weight;
    cost[start.vertex] = start.price.cost;
    via[start.vertex] = kNoIndex;
    seed[start.vertex] = index;
    std::ranges::copy(start.totals, totals_at(start.vertex).begin());
  }

  /// Relaxes the arcs up from each vertex reached, in ascending order, so that each is final when it is expanded.
  /// Answers how many vertices it expanded.
  int64_t expand_reached(const Hierarchy_metric& metric, Direction direction) {
    const bool rising = direction == Direction::rising;
    const Hierarchy& h = metric.hierarchy();
    int64_t expanded = 0;
    // The arcs of each vertex lie elsewhere, so ask for the next ones' memory early.
    constexpr size_t ahead = 2;
    for (size_t at = 0; at < reached.size(); ++at) {
      if (at + ahead < reached.size()) prefetch_arcs_up(metric, reached[at + ahead]);
      const uint32_t vertex = reached[at];
      const double here = weight[vertex];
      if (here == infinity) continue;
      ++expanded;
      const uint32_t first = h.first_up[vertex];
      const uint32_t end = h.first_up[vertex + 1];
      const double* const steps = weights_along(metric, first, end, !rising);
      for (uint32_t arc = first; arc < end; ++arc) {
        const uint32_t directed = rising ? 2 * arc : 2 * arc + 1;
        const uint32_t high = h.arc_high[arc];
        const double reach = here + (steps ? steps[2 * (arc - first)] : metric.weight(directed));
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

  /// The best ways from the origins of `up` to each of the vertices, which are every ancestor of each of them, from
  /// the highest down: the way up to a vertex, or the best way to a vertex above it and then down one arc. Answers how
  /// many vertices it expanded.
  int64_t sweep_down(const Hierarchy_metric& metric, std::span<const uint32_t> vertices, const Climb& up) {
    start_down(up);
    return sweep_over(metric, vertices);
  }

  /// Starts a sweep down from what the climb `up` reached.
  void start_down(const Climb& up) {
    begin_search();
    // The few vertices that the climb up reached start from there, so that the sweep reads nothing of the climb.
    for (const uint32_t vertex : up.reached) {
      if (!up.has(vertex)) continue;
      stamp[vertex] = search;
      weight[vertex] = up.weight[vertex];
      cost[vertex] = up.cost[vertex];
      std::ranges::copy(up.totals_at(vertex), totals_at(vertex).begin());
    }
  }

  /// Goes on with the sweep down over the vertices, descending, whose ancestors are all swept. Writes only what is
  /// kept for these vertices, so vertices with no ancestor among each other's can be swept on other threads at once.
  int64_t sweep_over(const Hierarchy_metric& metric, std::span<const uint32_t> vertices) {
    const Hierarchy& h = metric.hierarchy();
    // The arcs of each vertex lie elsewhere, and run over several cache lines, too few for the hardware to foresee:
    // ask for all of the next ones' memory early, and before that for where their own ways are kept.
    constexpr size_t ahead = 8;
    for (size_t at = 0; at < vertices.size(); ++at) {
      if (at + 2 * ahead < vertices.size()) {
        const uint32_t later = vertices[at + 2 * ahead];
        __builtin_prefetch(&h.first_up[later]);
        __builtin_prefetch(&stamp[later]);
        __builtin_prefetch(&weight[later], 1);
        __builtin_prefetch(&cost[later], 1);
      }
      if (at + ahead < vertices.size()) prefetch_arcs_up(metric, vertices[at + ahead]);
      const uint32_t vertex = vertices[at];
      double best = stamp[vertex] == search ? weight[vertex] : infinity;
      stamp[vertex] = search;
      const uint32_t first = h.first_up[vertex];
      const uint32_t end = h.first_up[vertex + 1];
      uint32_t by = kNoIndex;
      if (const double* down = weights_down(metric, first, end)) {
        by = lower_best(first, end, best,
                        [&](uint32_t arc) { return weight[h.arc_high[arc]] + down[2 * (arc - first)]; });
      } else {
        by = lower_best(first, end, best,
                        [&](uint32_t arc) { return weight[h.arc_high[arc]] + metric.weight(2 * arc + 1); });
      }
      weight[vertex] = best;
      if (by == kNoIndex) continue;
      const uint32_t from = h.arc_high[by];
      cost[vertex] = cost[from] + metric.cost(2 * by + 1);
      const std::span<const double> step = metric.accumulated(2 * by + 1);
      for (size_t i = 0; i < totals_per_vertex; ++i) {
        totals[vertex * totals_per_vertex + i] = totals[from * totals_per_vertex + i] + step[i];
      }
    }
    return static_cast<int64_t>(vertices.size());
  }

  /// Whether the way to the vertex, or from it, cannot be bettered by one through a vertex above it. Only these can
  /// be where a best path turns from rising to falling, so the others need no bucket.
  /// A vertex of the last climb: its ancestors, the higher ends of its arcs, were all reached too.
  bool is_tight(const Hierarchy_metric& metric, uint32_t vertex, Direction direction) const {
    const bool rising = direction == Direction::rising;
    const Hierarchy& h = metric.hierarchy();
    const uint32_t first = h.first_up[vertex];
    const uint32_t end = h.first_up[vertex + 1];
    const double here = weight[vertex];
    const double* const steps = weights_along(metric, first, end, rising);
    for (uint32_t arc = first; arc < end; ++arc) {
      const double step = steps ? steps[2 * (arc - first)] : metric.weight(rising ? 2 * arc + 1 : 2 * arc);
      if (weight[h.arc_high[arc]] + step < here) return false;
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
  std::vector<uint32_t> merged;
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

/// The destinations of a run, with their ends, and those ends by junction and by arc for the ways that need no
/// vertex.
struct Hierarchy_query::Destinations {
  enum class Kind { buckets, targets };
  explicit Destinations(Kind made_as) : kind(made_as) {}

  Kind kind;
  std::vector<Search_location> placed;
  std::vector<std::vector<Endpoint>> ends_of;
  std::vector<std::pair<uint64_t, uint32_t>> near_ends;
};

struct Hierarchy_query::Buckets : Destinations {
  Buckets() : Destinations(Kind::buckets) {}

  /// By vertex, into entries.
  std::vector<uint32_t> first_entry;
  std::vector<Bucket_entry> entries;
  /// Of each entry apart, for the origins' climbs that read them all.
  std::vector<double> entry_weights;
  std::vector<uint32_t> entry_destinations;
  std::vector<double> totals;
};

/// Every ancestor of the destinations' seeds, descending, with the arcs down between them that can be passed, laid out
/// in the order of a sweep: a vertex's place is its index among them.
struct Hierarchy_query::Targets : Destinations {
  Targets() : Destinations(Kind::targets) {}

  /// Where the destinations are reached from, with what it takes from there, and the places of those vertices.
  std::vector<Seed> seeds;
  std::vector<uint32_t> seed_places;
  std::vector<uint32_t> vertices;
  /// By place, into the arcs down to it.
  Unset_vector<uint32_t> first_arc;
  Unset_vector<uint32_t> arc_from;  ///< The place of the higher end.
  Unset_vector<double> arc_weights;
  Unset_vector<double> arc_costs;  ///< Empty while costs are weights.
  /// The arcs in their direction, for their accumulated attributes; empty without them.
  Unset_vector<uint32_t> arc_directed;
  /// What buckets for the same destinations would take, in arcs relaxed, and what one sweep takes.
  double bucket_arcs = 0;
  double sweep_arcs = 0;
  /// For sweeps on several threads, in the order to take them: the runs of `vertices` in each chain above the tasks
  /// of the metric's threads, parents first, then in each task. Empty for one thread.
  std::vector<Sweep_part> sweep_parts;
  /// Whether the arcs are laid out. Laying them out costs about a sweep, which further runs to the same places save.
  bool laid_out = false;

  /// Room for `laid` arcs, with their costs and directions where the search needs them.
  void size_arcs(size_t laid, bool scales_costs, bool accumulates) {
    arc_from.resize(laid);
    arc_weights.resize(laid);
    if (scales_costs) arc_costs.resize(laid);
    if (accumulates) arc_directed.resize(laid);
  }

  /// Whether a search from so many origins sweeps down over the targets rather than meets their buckets: by the places
  /// alone, for the two add up the weights of a path in another order, and what was kept for the places before must
  /// not change a row by a bit.
  bool sweeps_for(size_t origin_count) const {
    return !seeds.empty() && static_cast<double>(origin_count) * sweep_arcs <= bucket_arcs;
  }
};

/// What was made for some places, for the further searches to them: the destinations' ancestors, which tell how a
/// search to them goes, and their buckets once a search has taken them.
struct Hierarchy_query::Kept {
  std::shared_ptr<const Targets> targets;
  std::shared_ptr<const Buckets> buckets;
  /// The buckets while the queries that ask for them make them.
  std::shared_ptr<Bucket_build> building;

  /// Whether what a query of the metric kept was made for these places.
  static bool is_for(const void* kept, std::span<const Search_location> places) {
    return std::ranges::equal(static_cast<const Kept*>(kept)->targets->placed, places, is_same_place);
  }

 private:
  static bool is_same_place(const Search_location& a, const Search_location& b) {
    return a.position.junction == b.position.junction && a.position.edge.arc == b.position.edge.arc &&
           a.position.edge.fraction == b.position.edge.fraction && a.on_right_side == b.on_right_side &&
           a.curb_approach == b.curb_approach;
  }
};

/// Buckets that every query asking for them helps to make: each takes the next run of destinations in the order of
/// their climbs, and the one that ends the last run puts the runs together in that order, so that the buckets are the
/// same whoever climbed which.
struct Hierarchy_query::Bucket_build {
  static constexpr size_t destinations_per_run = 16;

  /// What the climbs of a run of destinations leave, in their order; an entry's totals are within the run's.
  struct Run {
    std::vector<Bucket_entry> entries;
    std::vector<uint32_t> entry_vertex;
    std::vector<double> totals;
  };

  Bucket_build(std::shared_ptr<Buckets> placed, std::vector<uint32_t> in_order)
      : buckets(std::move(placed)),
        order(std::move(in_order)),
        runs((order.size() + destinations_per_run - 1) / destinations_per_run),
        runs_left(runs.size()) {}

  /// Placed, and filled once the last run has ended.
  const std::shared_ptr<Buckets> buckets;
  const std::vector<uint32_t> order;
  std::vector<Run> runs;
  std::atomic<size_t> next_run = 0;
  std::atomic<size_t> runs_left;
  /// Set once a run or the putting together threw: no run starts after, and a later request makes them anew.
  std::atomic<bool> failed = false;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;           ///< Under the mutex.
  std::exception_ptr failure;  ///< Under the mutex.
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
        seed.totals.push_back(
            AccumulatedValue(view.barriers().ArcValue(view.values(), id, origin.arc, origin.stretch)) +
            AccumulatedValue(view.barriers().JunctionValue(view.values(), id, origin.junction)));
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
        seed.totals.push_back(AccumulatedValue(view.barriers().JunctionValue(view.values(), id, origin.junction)) +
                              AccumulatedValue(view.barriers().ArcValue(view.values(), id, next, {})) +
                              AccumulatedValue(view.barriers().JunctionValue(view.values(), id, graph.head[next])));
      }
    }
  }
}

// A path to a destination arrives at its junction by any arc, and for one on an arc, turns onto it there.
void Hierarchy_query::seed_destinations(std::span<const Endpoint> destinations, std::vector<Seed>& seeds) const {
  const Graph& graph = model().graph();
  const tn::View& view = model().view();
  const std::span<const int32_t> ids = metric_.accumulated_ids();
  std::vector<double> along(ids.size());
  for (const Endpoint& destination : destinations) {
    if (destination.arc == kNoIndex) {
      for (const Arc leaving : graph.ArcsFrom(destination.junction)) {
        const Arc arrival = graph.opposite[leaving];
        seeds.push_back({hierarchy_.arc_vertex[arrival], {}, destination, std::vector<double>(ids.size(), 0)});
        for (const uint32_t vertex : hierarchy_.PendingVerticesOf(arrival)) {
          seeds.push_back({vertex, {}, destination, std::vector<double>(ids.size(), 0)});
        }
      }
      continue;
    }
    // The model has no time, so the way along the destination's arc is the same however it is reached.
    const Price onto = model().arc(destination.arc, destination.stretch, 0);
    if (onto.is_blocked()) continue;
    for (size_t i = 0; i < ids.size(); ++i) {
      along[i] =
          AccumulatedValue(view.barriers().ArcValue(view.values(), ids[i], destination.arc, destination.stretch));
    }
    const bool prices_turns = model().prices_turns_at(destination.junction);
    const bool allows_u_turn = model().allows_u_turn(destination.junction);
    const auto seed_at = [&](uint32_t vertex) {
      const Arc arrival = hierarchy_.vertex_arc[vertex];
      if (destination.arc == graph.opposite[arrival] && !allows_u_turn) return;
      // The turn counts only where the junction prices turns, or for what it adds to the totals.
      const Turn turn = prices_turns || !ids.empty()
                            ? model().turn_between(true, hierarchy_.vertex_pending[vertex], arrival, destination.arc)
                            : Turn{};
      Price price;
      if (prices_turns) price = model().turn(turn);
      if (!price.is_blocked()) price = price + onto;
      if (price.is_blocked()) return;
      Seed& seed = seeds.emplace_back(Seed{vertex, price, destination, {}});
      for (size_t i = 0; i < ids.size(); ++i)
        seed.totals.push_back((turn ? AccumulatedValue(view.values().Value(turn, ids[i])) : 0) + along[i]);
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
      totals[i] = AccumulatedValue(view.barriers().ArcValue(view.values(), ids[i], origin.arc, *stretch));
  } else if (origin.arc == kNoIndex && origin.junction == destination.junction) {
    price = model().junction(origin.junction);
    if (destination.arc != kNoIndex && !price.is_blocked()) {
      price = price + model().arc(destination.arc, destination.stretch, price.cost);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
      totals[i] = AccumulatedValue(view.barriers().JunctionValue(view.values(), ids[i], origin.junction));
      if (destination.arc != kNoIndex) {
        totals[i] +=
            AccumulatedValue(view.barriers().ArcValue(view.values(), ids[i], destination.arc, destination.stretch));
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
  metrics_.adjacency_queries += up_->run(metric_, from, Climb::Direction::rising);
  metrics_.adjacency_queries += down_->run(metric_, to, Climb::Direction::falling);
  return path_between(starts, from, ends, to);
}

std::optional<Traversal_result> Hierarchy_query::path_between(std::span<const Endpoint> starts,
                                                              std::span<const Seed> from,
                                                              std::span<const Endpoint> ends,
                                                              std::span<const Seed> to) const {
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

// The origin's climb is still there, so each path takes only the climb of its destination: the path that find_leg
// would find.
void Hierarchy_query::add_paths(Row_pairs& row, std::span<const Endpoint> starts, std::span<const Seed> from,
                                const Destinations& placed, size_t& room) {
  std::vector<Seed> to;
  for (const uint32_t destination : row.columns) {
    if (room == 0) return;
    to.clear();
    seed_destinations(placed.ends_of[destination], to);
    metrics_.adjacency_queries += down_->run(metric_, to, Climb::Direction::falling);
    std::optional<Traversal_result> path = path_between(starts, from, placed.ends_of[destination], to);
    // A pair was found, so a path is there; should rounding say otherwise, the pair is searched again when asked.
    if (!path) return;
    room -= std::min(room, path->elements.size());
    row.paths.push_back(std::move(*path));
  }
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

uint64_t near_key(bool on_arc, uint32_t index) { return uint64_t{on_arc} << 32 | index; }

/// Forgets a lent team when the search that has it returns.
struct Given_back_on_return {
  Work_team*& team;
  ~Given_back_on_return() { team = nullptr; }
};

}  // namespace

// Places near each other climb through much the same vertices, whose numbers are near each other too: taken in the
// order of the vertices where they start, the climb of one finds much of what it reads still at hand from the last.
std::vector<uint32_t> Hierarchy_query::in_order_of_climbs(std::span<const std::vector<Endpoint>> ends_of) const {
  const Graph& graph = model().graph();
  std::vector<std::pair<uint32_t, uint32_t>> starts;
  starts.reserve(ends_of.size());
  for (uint32_t index = 0; index < ends_of.size(); ++index) {
    uint32_t vertex = kNoIndex;
    if (!ends_of[index].empty()) {
      const Endpoint& end = ends_of[index].front();
      if (end.arc != kNoIndex) {
        vertex = hierarchy_.arc_vertex[end.arc];
      } else if (const auto arcs = graph.ArcsFrom(end.junction); !arcs.empty()) {
        vertex = hierarchy_.arc_vertex[arcs.front()];
      }
    }
    starts.emplace_back(vertex, index);
  }
  std::ranges::sort(starts);
  std::vector<uint32_t> order;
  order.reserve(starts.size());
  for (const auto& [unused, index] : starts) order.push_back(index);
  return order;
}

void Hierarchy_query::place(std::span<const Search_location> destinations, Destinations& placed) const {
  placed.placed.assign(destinations.begin(), destinations.end());
  placed.ends_of.resize(destinations.size());
  for (const Endpoint& end : endpoints_of(model().graph(), destinations, Role::destination)) {
    placed.ends_of[end.location].push_back(end);
  }
  // The ways that need no vertex start at the destinations' junctions and arcs.
  for (uint32_t destination = 0; destination < destinations.size(); ++destination) {
    for (const Endpoint& end : placed.ends_of[destination]) {
      placed.near_ends.push_back({near_key(false, end.junction), destination});
      if (end.arc != kNoIndex) placed.near_ends.push_back({near_key(true, end.arc), destination});
    }
  }
  std::ranges::sort(placed.near_ends);
  placed.near_ends.erase(std::ranges::unique(placed.near_ends).begin(), placed.near_ends.end());
}

// What was made for the same places, by this query or another of the metric: the last kept only.
std::shared_ptr<const Hierarchy_query::Kept> Hierarchy_query::kept_for(std::span<const Search_location> destinations) {
  const auto fits = [&](const void* kept) { return Kept::is_for(kept, destinations); };
  if (!kept_ || !fits(kept_.get())) kept_ = std::static_pointer_cast<const Kept>(metric_.find_shared(fits));
  return kept_;
}

// The destinations' ancestors are selected first, and kept whichever way the search goes, since they tell which. The
// queries of a matrix's jobs ask for the same places at once: the first selects them while the others wait, for were
// each to keep a selection of its own, a late one would put its own in place of the buckets that another had made
// meanwhile, and the next would make them again.
const Hierarchy_query::Destinations& Hierarchy_query::placed_for(std::span<const Search_location> destinations,
                                                                 size_t origin_count) {
  std::shared_ptr<const Kept> kept = kept_for(destinations);
  bool selected_before = true;
  if (!kept) {
    const auto fits = [&](const void* made) { return Kept::is_for(made, destinations); };
    kept = std::static_pointer_cast<const Kept>(metric_.share(fits, [&] {
      selected_before = false;
      return std::shared_ptr<const void>(std::make_shared<const Kept>(Kept{select_targets(destinations), nullptr}));
    }));
    kept_ = kept;
  }
  if (!kept->targets->sweeps_for(origin_count)) return buckets_for(destinations);
  if (selected_before && !kept->targets->laid_out) {
    kept_ = std::make_shared<const Kept>(Kept{lay_out(*kept->targets), kept->buckets, kept->building});
    metric_.keep(kept_);
  }
  return *kept_->targets;
}

// Every destination leaves what its climb found in the buckets of the vertices that it reached. They are kept for
// further runs to the same places, as the jobs of a matrix make, and shared with the other queries of the metric. The
// jobs of a matrix ask for them at once, so rather than wait for one of them to make them all, each climbs from some.
const Hierarchy_query::Buckets& Hierarchy_query::buckets_for(std::span<const Search_location> destinations) {
  const auto made = [&](const void* kept) {
    return static_cast<const Kept*>(kept)->buckets && Kept::is_for(kept, destinations);
  };
  const auto made_or_making = [&](const void* kept) {
    const auto* found = static_cast<const Kept*>(kept);
    return (found->buckets || (found->building && !found->building->failed)) && Kept::is_for(kept, destinations);
  };
  kept_ = std::static_pointer_cast<const Kept>(metric_.share(made_or_making, [&] {
    auto placed = std::make_shared<Buckets>();
    place(destinations, *placed);
    std::vector<uint32_t> order = in_order_of_climbs(placed->ends_of);
    auto build = std::make_shared<Bucket_build>(std::move(placed), std::move(order));
    if (!build->runs.empty()) {
      return std::shared_ptr<const void>(std::make_shared<const Kept>(Kept{kept_->targets, nullptr, std::move(build)}));
    }
    put_together(*build);
    return std::shared_ptr<const void>(std::make_shared<const Kept>(Kept{kept_->targets, build->buckets}));
  }));
  if (kept_->buckets) return *kept_->buckets;
  std::shared_ptr<const Buckets> buckets = help_build(*kept_->building);
  kept_ = std::static_pointer_cast<const Kept>(metric_.share(made, [&] {
    return std::shared_ptr<const void>(std::make_shared<const Kept>(Kept{kept_->targets, std::move(buckets)}));
  }));
  return *kept_->buckets;
}

std::shared_ptr<const Hierarchy_query::Buckets> Hierarchy_query::help_build(Bucket_build& build) {
  try {
    for (size_t run = 0; !build.failed && (run = build.next_run++) < build.runs.size();) {
      climb_run(build, run);
      if (--build.runs_left == 0 && !build.failed) {
        put_together(build);
        const std::scoped_lock lock(build.mutex);
        build.done = true;
        build.ended.notify_all();
      }
    }
  } catch (...) {
    const std::scoped_lock lock(build.mutex);
    build.failed = true;
    if (!build.failure) build.failure = std::current_exception();
    build.done = true;
    build.ended.notify_all();
  }
  std::unique_lock lock(build.mutex);
  build.ended.wait(lock, [&] { return build.done; });
  if (build.failure) std::rethrow_exception(build.failure);
  return build.buckets;
}

void Hierarchy_query::climb_run(Bucket_build& build, size_t run) {
  Bucket_build::Run& left = build.runs[run];
  const size_t first = run * Bucket_build::destinations_per_run;
  const size_t end = std::min(first + Bucket_build::destinations_per_run, build.order.size());
  std::vector<Seed> seeds;
  for (size_t at = first; at < end; ++at) {
    const uint32_t destination = build.order[at];
    seeds.clear();
    seed_destinations(build.buckets->ends_of[destination], seeds);
    if (seeds.empty()) continue;
    ++metrics_.hierarchy_searches;
    metrics_.adjacency_queries += down_->run(metric_, seeds, Climb::Direction::falling);
    for (const uint32_t vertex : down_->reached) {
      if (!down_->has(vertex) || !down_->is_tight(metric_, vertex, Climb::Direction::falling)) continue;
      left.entries.push_back(
          {destination, {down_->weight[vertex], down_->cost[vertex]}, static_cast<uint32_t>(left.totals.size())});
      left.entry_vertex.push_back(vertex);
      const std::span<const double> totals = down_->totals_at(vertex);
      left.totals.insert(left.totals.end(), totals.begin(), totals.end());
    }
  }
}

// A bucket holds each destination once, and an origin's climb offers each destination its buckets in the order of
// their vertices, so the order of the entries within a bucket changes nothing.
void Hierarchy_query::put_together(Bucket_build& build) {
  Buckets& buckets = *build.buckets;
  buckets.first_entry.assign(hierarchy_.VertexCount() + 1, 0);
  size_t entry_count = 0;
  for (const Bucket_build::Run& run : build.runs) {
    for (const uint32_t vertex : run.entry_vertex) ++buckets.first_entry[vertex + 1];
    entry_count += run.entries.size();
  }
  std::partial_sum(buckets.first_entry.begin(), buckets.first_entry.end(), buckets.first_entry.begin());
  buckets.entries.resize(entry_count);
  std::vector<uint32_t> next(buckets.first_entry.begin(), buckets.first_entry.end() - 1);
  for (Bucket_build::Run& run : build.runs) {
    const auto before = static_cast<uint32_t>(buckets.totals.size());
    for (size_t i = 0; i < run.entries.size(); ++i) {
      Bucket_entry& entry = buckets.entries[next[run.entry_vertex[i]]++];
      entry = run.entries[i];
      entry.totals += before;
    }
    buckets.totals.insert(buckets.totals.end(), run.totals.begin(), run.totals.end());
    run = {};
  }
  for (const Bucket_entry& entry : buckets.entries) {
    buckets.entry_weights.push_back(entry.price.weight);
    buckets.entry_destinations.push_back(entry.destination);
  }
}

namespace {

/// Marks every ancestor of the seeds' vertices, and the vertices themselves, by bit. Each step of a climb waits for
/// the parent that it reads, so several seeds climb side by side. A climb that meets a vertex marked already stops
/// there, as the one that marked it goes on up; `shared` where other threads mark the same bits meanwhile. Answers
/// how many arcs lead up from the vertices that it was the first to mark.
template <bool shared, class Seed>
uint64_t mark_ancestors(const Hierarchy& h, std::span<const Seed> seeds, std::span<uint64_t> marks) {
  // Whether this climb is the one to mark the vertex.
  const auto marks_first = [&](uint32_t vertex) {
    const uint64_t bit = uint64_t{1} << (vertex % 64);
    uint64_t& word = marks[vertex / 64];
    if constexpr (shared) {
      const std::atomic_ref<uint64_t> marked(word);
      return (marked.load(std::memory_order_relaxed) & bit) == 0 &&
             (marked.fetch_or(bit, std::memory_order_relaxed) & bit) == 0;
    } else {
      if ((word & bit) != 0) return false;
      word |= bit;
      return true;
    }
  };
  size_t next_seed = 0;
  const auto next_start = [&] { return next_seed < seeds.size() ? seeds[next_seed++].vertex : kNoIndex; };
  std::array<uint32_t, 8> climbing;
  for (uint32_t& vertex : climbing) vertex = next_start();
  uint64_t arcs_up = 0;
  for (bool climbs = true; climbs;) {
    climbs = false;
    for (uint32_t& vertex : climbing) {
      while (vertex == kNoIndex ? next_seed < seeds.size() : !marks_first(vertex)) vertex = next_start();
      if (vertex == kNoIndex) continue;
      arcs_up += h.first_up[vertex + 1] - h.first_up[vertex];
      vertex = h.Parent(vertex);
      climbs = true;
    }
  }
  return arcs_up;
}

/// The destinations whose climbs are walked in full, to reckon what buckets for all of them would cost.
constexpr size_t climbs_to_sample = 8;

}  // namespace

uint64_t Hierarchy_query::seed_and_mark_ancestors(Targets& targets, std::span<uint64_t> selected) {
  const size_t destination_count = targets.ends_of.size();
  if (!team_) {
    for (const std::vector<Endpoint>& ends : targets.ends_of) seed_destinations(ends, targets.seeds);
    return mark_ancestors<false>(hierarchy_, std::span<const Seed>(targets.seeds), selected);
  }
  // Each share seeds its destinations and climbs from them at once; its seeds follow the last share's.
  constexpr size_t destinations_per_share = 32;
  std::vector<std::vector<Seed>> seeds_of((destination_count + destinations_per_share - 1) / destinations_per_share);
  std::vector<uint64_t> arcs_of(seeds_of.size());
  team_->run(seeds_of.size(), [&](size_t share, size_t) {
    const size_t first = share * destinations_per_share;
    const size_t end = std::min(first + destinations_per_share, destination_count);
    for (size_t destination = first; destination < end; ++destination) {
      seed_destinations(targets.ends_of[destination], seeds_of[share]);
    }
    arcs_of[share] = mark_ancestors<true>(hierarchy_, std::span<const Seed>(seeds_of[share]), selected);
  });
  const uint64_t sweep_arcs = std::reduce(arcs_of.begin(), arcs_of.end());
  for (std::vector<Seed>& seeds : seeds_of) std::ranges::move(seeds, std::back_inserter(targets.seeds));
  return sweep_arcs;
}

std::pair<double, size_t> Hierarchy_query::sample_climbs(std::span<const Seed> seeds) {
  const auto arcs_up = [&](uint32_t vertex) {
    return static_cast<double>(hierarchy_.first_up[vertex + 1] - hierarchy_.first_up[vertex]);
  };
  // The seeds come by destination. Each climb of a destination is walked until it meets one of its others.
  climbed_by_.resize(hierarchy_.VertexCount(), kNoIndex);
  double sampled_arcs = 0;
  size_t sampled = 0;
  size_t sampled_seeds = 0;
  for (size_t first = 0; first < seeds.size() && sampled < climbs_to_sample; ++sampled) {
    const uint32_t destination = seeds[first].end.location;
    size_t end = first;
    for (; end < seeds.size() && seeds[end].end.location == destination; ++end) {
      for (uint32_t vertex = seeds[end].vertex; vertex != kNoIndex && climbed_by_[vertex] != destination;
           vertex = hierarchy_.Parent(vertex)) {
        climbed_by_[vertex] = destination;
        sampled_arcs += arcs_up(vertex);
      }
    }
    first = end;
    sampled_seeds = end;
  }
  for (size_t i = 0; i < sampled_seeds; ++i) {
    for (uint32_t vertex = seeds[i].vertex; vertex != kNoIndex && climbed_by_[vertex] != kNoIndex;
         vertex = hierarchy_.Parent(vertex)) {
      climbed_by_[vertex] = kNoIndex;
    }
  }
  return {sampled_arcs, sampled};
}

namespace {

/// The vertices whose bits are set, descending. Counted first, so that they are listed ascending from the end: taking
/// the lowest bit is the quicker step.
void list_marked_descending(std::span<const uint64_t> marks, std::vector<uint32_t>& vertices) {
  size_t marked = 0;
  for (const uint64_t word : marks) marked += std::popcount(word);
  vertices.resize(marked);
  uint32_t* listed = vertices.data() + marked;
  for (size_t word = 0; word < marks.size(); ++word) {
    for (uint64_t bits = marks[word]; bits != 0; bits &= bits - 1) {
      *--listed = static_cast<uint32_t>(word * 64 + std::countr_zero(bits));
    }
  }
}

}  // namespace

// A bucket costs a climb from its destination; a sweep costs the arcs up from every ancestor of them all, once for
// each origin. The climbs of a few destinations tell what the buckets would take.
std::shared_ptr<const Hierarchy_query::Targets> Hierarchy_query::select_targets(
    std::span<const Search_location> destinations) {
  auto targets = std::make_shared<Targets>();
  const bool shared = team_ != nullptr;
  place(destinations, *targets);
  // Marked by bit, so that they come out descending without a sort. The climbs from two seeds meet, and are the same
  // from there up.
  std::vector<uint64_t> selected((hierarchy_.VertexCount() + 63) / 64, 0);
  // Whole numbers, so that their sum is the same whichever thread adds which.
  const uint64_t sweep_arcs = seed_and_mark_ancestors(*targets, selected);
  const auto [sampled_arcs, sampled] = sample_climbs(targets->seeds);
  // Where no destination is reached from any vertex, their buckets are empty.
  if (sampled == 0) return targets;
  targets->bucket_arcs = sampled_arcs / static_cast<double>(sampled) * static_cast<double>(destinations.size());
  list_marked_descending(selected, targets->vertices);
  targets->sweep_arcs = static_cast<double>(sweep_arcs);
  if (shared) share_out(*targets);
  return targets;
}

// The metric's threads work out its subtrees as tasks, and the chains of vertices above them after; a sweep down goes
// the other way. The vertices of a task, or of a chain, are consecutive, so the ancestors of the targets within each
// lie together.
void Hierarchy_query::share_out(Targets& targets) {
  const Customization_schedule& schedule = metric_.schedule();
  if (schedule.chains.empty()) return;
  const std::span<const uint32_t> vertices = targets.vertices;
  const auto run_of = [&](uint32_t low, uint32_t high) {
    const auto first = std::ranges::lower_bound(vertices, high, std::greater{});
    const auto end = std::ranges::lower_bound(first, vertices.end(), low, std::greater_equal{});
    return std::pair(static_cast<uint32_t>(first - vertices.begin()), static_cast<uint32_t>(end - vertices.begin()));
  };
  std::vector<Sweep_part> parts;
  // By chain, the part that sweeps it, or that of the nearest chain above it with targets.
  std::vector<uint32_t> part_of(schedule.chains.size());
  for (size_t chain = 0; chain < schedule.chains.size(); ++chain) {
    const Customization_schedule::Chain& swept = schedule.chains[chain];
    const uint32_t after = swept.above == kNoIndex ? kNoIndex : part_of[swept.above];
    const auto [first, end] = run_of(swept.low, swept.high);
    if (first == end) {
      part_of[chain] = after;
      continue;
    }
    part_of[chain] = static_cast<uint32_t>(parts.size());
    parts.push_back({first, end, after});
  }
  // Heaviest first, as the schedule has them.
  for (size_t task = 0; task < schedule.task_count(); ++task) {
    const std::span<const uint32_t> task_vertices = schedule.task(task);
    // The order of the vertices keeps a subtree's together, as a rule; where it does not, one thread sweeps.
    if (task_vertices.back() - task_vertices.front() + 1 != task_vertices.size()) return;
    const auto [first, end] = run_of(task_vertices.front(), task_vertices.back());
    if (first == end) continue;
    const uint32_t chain = schedule.chain_above_task[task];
    parts.push_back({first, end, chain == kNoIndex ? kNoIndex : part_of[chain]});
  }
  targets.sweep_parts = std::move(parts);
}

int64_t Hierarchy_query::sweep_down(const Targets& targets) {
  if (targets.sweep_parts.empty() || !team_) return down_->sweep_down(metric_, targets.vertices, *up_);
  const std::span<const uint32_t> vertices = targets.vertices;
  down_->start_down(*up_);
  sweep_in_parts(*team_, std::span<const Sweep_part>(targets.sweep_parts), [&](uint32_t first, uint32_t end) {
    down_->sweep_over(metric_, vertices.subspan(first, end - first));
  });
  return static_cast<int64_t>(vertices.size());
}

namespace {

/// Calls `lay(first, end)` for each block of the places, on the team's threads when there is one.
template <class Lay>
void lay_in_blocks(Work_team* team, size_t places, const Lay& lay) {
  constexpr size_t places_per_block = 4096;
  const size_t blocks = (places + places_per_block - 1) / places_per_block;
  const auto block_of = [&](size_t block, size_t) {
    lay(block * places_per_block, std::min(places, (block + 1) * places_per_block));
  };
  if (team) {
    team->run(blocks, block_of);
  } else {
    for (size_t block = 0; block < blocks; ++block) block_of(block, 0);
  }
}

/// Calls `take(arc, weight)` for each arc down to the vertex of the place that can be passed.
template <class Take>
inline void for_each_passable_down(const Hierarchy_metric& metric, std::span<const uint32_t> vertices, size_t at,
                                   Take&& take) {
  const Hierarchy& h = metric.hierarchy();
  constexpr size_t ahead = 8;
  if (at + ahead < vertices.size()) prefetch_arcs_up(metric, vertices[at + ahead]);
  const uint32_t first = h.first_up[vertices[at]];
  const uint32_t end = h.first_up[vertices[at] + 1];
  const double* const down = weights_down(metric, first, end);
  for (uint32_t arc = first; arc < end; ++arc) {
    const double weight = down ? down[2 * (arc - first)] : metric.weight(2 * arc + 1);
    if (weight != infinity) take(arc, weight);
  }
}

}  // namespace

// The arcs up from every ancestor end at ancestors, which come before it. The arcs that can be passed are counted
// first, so that blocks of places can then be laid out side by side, each where the counts put it.
std::shared_ptr<const Hierarchy_query::Targets> Hierarchy_query::lay_out(const Targets& selected) {
  auto targets = std::make_shared<Targets>(selected);
  const bool scales_costs = metric_.keeps_costs();
  const bool accumulates = !metric_.accumulated_ids().empty();
  const std::span<const uint32_t> vertices = targets->vertices;
  place_of_.resize(hierarchy_.VertexCount());
  uint32_t* const place_of = place_of_.data();
  Unset_vector<uint32_t>& first_arc = targets->first_arc;
  first_arc.resize(vertices.size() + 1);
  first_arc[0] = 0;
  const auto in_blocks = [&](auto&& lay) { lay_in_blocks(team_, vertices.size(), lay); };
  const auto each_passable = [&](size_t at, auto&& take) { for_each_passable_down(metric_, vertices, at, take); };
  in_blocks([&](size_t first, size_t end) {
    for (size_t at = first; at < end; ++at) {
      place_of[vertices[at]] = static_cast<uint32_t>(at);
      uint32_t passable = 0;
      each_passable(at, [&](uint32_t, double) { ++passable; });
      first_arc[at + 1] = passable;
    }
  });
  std::partial_sum(first_arc.begin(), first_arc.end(), first_arc.begin());
  const size_t laid = first_arc[vertices.size()];
  targets->size_arcs(laid, scales_costs, accumulates);
  uint32_t* const arc_from = targets->arc_from.data();
  double* const arc_weights = targets->arc_weights.data();
  in_blocks([&](size_t first, size_t end) {
    for (size_t at = first; at < end; ++at) {
      uint32_t next = first_arc[at];
      each_passable(at, [&](uint32_t arc, double weight) {
        arc_from[next] = place_of[hierarchy_.arc_high[arc]];
        arc_weights[next] = weight;
        if (scales_costs) targets->arc_costs[next] = metric_.cost(2 * arc + 1);
        if (accumulates) targets->arc_directed[next] = 2 * arc + 1;
        ++next;
      });
    }
  });
  for (const Seed& seed : targets->seeds) targets->seed_places.push_back(place_of_[seed.vertex]);
  targets->laid_out = true;
  return targets;
}

// From the highest place down: the way up to a vertex, or the best way to a vertex above it and then down one arc.
int64_t Hierarchy_query::sweep(const Targets& targets) {
  const size_t places = targets.vertices.size();
  const size_t count = metric_.accumulated_ids().size();
  sweep_weights_.assign(places, infinity);
  sweep_costs_.resize(places);
  sweep_totals_.resize(places * count);
  // The climb up reached a few of the places; the sweep then reads only what is laid out.
  const Climb& up = *up_;
  for (const uint32_t vertex : up.reached) {
    if (!up.has(vertex)) continue;
    const auto found = std::ranges::lower_bound(targets.vertices, vertex, std::greater{});
    if (found == targets.vertices.end() || *found != vertex) continue;
    const auto at = static_cast<size_t>(found - targets.vertices.begin());
    sweep_weights_[at] = up.weight[vertex];
    sweep_costs_[at] = up.cost[vertex];
    std::ranges::copy(up.totals_at(vertex), sweep_totals_.begin() + at * count);
  }
  const Unset_vector<double>& arc_costs = targets.arc_costs.empty() ? targets.arc_weights : targets.arc_costs;
  // Writes only what is kept for the places of the run, so runs with no ancestor among each other's can be swept on
  // other threads at once.
  const auto sweep_places = [&](uint32_t first, uint32_t end) {
    for (uint32_t at = first; at < end; ++at) {
      double best = sweep_weights_[at];
      const uint32_t by = lower_best(targets.first_arc[at], targets.first_arc[at + 1], best, [&](uint32_t arc) {
        return sweep_weights_[targets.arc_from[arc]] + targets.arc_weights[arc];
      });
      if (by == kNoIndex) continue;
      sweep_weights_[at] = best;
      const uint32_t from = targets.arc_from[by];
      sweep_costs_[at] = sweep_costs_[from] + arc_costs[by];
      if (count == 0) continue;
      const std::span<const double> step = metric_.accumulated(targets.arc_directed[by]);
      for (size_t i = 0; i < count; ++i) sweep_totals_[at * count + i] = sweep_totals_[from * count + i] + step[i];
    }
  };
  if (targets.sweep_parts.empty() || !team_) {
    sweep_places(0, static_cast<uint32_t>(places));
  } else {
    sweep_in_parts(*team_, std::span<const Sweep_part>(targets.sweep_parts), sweep_places);
  }
  return static_cast<int64_t>(places);
}

/// The best ways found from one origin to the destinations, until they are kept in its pairs.
struct Hierarchy_query::Offers {
  Offers(size_t destination_count, size_t total_count)
      : best(destination_count), best_weight(destination_count, infinity), total_count(total_count) {}

  void offer(uint32_t destination, Price price, std::span<const double> first, std::span<const double> second) {
    Found& found = best[destination];
    if (!(price.weight < found.price.weight)) return;
    if (found.price.is_blocked()) touched.push_back(destination);
    found.price = price;
    best_weight[destination] = price.weight;
    found.totals.resize(total_count);
    for (size_t i = 0; i < total_count; ++i) found.totals[i] = first[i] + (second.empty() ? 0 : second[i]);
  }

  std::vector<Found> best;
  /// The weights of best, which most ways are only compared with.
  std::vector<double> best_weight;
  std::vector<uint32_t> touched;
  const size_t total_count;

  /// Puts the ways offered from the origin that are within both places' cutoffs into their rows, and clears the
  /// offers for the next origin.
  void keep_within_cutoffs(const Pair_request& request, uint32_t origin, std::span<const Search_location> origins,
                           std::span<const Search_location> destinations, std::vector<Row_pairs>& pairs);
};

void Hierarchy_query::offer_direct_ways(std::span<const Endpoint> starts, const Destinations& placed,
                                        Offers& offers) const {
  for (const Endpoint& start : starts) {
    const auto near = [&](uint64_t key) {
      return std::ranges::equal_range(placed.near_ends, key, {}, &std::pair<uint64_t, uint32_t>::first);
    };
    for (const auto keys = {near_key(false, start.junction), near_key(true, start.arc)}; const uint64_t key : keys) {
      if (key == near_key(true, kNoIndex)) continue;
      for (const auto& [unused, destination] : near(key)) {
        for (const Endpoint& end : placed.ends_of[destination]) {
          Found direct;
          find_direct(start, end, direct);
          if (!direct.price.is_blocked()) offers.offer(destination, direct.price, direct.totals, {});
        }
      }
    }
  }
}

void Hierarchy_query::offer_swept_targets(const Targets& targets, Offers& offers) {
  const size_t total_count = offers.total_count;
  ++metrics_.hierarchy_target_sweeps;
  if (targets.laid_out) {
    metrics_.adjacency_queries += sweep(targets);
  } else {
    metrics_.adjacency_queries += sweep_down(targets);
  }
  // The seeds' vertices lie all over the climb's arrays, and most were just written on other threads.
  constexpr size_t ahead = 16;
  for (size_t i = 0; i < targets.seeds.size(); ++i) {
    if (i + ahead < targets.seeds.size()) {
      __builtin_prefetch(targets.laid_out ? &sweep_weights_[targets.seed_places[i + ahead]]
                                          : &down_->weight[targets.seeds[i + ahead].vertex]);
    }
    const Seed& seed = targets.seeds[i];
    const uint32_t vertex = seed.vertex;
    const uint32_t at = targets.laid_out ? targets.seed_places[i] : 0;
    const double weight = targets.laid_out ? sweep_weights_[at] : down_->weight[vertex];
    if (weight == infinity) continue;
    const Price price = Price{weight, targets.laid_out ? sweep_costs_[at] : down_->cost[vertex]} + seed.price;
    if (!(price.weight < offers.best_weight[seed.end.location])) continue;
    offers.offer(
        seed.end.location, price,
        targets.laid_out ? std::span(sweep_totals_).subspan(at * total_count, total_count) : down_->totals_at(vertex),
        seed.totals);
  }
}

void Hierarchy_query::offer_bucket_entries(const Buckets& buckets, Offers& offers) const {
  const size_t total_count = offers.total_count;
  for (const uint32_t vertex : up_->reached) {
    if (!up_->has(vertex) || buckets.first_entry[vertex] == buckets.first_entry[vertex + 1] ||
        !up_->is_tight(metric_, vertex, Climb::Direction::rising)) {
      continue;
    }
    const Price reached{up_->weight[vertex], up_->cost[vertex]};
    const double* const weights = buckets.entry_weights.data();
    const uint32_t* const to = buckets.entry_destinations.data();
    const auto betters = [&](uint32_t i) { return reached.weight + weights[i] < offers.best_weight[to[i]]; };
    const auto take = [&](uint32_t i) {
      const Bucket_entry& entry = buckets.entries[i];
      offers.offer(entry.destination, reached + entry.price, up_->totals_at(vertex),
                   std::span(buckets.totals).subspan(entry.totals, total_count));
    };
    // Two entries at a time, most of which better nothing. A bucket holds each destination once, so taking the
    // first does not change what the second is compared with.
    uint32_t i = buckets.first_entry[vertex];
    const uint32_t end = buckets.first_entry[vertex + 1];
    for (; i + 1 < end; i += 2) {
      const bool first_betters = betters(i);
      const bool second_betters = betters(i + 1);
      if (!(first_betters | second_betters)) continue;
      if (first_betters) take(i);
      if (second_betters) take(i + 1);
    }
    if (i < end && betters(i)) take(i);
  }
}

void Hierarchy_query::Offers::keep_within_cutoffs(const Pair_request& request, uint32_t origin,
                                                  std::span<const Search_location> origins,
                                                  std::span<const Search_location> destinations,
                                                  std::vector<Row_pairs>& pairs) {
  for (const uint32_t destination : touched) {
    Found& found = best[destination];
    const Search_location& from = origins[origin];
    const Search_location& to = destinations[destination];
    const double cost = found.price.cost + (from.added_cost + to.added_cost).value;
    if (cost <= from.cutoff.value && cost <= to.cutoff.value) {
      Row_pairs& row = pairs[request.rows_are_origins ? origin : destination];
      row.columns.push_back(request.rows_are_origins ? destination : origin);
      row.values.push_back(cost);
      row.values.insert(row.values.end(), found.totals.begin(), found.totals.end());
    }
    found.price = blocked;
    best_weight[destination] = infinity;
  }
  touched.clear();
}

std::vector<std::vector<Endpoint>> Hierarchy_query::starts_of_origins(std::span<const Search_location> origins) const {
  std::vector<std::vector<Endpoint>> starts_of(origins.size());
  for (const Endpoint& start : endpoints_of(model().graph(), origins, Role::origin)) {
    starts_of[start.location].push_back(start);
  }
  return starts_of;
}

std::vector<uint32_t> Hierarchy_query::search_order(std::span<const std::vector<Endpoint>> starts_of,
                                                    bool reads_paths) const {
  // Each row is ranked in full at the end, so the order of the origins changes nothing but where the paths' room
  // runs out, which goes by row.
  std::vector<uint32_t> order(starts_of.size());
  if (reads_paths || starts_of.size() < 2) {
    std::iota(order.begin(), order.end(), 0);
  } else {
    order = in_order_of_climbs(starts_of);
  }
  return order;
}

void Hierarchy_query::climb_from_origin(std::span<const Endpoint> starts, std::vector<Seed>& seeds) {
  seeds.clear();
  seed_origins(starts, seeds);
  ++metrics_.hierarchy_searches;
  metrics_.adjacency_queries += up_->run(metric_, seeds, Climb::Direction::rising);
}

std::vector<Row_pairs> Hierarchy_query::find_pairs(const Pair_request& request) {
  const Search_timer timer(metrics_);
  const std::span<const Search_location> origins = request.rows_are_origins ? request.rows : request.columns;
  const std::span<const Search_location> destinations = request.rows_are_origins ? request.columns : request.rows;
  const size_t total_count = metric_.accumulated_ids().size();

  // Many places take the metric's threads, unless another search has them, until the answer is made.
  auto [team, lent] =
      destinations.size() >= share_from_ ? metric_.lend_team() : std::pair<Work_team*, std::unique_lock<std::mutex>>{};
  team_ = team;
  const Given_back_on_return given_back{team_};
  // The whole solve's origins decide, for what is made is kept for its other requests to the same places.
  const size_t origin_count = std::max(origins.size(), request.solve_searches);
  const Destinations& placed = placed_for(destinations, origin_count);
  const Targets* const targets =
      placed.kind == Destinations::Kind::targets ? static_cast<const Targets*>(&placed) : nullptr;
  const Buckets* const buckets = targets ? nullptr : static_cast<const Buckets*>(&placed);
  std::vector<Seed> seeds;

  std::vector<Row_pairs> pairs(request.rows.size());
  Offers offers(destinations.size(), total_count);
  const std::vector<std::vector<Endpoint>> starts_of = starts_of_origins(origins);
  const bool reads_paths = request.path_elements > 0 && request.rows_are_origins;
  size_t path_room = request.path_elements;
  for (const uint32_t origin : search_order(starts_of, reads_paths)) {
    climb_from_origin(starts_of[origin], seeds);
    offer_direct_ways(starts_of[origin], placed, offers);
    if (targets) {
      offer_swept_targets(*targets, offers);
    } else {
      offer_bucket_entries(*buckets, offers);
    }
    offers.keep_within_cutoffs(request, origin, origins, destinations, pairs);
    // A row of an origin has all its pairs by now.
    if (reads_paths) {
      keep_nearest(pairs[origin], origins[origin].target_count, 1 + total_count);
      add_paths(pairs[origin], starts_of[origin], seeds, placed, path_room);
    }
  }
  if (reads_paths) return pairs;
  // Each row keeps its nearest, by impedance and then by column.
  const size_t values_per_pair = 1 + total_count;
  for (size_t index = 0; index < pairs.size(); ++index)
    keep_nearest(pairs[index], request.rows[index].target_count, values_per_pair);
  return pairs;
}

}  // namespace kovu::rz
