#include "engines/search/hierarchy_metric.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engines/search/customization_schedule.h"
#include "engines/search/err.h"
#include "engines/search/work_team.h"
#include "platform/network/accumulated_value.h"

namespace kovu::rz {
namespace {

/// The vertices that one thread takes at a time where each needs little.
constexpr uint32_t vertices_per_block = 4096;

/// The triangles that a thread weighs between two looks at the cancel: a tenth of a millisecond's work or so.
constexpr uint64_t triangles_between_cancel_checks = uint64_t{1} << 16;

/// The weights of arcs in a direction, read and written in one block that starts at the arc `base`.
struct Whole_weights {
  double* values;
  size_t base = 0;
  double& operator[](size_t directed) const { return values[directed - base]; }
};

/// The same through the chunks of a copy, of which every one that is written is its own.
struct Chunked_weights {
  double* const* chunks;
  double& operator[](size_t directed) const {
    using Rows = Chunked_rows<double>;
    return chunks[directed >> Rows::chunk_bits][directed & (Rows::rows_per_chunk - 1)];
  }
};

/// Asks for what the triangles of an arc down will read first: its lower end, its weights both ways and its higher
/// end. Inlined from the first: the compiler takes a function that only prefetches for one that does nothing, and
/// drops the calls to it.
template <class Weights>
[[gnu::always_inline]] inline void prefetch_arc_down(uint32_t down, const uint32_t* lows, const uint32_t* highs,
                                                     const Weights& weights) {
  __builtin_prefetch(&lows[down]);
  __builtin_prefetch(&weights[2 * size_t{down}]);
  __builtin_prefetch(&highs[down]);
}

}  // namespace

/// The values of a vertex's arcs, kept while it is worked out again.
struct Hierarchy_metric::Saved_arcs {
  std::vector<double> weights;
  std::vector<double> costs;
  std::vector<uint32_t> middles;
  std::vector<double> accumulated;
};

/// One customization of a metric: its team of threads, how they share the work, and each thread's scratch.
class Hierarchy_metric::Customizer {
 public:
  Customizer(Hierarchy_metric& metric, std::span<uint8_t> marked, Cancel cancel)
      : metric_(metric),
        h_(*metric.hierarchy_),
        graph_(metric.model_->graph()),
        count_(metric.accumulated_ids_.size()),
        marked_(marked),
        cancel_(cancel),
        team_(metric.threads_),
        triangles_since_check_(team_.size()),
        arc_to_(team_.size()),
        parts_(team_.size()),
        saved_(team_.size()),
        whole_weights_(metric.weights_.whole()),
        weight_chunks_(metric.weights_.chunks()),
        whole_middles_(metric.middles_.whole()),
        takes_middles_(whole_middles_ && metric.costs_.empty() && count_ == 0) {}

  void run() {
    cancel_.throw_if_cancelled();
    if (marked_.empty()) start_from_steps();
    if (!metric_.schedule_) make_schedule();
    const Customization_schedule& schedule = *metric_.schedule_;
    team_.run(schedule.task_count(), [&](size_t task, size_t thread) {
      for (const uint32_t vertex : schedule.task(task)) work_out(vertex, thread);
    });
    work_out_above();
  }

 private:
  bool is_marked(uint32_t vertex) const {
    return marked_.empty() || std::atomic_ref(marked_[vertex]).load(std::memory_order_relaxed) != 0;
  }

  void make_schedule() { metric_.schedule_ = std::make_shared<const Customization_schedule>(h_, metric_.threads_); }
  /// Also makes the schedule, on one thread while the others go on.
  void start_from_steps();
  void clear_arcs(uint32_t vertex);
  void set_steps(uint32_t vertex);
  void take_step(uint32_t from, uint32_t step, uint32_t directed);
  /// The two arcs in a direction of the way last taken for each arc of a vertex, by its place among them; kNoIndex
  /// where no way beat the steps.
  using Parts = std::vector<std::pair<uint32_t, uint32_t>>;
  /// Readies a vertex's ways for its triangles: its middles themselves, where nothing else is joined along the ways
  /// taken, and else the parts.
  void begin_ways(uint32_t vertex, Parts& parts);
  /// Weighs the triangles that the given arcs down to a vertex begin, into the metric itself; a later call may go on
  /// with the next arcs down.
  void relax_triangles(uint32_t vertex, std::span<const uint32_t> downs, size_t thread, Parts& parts);
  template <class Weights>
  void relax(uint32_t vertex, std::span<const uint32_t> downs, size_t thread, Weights weights,
             std::pair<uint32_t, uint32_t>* parts);
  /// Adds triangles to those weighed since the thread last looked at the cancel, and looks at it once they are
  /// enough: a cancel throws.
  void count_towards_cancel(uint64_t& unchecked, uint32_t triangles) const {
    if ((unchecked += triangles) >= triangles_between_cancel_checks) {
      unchecked = 0;
      cancel_.throw_if_cancelled();
    }
  }
  /// Sets the middles of all the vertex's arcs, and the costs and accumulated values of the ways taken, once all its
  /// triangles are weighed.
  void join_ways(uint32_t vertex, const Parts& parts);
  /// The costs and accumulated values of a way made of two others.
  void join(uint32_t directed, uint32_t first, uint32_t second);
  void work_out(uint32_t vertex, size_t thread);
  class Above;
  void work_out_above();
  void save_arcs(uint32_t vertex, Saved_arcs& saved) const;
  bool arcs_changed(uint32_t vertex, const Saved_arcs& before) const;
  void mark_above(uint32_t vertex);
  uint32_t arcs_in_a_direction(uint32_t vertex) const { return 2 * (h_.first_up[vertex + 1] - h_.first_up[vertex]); }

  Hierarchy_metric& metric_;
  const Hierarchy& h_;
  const Graph& graph_;
  const size_t count_;
  std::span<uint8_t> marked_;
  const Cancel cancel_;
  Work_team team_;
  /// By thread, each on a cache line of its own.
  struct alignas(64) Triangle_count {
    uint64_t triangles = 0;
  };
  std::vector<Triangle_count> triangles_since_check_;
  /// By thread: the arc from the vertex being worked out up to each vertex above it. Each thread fills its own when
  /// it first needs it, so that they are filled at once, and not at all by threads that work out no vertex.
  std::vector<std::vector<uint32_t>> arc_to_;
  std::vector<uint32_t>& arc_to(size_t thread) {
    if (arc_to_[thread].empty()) arc_to_[thread].assign(h_.VertexCount(), kNoIndex);
    return arc_to_[thread];
  }
  /// By thread, for the vertex of a task being worked out.
  std::vector<Parts> parts_;
  std::vector<Saved_arcs> saved_;
  /// Of each whole graph arc and junction, for the first steps of a whole customization.
  std::vector<Price> arc_prices_;
  std::vector<Price> junction_prices_;
  /// The metric's weights in one block, as a whole customization has them, or else null; their chunks; and its middles
  /// likewise.
  double* const whole_weights_;
  double* const* const weight_chunks_;
  uint32_t* const whole_middles_;
  /// Whether taking a way sets the middle straight away, with no parts kept to join.
  const bool takes_middles_;
};

// The middles are all set once the vertex's triangles are weighed.
void Hierarchy_metric::Customizer::clear_arcs(uint32_t vertex) {
  const size_t first = 2 * size_t{h_.first_up[vertex]};
  const size_t end = 2 * size_t{h_.first_up[vertex + 1]};
  metric_.weights_.fill(first, end, infinity);
  if (!metric_.costs_.empty()) metric_.costs_.fill(first, end, infinity);
  if (!metric_.accumulated_.empty()) metric_.accumulated_.fill(first, end, 0);
}

void Hierarchy_metric::Customizer::take_step(uint32_t from, uint32_t step, uint32_t directed) {
  const Arc next = graph_.first_arc[graph_.head[h_.vertex_arc[from]]] + (step - h_.first_step[from]);
  const std::span<double> totals =
      count_ == 0 ? std::span<double>() : std::span(metric_.accumulated_.row_to_write(directed), count_);
  const Price price = arc_prices_.empty()
                          ? metric_.step(from, next, totals)
                          : metric_.step(from, next, totals, arc_prices_[next], junction_prices_[graph_.head[next]]);
  metric_.weights_.at(directed) = price.weight;
  if (!metric_.costs_.empty()) metric_.costs_.at(directed) = price.cost;
}

// Every step of the graph is carried by one arc in one direction, so the steps of different vertices never meet. The
// arcs are cleared, and the graph's arcs and junctions priced, in one round of tasks apart; the first task taken makes
// the schedule, which nothing needs before the triangles.
void Hierarchy_metric::Customizer::start_from_steps() {
  const auto blocks_of = [](size_t count) { return (count + vertices_per_block - 1) / vertices_per_block; };
  const auto each_in = [](size_t block, size_t count, auto&& body) {
    for (size_t at = block * vertices_per_block; at < std::min(count, (block + 1) * vertices_per_block); ++at) {
      body(static_cast<uint32_t>(at));
    }
  };
  const size_t vertex_blocks = blocks_of(h_.VertexCount());
  const size_t arc_blocks = blocks_of(graph_.ArcCount());
  const size_t junction_blocks = blocks_of(graph_.JunctionCount());
  // A graph arc is the end of some steps each, all priced alike but for their turns.
  arc_prices_.resize(graph_.ArcCount());
  junction_prices_.resize(graph_.JunctionCount());
  const Cost_model& model = *metric_.model_;
  team_.run(1 + vertex_blocks + arc_blocks + junction_blocks, [&](size_t task, size_t) {
    if (task == 0) {
      if (!metric_.schedule_) make_schedule();
    } else if (--task < vertex_blocks) {
      each_in(task, h_.VertexCount(), [&](uint32_t vertex) { clear_arcs(vertex); });
    } else if ((task -= vertex_blocks) < arc_blocks) {
      each_in(task, graph_.ArcCount(), [&](Arc arc) { arc_prices_[arc] = model.arc(arc, {}, 0); });
    } else {
      each_in(task - arc_blocks, graph_.JunctionCount(),
              [&](JunctionIndex junction) { junction_prices_[junction] = model.junction(junction); });
    }
  });
  team_.run(vertex_blocks, [&](size_t block, size_t) {
    each_in(block, h_.VertexCount(), [&](uint32_t vertex) {
      for (uint32_t step = h_.first_step[vertex]; step < h_.first_step[vertex + 1]; ++step) {
        if (const uint32_t directed = h_.step_arc[step]; directed != kNoIndex) take_step(vertex, step, directed);
      }
    });
  });
}

// A vertex's arcs start again from the steps of the graph that they carry: its own steps up, and the steps down onto
// it from the vertices of the arcs that arrive where its arc begins.
void Hierarchy_metric::Customizer::set_steps(uint32_t vertex) {
  clear_arcs(vertex);
  for (uint32_t step = h_.first_step[vertex]; step < h_.first_step[vertex + 1]; ++step) {
    const uint32_t directed = h_.step_arc[step];
    if (directed != kNoIndex && directed % 2 == 0) take_step(vertex, step, directed);
  }
  const Arc arc = h_.vertex_arc[vertex];
  const JunctionIndex tail = graph_.Tail(arc);
  const uint32_t offset = arc - graph_.first_arc[tail];
  const auto take_from = [&](uint32_t from) {
    if (from <= vertex) return;
    const uint32_t step = h_.first_step[from] + offset;
    const uint32_t directed = h_.step_arc[step];
    if (directed != kNoIndex && directed % 2 == 1 && h_.arc_low[directed / 2] == vertex)
      take_step(from, step, directed);
  };
  for (const Arc leaving : graph_.ArcsFrom(tail)) {
    const Arc arriving = graph_.opposite[leaving];
    take_from(h_.arc_vertex[arriving]);
    for (const uint32_t from : h_.PendingVerticesOf(arriving)) take_from(from);
  }
}

// Every arc up from the vertex may be beaten by a way down to a lower vertex and up again: a triangle of a lower
// vertex with arcs up to both ends, which the given arcs down to the vertex begin. The arcs of those lower vertices are
// final by now. The lower ends ascend, so of equal ways the lowest middle wins.
void Hierarchy_metric::Customizer::relax_triangles(uint32_t vertex, std::span<const uint32_t> downs, size_t thread,
                                                   Parts& parts) {
  if (h_.first_up[vertex] == h_.first_up[vertex + 1]) return;
  if (whole_weights_) {
    relax(vertex, downs, thread, Whole_weights{whole_weights_}, takes_middles_ ? nullptr : parts.data());
  } else {
    relax(vertex, downs, thread, Chunked_weights{weight_chunks_}, takes_middles_ ? nullptr : parts.data());
  }
}

template <class Weights>
void Hierarchy_metric::Customizer::relax(uint32_t vertex, std::span<const uint32_t> downs, size_t thread,
                                         Weights weights, std::pair<uint32_t, uint32_t>* parts) {
  const uint32_t* const highs = h_.arc_high.data();
  const uint32_t base = 2 * h_.first_up[vertex];
  uint32_t* const middles = whole_middles_;
  const auto take = [&](uint32_t directed, uint32_t low, uint32_t first, uint32_t second, double weight) {
    weights[directed] = weight;
    if (parts) {
      parts[directed - base] = {first, second};
    } else {
      middles[directed] = low;
    }
  };
  // Taking a way writes where the compiler cannot tell from the arrays read here, so these are read once.
  const uint32_t* const lows = h_.arc_low.data();
  const uint32_t* const first_up = h_.first_up.data();
  uint32_t* const to = arc_to(thread).data();
  // The triangles weighed since the thread last looked at the cancel, kept apart from what the triangles write.
  uint64_t unchecked = triangles_since_check_[thread].triangles;
  for (const uint32_t arc : h_.ArcsUp(vertex)) to[highs[arc]] = arc;
  // Each arc down lies among the arcs of another vertex, so ask for the next ones' memory early.
  constexpr size_t ahead = 8;
  for (size_t i = 0; i < downs.size(); ++i) {
    if (i + ahead < downs.size()) prefetch_arc_down(downs[i + ahead], lows, highs, weights);
    const uint32_t down = downs[i];
    const uint32_t low = lows[down];
    const double to_low = weights[2 * down + 1];
    const double from_low = weights[2 * down];
    if (to_low == infinity && from_low == infinity) continue;
    const uint32_t end = first_up[low + 1];
    count_towards_cancel(unchecked, end - down - 1);
    for (uint32_t rising = down + 1; rising < end; ++rising) {
      const uint32_t arc = to[highs[rising]];
      if (arc == kNoIndex) continue;
      // Up: vertex -> low -> high. Down: high -> low -> vertex.
      const double up = to_low + weights[2 * rising];
      if (up < weights[2 * arc]) take(2 * arc, low, 2 * down + 1, 2 * rising, up);
      const double back = weights[2 * rising + 1] + from_low;
      if (back < weights[2 * arc + 1]) take(2 * arc + 1, low, 2 * rising + 1, 2 * down, back);
    }
  }
  for (const uint32_t arc : h_.ArcsUp(vertex)) to[highs[arc]] = kNoIndex;
  triangles_since_check_[thread].triangles = unchecked;
}

void Hierarchy_metric::Customizer::begin_ways(uint32_t vertex, Parts& parts) {
  if (takes_middles_) {
    const uint32_t base = 2 * h_.first_up[vertex];
    std::fill(whole_middles_ + base, whole_middles_ + base + arcs_in_a_direction(vertex), kNoIndex);
  } else {
    parts.assign(arcs_in_a_direction(vertex), {kNoIndex, kNoIndex});
  }
}

void Hierarchy_metric::Customizer::join_ways(uint32_t vertex, const Parts& parts) {
  if (takes_middles_) return;
  const uint32_t base = 2 * h_.first_up[vertex];
  const uint32_t* const lows = h_.arc_low.data();
  const auto middle = [&](uint32_t at) { return parts[at].first == kNoIndex ? kNoIndex : lows[parts[at].first / 2]; };
  if (whole_middles_) {
    for (uint32_t at = 0; at < parts.size(); ++at) whole_middles_[base + at] = middle(at);
  } else {
    for (uint32_t at = 0; at < parts.size(); ++at) metric_.middles_.at(base + at) = middle(at);
  }
  if (metric_.costs_.empty() && count_ == 0) return;
  for (uint32_t at = 0; at < parts.size(); ++at) {
    if (parts[at].first != kNoIndex) join(base + at, parts[at].first, parts[at].second);
  }
}

void Hierarchy_metric::Customizer::join(uint32_t directed, uint32_t first, uint32_t second) {
  if (!metric_.costs_.empty()) metric_.costs_.at(directed) = metric_.costs_[first] + metric_.costs_[second];
  if (count_ == 0) return;
  Chunked_rows<double>& accumulated = metric_.accumulated_;
  double* const sum = accumulated.row_to_write(directed);
  const double* const to_middle = accumulated.row(first);
  const double* const from_middle = accumulated.row(second);
  for (size_t i = 0; i < count_; ++i) sum[i] = to_middle[i] + from_middle[i];
}

void Hierarchy_metric::Customizer::work_out(uint32_t vertex, size_t thread) {
  if (!is_marked(vertex)) return;
  const bool again = !marked_.empty();
  if (again) {
    save_arcs(vertex, saved_[thread]);
    set_steps(vertex);
  }
  Parts& parts = parts_[thread];
  begin_ways(vertex, parts);
  relax_triangles(vertex, h_.ArcsDown(vertex), thread, parts);
  join_ways(vertex, parts);
  if (again && arcs_changed(vertex, saved_[thread])) mark_above(vertex);
}

/// The vertices above the tasks. Each goes through the arcs down to it in their order, weighing the triangles of each
/// lower vertex as soon as that one is done, and waits for the first that is not: the heavy vertices at the top then
/// weigh most of their triangles while those below them are still being worked out, and no thread waits for a whole
/// vertex or level. A vertex is worked out by one thread at a time, in the order that one thread alone takes, so
/// which thread takes what changes no result.
class Hierarchy_metric::Customizer::Above {
 public:
  explicit Above(Customizer& customizer)
      : c_(customizer),
        h_(customizer.h_),
        vertices_(customizer.metric_.schedule_->above),
        place_of_(h_.VertexCount(), kNoIndex),
        waiting_(std::make_unique<std::atomic<uint32_t>[]>(vertices_.size())),
        next_waiting_(vertices_.size()),
        progress_(vertices_.size()) {
    for (uint32_t place = 0; place < vertices_.size(); ++place) {
      place_of_[vertices_[place]] = place;
      waiting_[place].store(none_waiting, std::memory_order_relaxed);
    }
    // Lowest first, as their lower vertices are the most likely to be done.
    for (uint32_t place = static_cast<uint32_t>(vertices_.size()); place-- > 0;) ready_.push_back(place);
    ready_count_.store(ready_.size(), std::memory_order_relaxed);
  }

  void run() {
    if (vertices_.empty()) return;
    c_.team_.run(c_.team_.size(), [&](size_t, size_t thread) { serve(thread); });
  }

 private:
  /// What a vertex keeps while it waits for the vertices below it.
  struct Progress {
    Parts parts;
    Saved_arcs saved;
    /// The arcs down to it gone through so far.
    uint32_t next_down = 0;
    /// Whether its triangles are weighed: when customizing again, only once it is marked.
    bool weighing = false;
  };

  /// In `waiting_`, besides the first place that waits.
  static constexpr uint32_t none_waiting = kNoIndex;
  static constexpr uint32_t done = kNoIndex - 1;

  // A vertex that throws is never done, so the others stop too.
  void serve(size_t thread) {
    uint32_t place = kNoIndex;
    for (int idle = 0;
         done_count_.load(std::memory_order_acquire) < vertices_.size() && !failed_.load(std::memory_order_relaxed);) {
      if (place == kNoIndex) place = take_ready();
      if (place == kNoIndex) {
        if (++idle > 64) std::this_thread::yield();
        continue;
      }
      idle = 0;
      try {
        place = go_on(place, thread);
      } catch (...) {
        failed_.store(true, std::memory_order_relaxed);
        throw;
      }
    }
  }

  uint32_t take_ready() {
    if (ready_count_.load(std::memory_order_relaxed) == 0) return kNoIndex;
    const std::scoped_lock lock(mutex_);
    if (ready_.empty()) return kNoIndex;
    const uint32_t place = ready_.back();
    ready_.pop_back();
    ready_count_.store(ready_.size(), std::memory_order_relaxed);
    return place;
  }

  bool is_done(uint32_t vertex) const {
    const uint32_t place = place_of_[vertex];
    return place == kNoIndex || waiting_[place].load(std::memory_order_acquire) == done;
  }

  /// Goes through the arcs down to the vertex of a place as far as their lower vertices are done. Gives the place to
  /// go on with next, if any.
  uint32_t go_on(uint32_t place, size_t thread) {
    const uint32_t vertex = vertices_[place];
    const std::span<const uint32_t> downs = h_.ArcsDown(vertex);
    Progress& progress = progress_[place];
    for (;;) {
      uint32_t end = progress.next_down;
      while (end < downs.size() && is_done(h_.arc_low[downs[end]])) ++end;
      // Only the vertices below mark it, and those gone through are done.
      if (!progress.weighing && c_.is_marked(vertex)) start(place);
      if (progress.weighing && end > progress.next_down) {
        c_.relax_triangles(vertex, downs.subspan(progress.next_down, end - progress.next_down), thread, progress.parts);
      }
      progress.next_down = end;
      if (end == downs.size()) return complete(place);
      if (wait_for(place_of_[h_.arc_low[downs[end]]], place)) return kNoIndex;
    }
  }

  // Customizing again starts the vertex from its steps; the lower vertices gone through unmarked are all done, and
  // are weighed again from the first.
  void start(uint32_t place) {
    const uint32_t vertex = vertices_[place];
    Progress& progress = progress_[place];
    if (!c_.marked_.empty()) {
      c_.save_arcs(vertex, progress.saved);
      c_.set_steps(vertex);
    }
    c_.begin_ways(vertex, progress.parts);
    progress.next_down = 0;
    progress.weighing = true;
  }

  /// Leaves the place among those that wait for another; false if that one is done meanwhile.
  bool wait_for(uint32_t below, uint32_t place) {
    uint32_t first = waiting_[below].load(std::memory_order_acquire);
    do {
      if (first == done) return false;
      next_waiting_[place] = first;
    } while (
        !waiting_[below].compare_exchange_weak(first, place, std::memory_order_release, std::memory_order_acquire));
    return true;
  }

  uint32_t complete(uint32_t place) {
    const uint32_t vertex = vertices_[place];
    Progress& progress = progress_[place];
    if (progress.weighing) {
      c_.join_ways(vertex, progress.parts);
      if (!c_.marked_.empty() && c_.arcs_changed(vertex, progress.saved)) c_.mark_above(vertex);
    }
    progress = {};
    // The places that waited for it go on: the lowest on this thread, the others on any.
    uint32_t next = kNoIndex;
    std::vector<uint32_t> others;
    for (uint32_t waiting = waiting_[place].exchange(done, std::memory_order_acq_rel); waiting != none_waiting;) {
      const uint32_t after = next_waiting_[waiting];
      if (next == kNoIndex || waiting < next) std::swap(next, waiting);
      if (waiting != kNoIndex) others.push_back(waiting);
      waiting = after;
    }
    if (!others.empty()) {
      const std::scoped_lock lock(mutex_);
      ready_.insert(ready_.end(), others.begin(), others.end());
      ready_count_.store(ready_.size(), std::memory_order_relaxed);
    }
    done_count_.fetch_add(1, std::memory_order_acq_rel);
    return next;
  }

  Customizer& c_;
  const Hierarchy& h_;
  /// By place, ascending.
  const std::vector<uint32_t>& vertices_;
  /// By vertex: kNoIndex for those of the tasks, which are done.
  std::vector<uint32_t> place_of_;
  /// By place: `done`, or the first of the places that wait for it, each leading to the next by `next_waiting_`.
  std::unique_ptr<std::atomic<uint32_t>[]> waiting_;
  std::vector<uint32_t> next_waiting_;
  std::vector<Progress> progress_;
  std::mutex mutex_;
  std::vector<uint32_t> ready_;
  std::atomic<size_t> ready_count_ = 0;
  std::atomic<size_t> done_count_ = 0;
  std::atomic<bool> failed_ = false;
};

void Hierarchy_metric::Customizer::work_out_above() { Above(*this).run(); }

void Hierarchy_metric::Customizer::mark_above(uint32_t vertex) {
  for (const uint32_t arc : h_.ArcsUp(vertex)) {
    std::atomic_ref(marked_[h_.arc_high[arc]]).store(1, std::memory_order_relaxed);
  }
}

void Hierarchy_metric::Customizer::save_arcs(uint32_t vertex, Saved_arcs& saved) const {
  const size_t first = 2 * size_t{h_.first_up[vertex]};
  const size_t end = 2 * size_t{h_.first_up[vertex + 1]};
  const auto save = [&](const auto& values, auto& into) {
    into.clear();
    if (values.empty()) return;
    for (size_t directed = first; directed < end; ++directed) {
      into.insert(into.end(), values.row(directed), values.row(directed) + values.width());
    }
  };
  save(metric_.weights_, saved.weights);
  save(metric_.costs_, saved.costs);
  save(metric_.middles_, saved.middles);
  save(metric_.accumulated_, saved.accumulated);
}

bool Hierarchy_metric::Customizer::arcs_changed(uint32_t vertex, const Saved_arcs& before) const {
  const size_t first = 2 * size_t{h_.first_up[vertex]};
  const size_t end = 2 * size_t{h_.first_up[vertex + 1]};
  // Bit for bit, so that a result does not depend on which vertices were worked out again.
  const auto same = [&](const auto& saved, const auto& values) {
    if (values.empty()) return true;
    const size_t width = values.width();
    for (size_t directed = first; directed < end; ++directed) {
      if (std::memcmp(&saved[(directed - first) * width], values.row(directed), width * sizeof saved[0]) != 0) {
        return false;
      }
    }
    return true;
  };
  return !same(before.weights, metric_.weights_) || !same(before.costs, metric_.costs_) ||
         !same(before.middles, metric_.middles_) || !same(before.accumulated, metric_.accumulated_);
}

Hierarchy_metric::Hierarchy_metric(std::shared_ptr<const Hierarchy> hierarchy, const Cost_model& model,
                                   std::span<const int32_t> accumulated_ids, int threads, Cancel cancel)
    : hierarchy_(std::move(hierarchy)),
      model_(std::in_place, model),
      accumulated_ids_(accumulated_ids.begin(), accumulated_ids.end()),
      threads_(std::max(threads, 1)) {
  if (model_->is_timed()) throw Err(Err::Code::invalid_argument, "A hierarchy serves no costs that change with time.");
  for (const int32_t id : accumulated_ids_) model_->check_cost_attribute(id);
  const size_t directed = 2 * size_t{hierarchy_->ArcCount()};
  weights_ = Chunked_rows<double>(directed, 1);
  if (model_->scales_costs()) costs_ = Chunked_rows<double>(directed, 1);
  middles_ = Chunked_rows<uint32_t>(directed, 1);
  accumulated_ = Chunked_rows<double>(directed, accumulated_ids_.size());
  customize({}, cancel);
}

Hierarchy_metric::Hierarchy_metric(const Hierarchy_metric& other)
    : hierarchy_(other.hierarchy_),
      model_(other.model_),
      accumulated_ids_(other.accumulated_ids_),
      threads_(other.threads_),
      schedule_(other.schedule_),
      weights_(other.weights_),
      costs_(other.costs_),
      middles_(other.middles_),
      accumulated_(other.accumulated_) {}

Hierarchy_metric::~Hierarchy_metric() = default;

std::pair<Work_team*, std::unique_lock<std::mutex>> Hierarchy_metric::lend_team() const {
  std::unique_lock lock(team_mutex_, std::try_to_lock);
  if (threads_ == 1 || !lock.owns_lock()) return {};
  if (!team_) team_ = std::make_unique<Work_team>(threads_);
  return {team_.get(), std::move(lock)};
}

Price Hierarchy_metric::step(uint32_t vertex, Arc next, std::span<double> totals) const {
  return step(vertex, next, totals, model_->arc(next, {}, 0), model_->junction(model_->graph().head[next]));
}

Price Hierarchy_metric::step(uint32_t vertex, Arc next, std::span<double> totals, Price onto_arc,
                             Price onto_junction) const {
  const Hierarchy& h = *hierarchy_;
  const Graph& graph = model_->graph();
  const Arc arrival = h.vertex_arc[vertex];
  const JunctionIndex junction = graph.head[arrival];
  const Turn turn = model_->turn_between(true, h.vertex_pending[vertex], arrival, next);
  Price price;
  if (next == graph.opposite[arrival] && !model_->allows_u_turn(junction)) {
    price = blocked;
  } else if (model_->prices_turns_at(junction)) {
    price = model_->turn(turn);
  }
  if (!price.is_blocked()) price = price + onto_arc + onto_junction;
  if (price.is_blocked()) return blocked;
  const tn::View& view = model_->view();
  for (size_t i = 0; i < totals.size(); ++i) {
    const int32_t id = accumulated_ids_[i];
    totals[i] = (turn ? AccumulatedValue(view.values().Value(turn, id)) : 0) +
                AccumulatedValue(view.barriers().ArcValue(view.values(), id, next, {})) +
                AccumulatedValue(view.barriers().JunctionValue(view.values(), id, graph.head[next]));
  }
  return price;
}

void Hierarchy_metric::customize(std::span<uint8_t> marked, Cancel cancel) { Customizer(*this, marked, cancel).run(); }

void Hierarchy_metric::recustomize(const Cost_model& model, Cancel cancel) {
  if (model.is_timed()) throw Err(Err::Code::invalid_argument, "A hierarchy serves no costs that change with time.");
  const Hierarchy& h = *hierarchy_;
  const Graph& graph = model.graph();
  // The vertices whose steps the barriers change; customize goes on from them to what their arcs change above.
  std::vector<uint8_t> marked(h.VertexCount(), 0);
  const auto mark_arc = [&](Arc arc) {
    marked[h.arc_vertex[arc]] = 1;
    for (const uint32_t vertex : h.PendingVerticesOf(arc)) marked[vertex] = 1;
  };
  // A step onto an arc pays for the arc and its head. It runs from a vertex of an arc that arrives where the arc
  // begins, and the lower of its ends carries it.
  const auto mark_steps_onto = [&](Arc arc) {
    mark_arc(arc);
    for (const Arc leaving : graph.ArcsFrom(graph.Tail(arc))) mark_arc(graph.opposite[leaving]);
  };
  for (const Barriers* barriers : {&model_->view().barriers(), &model.view().barriers()}) {
    for (const Arc arc : barriers->TouchedArcs()) mark_steps_onto(arc);
    for (const JunctionIndex junction : barriers->TouchedJunctions()) {
      for (const Arc leaving : graph.ArcsFrom(junction)) mark_steps_onto(graph.opposite[leaving]);
    }
  }
  model_.emplace(model);
  // Costs kept apart from here on, if the barriers scale them: so far they are the weights.
  if (model_->scales_costs() && costs_.empty()) costs_ = weights_;
  own_what_may_change(marked);
  customize(marked, cancel);
}

// A vertex whose arcs change marks the higher ends of its arcs, which are its ancestors in the elimination tree: only
// the marked vertices and those above them can change.
void Hierarchy_metric::own_what_may_change(std::span<const uint8_t> marked) {
  const Hierarchy& h = *hierarchy_;
  std::vector<uint8_t> may_change(marked.begin(), marked.end());
  std::vector<std::pair<size_t, size_t>> arcs;
  for (uint32_t vertex = 0; vertex < h.VertexCount(); ++vertex) {
    if (!may_change[vertex]) continue;
    if (const uint32_t parent = h.Parent(vertex); parent != kNoIndex) may_change[parent] = 1;
    arcs.emplace_back(2 * size_t{h.first_up[vertex]}, 2 * size_t{h.first_up[vertex + 1]});
  }
  weights_.own(arcs);
  costs_.own(arcs);
  middles_.own(arcs);
  accumulated_.own(arcs);
}

}  // namespace kovu::rz
