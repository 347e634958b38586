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

namespace kovu::rz {
namespace {

/// The vertices that one thread takes at a time where each needs little.
constexpr uint32_t vertices_per_block = 4096;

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
  Customizer(Hierarchy_metric& metric, std::span<uint8_t> marked)
      : metric_(metric),
        h_(*metric.hierarchy_),
        graph_(metric.model_->graph()),
        count_(metric.accumulated_ids_.size()),
        marked_(marked),
        team_(metric.threads_),
        schedule_(*metric.schedule_),
        arc_to_(team_.size()),
        parts_(team_.size()),
        saved_(team_.size()),
        whole_weights_(metric.weights_.whole()),
        weight_chunks_(metric.weights_.chunks()) {}

  void run() {
    if (marked_.empty()) start_from_steps();
    team_.run(schedule_.task_count(), [&](size_t task, size_t thread) {
      for (const uint32_t vertex : schedule_.task(task)) work_out(vertex, thread);
    });
    work_out_above();
  }

 private:
  bool is_marked(uint32_t vertex) const {
    return marked_.empty() || std::atomic_ref(marked_[vertex]).load(std::memory_order_relaxed) != 0;
  }

  void start_from_steps();
  void clear_arcs(uint32_t vertex);
  void set_steps(uint32_t vertex);
  void take_step(uint32_t from, uint32_t step, uint32_t directed);
  /// The best ways that one run of the arcs down to a vertex finds for each of its arcs up, as the two arcs in a
  /// direction that they are made of. Indexes run from twice the vertex's first arc.
  struct Run_ways {
    void clear(size_t directed_count) {
      weights.assign(directed_count, infinity);
      parts.resize(directed_count);
    }

    std::vector<double> weights;
    std::vector<std::pair<uint32_t, uint32_t>> parts;
  };
  /// Into the metric itself, or else into what a run of the arcs down finds, to be merged.
  void relax_triangles(uint32_t vertex, std::span<const uint32_t> downs, size_t thread, Run_ways* into);
  template <class Weights, class Found>
  void relax(uint32_t vertex, std::span<const uint32_t> downs, std::vector<uint32_t>& arc_to, Weights weights,
             Found found, std::pair<uint32_t, uint32_t>* parts);
  /// Of the vertex's arcs in a direction, by their place among them.
  struct Places {
    uint32_t first;
    uint32_t end;
  };
  void merge(uint32_t vertex, std::span<const Run_ways> runs, Places places);
  /// The costs and accumulated values of a way made of two others.
  void join(uint32_t directed, uint32_t first, uint32_t second);
  void work_out(uint32_t vertex, size_t thread);
  class Above;
  void work_out_above();
  void save_arcs(uint32_t vertex, Saved_arcs& saved) const;
  bool arcs_changed(uint32_t vertex, const Saved_arcs& before) const {
    return arcs_changed(vertex, before, {0, 2 * (h_.first_up[vertex + 1] - h_.first_up[vertex])});
  }
  bool arcs_changed(uint32_t vertex, const Saved_arcs& before, Places places) const;
  void mark_above(uint32_t vertex);

  Hierarchy_metric& metric_;
  const Hierarchy& h_;
  const Graph& graph_;
  const size_t count_;
  std::span<uint8_t> marked_;
  Work_team team_;
  const Customization_schedule& schedule_;
  /// By thread: the arc from the vertex being worked out up to each vertex above it. Each thread fills its own when
  /// it first needs it, so that they are filled at once, and not at all by threads that work out no vertex.
  std::vector<std::vector<uint32_t>> arc_to_;
  std::vector<uint32_t>& arc_to(size_t thread) {
    if (arc_to_[thread].empty()) arc_to_[thread].assign(h_.VertexCount(), kNoIndex);
    return arc_to_[thread];
  }
  /// By thread: the two arcs of the way last taken for each arc of the vertex worked out whole, which is joined
  /// once all its triangles are weighed.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> parts_;
  std::vector<Saved_arcs> saved_;
  /// Of each whole graph arc and junction, for the first steps of a whole customization.
  std::vector<Price> arc_prices_;
  std::vector<Price> junction_prices_;
  /// The metric's weights in one block, as a whole customization has them, or else null; and their chunks.
  double* const whole_weights_;
  double* const* const weight_chunks_;
};

void Hierarchy_metric::Customizer::clear_arcs(uint32_t vertex) {
  const size_t first = 2 * size_t{h_.first_up[vertex]};
  const size_t end = 2 * size_t{h_.first_up[vertex + 1]};
  metric_.weights_.fill(first, end, infinity);
  if (!metric_.costs_.empty()) metric_.costs_.fill(first, end, infinity);
  metric_.middles_.fill(first, end, kNoIndex);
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

// Every step of the graph is carried by one arc in one direction, so the steps of different vertices never meet.
void Hierarchy_metric::Customizer::start_from_steps() {
  const size_t blocks = (h_.VertexCount() + vertices_per_block - 1) / vertices_per_block;
  const auto each_vertex = [&](size_t block, auto&& body) {
    const uint32_t first = static_cast<uint32_t>(block * vertices_per_block);
    const uint32_t end = std::min(h_.VertexCount(), first + vertices_per_block);
    for (uint32_t vertex = first; vertex < end; ++vertex) body(vertex);
  };
  team_.run(blocks, [&](size_t block, size_t) { each_vertex(block, [&](uint32_t vertex) { clear_arcs(vertex); }); });
  // A graph arc is the end of some steps each, all priced alike but for their turns.
  arc_prices_.resize(graph_.ArcCount());
  junction_prices_.resize(graph_.JunctionCount());
  const auto each_of = [&](size_t count, auto&& body) {
    team_.run((count + vertices_per_block - 1) / vertices_per_block, [&](size_t block, size_t) {
      for (size_t at = block * vertices_per_block; at < std::min(count, (block + 1) * vertices_per_block); ++at) {
        body(static_cast<uint32_t>(at));
      }
    });
  };
  const Cost_model& model = *metric_.model_;
  each_of(graph_.ArcCount(), [&](Arc arc) { arc_prices_[arc] = model.arc(arc, {}, 0); });
  each_of(graph_.JunctionCount(),
          [&](JunctionIndex junction) { junction_prices_[junction] = model.junction(junction); });
  team_.run(blocks, [&](size_t block, size_t) {
    each_vertex(block, [&](uint32_t vertex) {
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
// vertex with arcs up to both ends, which the given arcs down to the vertex begin. The arcs of lower vertices are final
// by now. The lower ends ascend, so of equal ways the lowest middle wins. Into the metric itself, where the middles
// and costs of the ways last taken are set once all are weighed, or else what a run of the arcs down finds, to be
// merged.
void Hierarchy_metric::Customizer::relax_triangles(uint32_t vertex, std::span<const uint32_t> downs, size_t thread,
                                                   Run_ways* into) {
  std::vector<uint32_t>& arc_to = this->arc_to(thread);
  if (h_.first_up[vertex] == h_.first_up[vertex + 1]) return;
  const size_t base = 2 * size_t{h_.first_up[vertex]};
  const size_t count = 2 * size_t{h_.first_up[vertex + 1]} - base;
  std::vector<std::pair<uint32_t, uint32_t>>& parts = into ? into->parts : parts_[thread];
  if (!into) parts.assign(count, {kNoIndex, kNoIndex});
  const auto relax_with = [&](auto weights) {
    if (into) {
      relax(vertex, downs, arc_to, weights, Whole_weights{into->weights.data(), base}, parts.data());
    } else {
      relax(vertex, downs, arc_to, weights, weights, parts.data());
    }
  };
  if (whole_weights_) {
    relax_with(Whole_weights{whole_weights_});
  } else {
    relax_with(Chunked_weights{weight_chunks_});
  }
  if (into) return;
  for (size_t at = 0; at < count; ++at) {
    const auto [first, second] = parts[at];
    if (first == kNoIndex) continue;
    metric_.middles_.at(base + at) = h_.arc_low[first / 2];  // the lower end of both
    join(static_cast<uint32_t>(base + at), first, second);
  }
}

template <class Weights, class Found>
void Hierarchy_metric::Customizer::relax(uint32_t vertex, std::span<const uint32_t> downs,
                                         std::vector<uint32_t>& arc_to, Weights weights, Found found,
                                         std::pair<uint32_t, uint32_t>* parts) {
  const uint32_t* const highs = h_.arc_high.data();
  const uint32_t base = 2 * h_.first_up[vertex];
  const auto take = [&](uint32_t directed, uint32_t first, uint32_t second, double weight) {
    found[directed] = weight;
    parts[directed - base] = {first, second};
  };
  // Taking a way writes where the compiler cannot tell from the arrays read here, so these are read once.
  const uint32_t* const lows = h_.arc_low.data();
  const uint32_t* const first_up = h_.first_up.data();
  uint32_t* const to = arc_to.data();
  for (const uint32_t arc : h_.ArcsUp(vertex)) to[highs[arc]] = arc;
  // Each arc down lies among the arcs of another vertex, so ask for the next ones' memory early.
  constexpr size_t ahead = 8;
  for (size_t i = 0; i < downs.size(); ++i) {
    if (i + ahead < downs.size()) {
      const uint32_t later = downs[i + ahead];
      __builtin_prefetch(&lows[later]);
      __builtin_prefetch(&weights[2 * size_t{later}]);
      __builtin_prefetch(&highs[later]);
    }
    const uint32_t down = downs[i];
    const uint32_t low = lows[down];
    const double to_low = weights[2 * down + 1];
    const double from_low = weights[2 * down];
    if (to_low == infinity && from_low == infinity) continue;
    const uint32_t end = first_up[low + 1];
    for (uint32_t rising = down + 1; rising < end; ++rising) {
      const uint32_t arc = to[highs[rising]];
      if (arc == kNoIndex) continue;
      // Up: vertex -> low -> high. Down: high -> low -> vertex.
      const double up = to_low + weights[2 * rising];
      if (up < found[2 * arc]) take(2 * arc, 2 * down + 1, 2 * rising, up);
      const double back = weights[2 * rising + 1] + from_low;
      if (back < found[2 * arc + 1]) take(2 * arc + 1, 2 * rising + 1, 2 * down, back);
    }
  }
  for (const uint32_t arc : h_.ArcsUp(vertex)) to[highs[arc]] = kNoIndex;
}

// A way of a later run takes the place of the best so far only when it is lighter, as it would alone.
void Hierarchy_metric::Customizer::merge(uint32_t vertex, std::span<const Run_ways> runs, Places places) {
  const uint32_t base = 2 * h_.first_up[vertex];
  for (uint32_t at = places.first; at < places.end; ++at) {
    for (const Run_ways& run : runs) {
      if (!(run.weights[at] < metric_.weights_[base + at])) continue;
      const auto [first, second] = run.parts[at];
      metric_.weights_.at(base + at) = run.weights[at];
      metric_.middles_.at(base + at) = h_.arc_low[first / 2];  // the lower end of both
      join(base + at, first, second);
    }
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
  if (marked_.empty()) {
    relax_triangles(vertex, h_.ArcsDown(vertex), thread, nullptr);
    return;
  }
  if (!is_marked(vertex)) return;
  save_arcs(vertex, saved_[thread]);
  set_steps(vertex);
  relax_triangles(vertex, h_.ArcsDown(vertex), thread, nullptr);
  if (arcs_changed(vertex, saved_[thread])) mark_above(vertex);
}

/// The vertices above the tasks, each taken up as soon as every vertex below it is done, so that no thread waits for
/// a whole level. A vertex of one run is worked out whole. The runs of one cut into several find their ways apart,
/// once it has started again from its steps; the last of them to finish hands out the merging of what they found, by
/// slices of the vertex's arcs, and each slice is compared with what it was. Which thread takes what changes no
/// result.
class Hierarchy_metric::Customizer::Above {
 public:
  explicit Above(Customizer& customizer) : c_(customizer), h_(customizer.h_) {
    const std::vector<Down_run>& runs = c_.schedule_.runs;
    place_of_.assign(h_.VertexCount(), kNoIndex);
    for (uint32_t at = 0; at < runs.size(); ++at) {
      if (!runs[at].is_first()) continue;
      place_of_[runs[at].vertex] = static_cast<uint32_t>(vertices_.size());
      vertices_.push_back(runs[at].vertex);
      first_run_.push_back(at);
    }
    first_run_.push_back(static_cast<uint32_t>(runs.size()));
    below_ = std::make_unique<std::atomic<uint32_t>[]>(vertices_.size());
    runs_left_ = std::make_unique<std::atomic<uint32_t>[]>(vertices_.size());
    cuts_.resize(vertices_.size());
    for (uint32_t place = 0; place < vertices_.size(); ++place) {
      uint32_t below = 0;
      for (const uint32_t arc : h_.ArcsDown(vertices_[place])) below += place_of_[h_.arc_low[arc]] != kNoIndex;
      below_[place].store(below, std::memory_order_relaxed);
      if (below == 0) ready_.push_back(start_of(place));
    }
  }

  void run() {
    if (vertices_.empty()) return;
    c_.team_.run(c_.team_.size(), [&](size_t, size_t thread) { serve(thread); });
  }

 private:
  /// What a vertex needs while its runs are apart, and then while what they found is merged in slices of its arcs.
  struct Cut {
    std::vector<Run_ways> ways;
    Saved_arcs saved;
    std::atomic<uint32_t> slices_left = 0;
    std::atomic<bool> changed = false;
  };

  // A task: a vertex to take up, one of its runs, or a slice of its arcs to merge what the runs found into.
  static constexpr uint32_t slice_task = uint32_t{1} << 31;
  static uint64_t start_of(uint32_t place) { return uint64_t{place} << 32; }
  static uint64_t run_of(uint32_t place, uint32_t run) { return uint64_t{place} << 32 | (run + 1); }
  static uint64_t slice_of(uint32_t place, uint32_t slice) { return uint64_t{place} << 32 | slice_task | slice; }

  void serve(size_t thread) {
    for (int idle = 0; done_.load(std::memory_order_acquire) < vertices_.size();) {
      std::optional<uint64_t> task;
      {
        const std::scoped_lock lock(mutex_);
        if (!ready_.empty()) {
          task = ready_.back();
          ready_.pop_back();
        }
      }
      if (!task) {
        if (++idle > 64) std::this_thread::yield();
        continue;
      }
      idle = 0;
      const auto place = static_cast<uint32_t>(*task >> 32);
      const auto run = static_cast<uint32_t>(*task & 0xFFFFFFFF);
      if (run == 0) {
        take_up(place, thread);
      } else if (run & slice_task) {
        merge_slice(place, run & ~slice_task);
      } else {
        relax_run(place, run - 1, thread);
      }
    }
  }

  uint32_t run_count(uint32_t place) const { return first_run_[place + 1] - first_run_[place]; }

  void take_up(uint32_t place, size_t thread) {
    const uint32_t vertex = vertices_[place];
    if (!c_.is_marked(vertex)) return finish(place);
    if (run_count(place) == 1) {
      c_.work_out(vertex, thread);
      return finish(place);
    }
    cuts_[place] = std::make_unique<Cut>();
    Cut& cut = *cuts_[place];
    cut.ways.resize(run_count(place));
    if (!c_.marked_.empty()) {
      c_.save_arcs(vertex, cut.saved);
      c_.set_steps(vertex);
    }
    runs_left_[place].store(run_count(place), std::memory_order_relaxed);
    const std::scoped_lock lock(mutex_);
    for (uint32_t run = 0; run < run_count(place); ++run) ready_.push_back(run_of(place, run));
  }

  void relax_run(uint32_t place, uint32_t index, size_t thread) {
    const uint32_t vertex = vertices_[place];
    const Down_run& run = c_.schedule_.runs[first_run_[place] + index];
    Cut& cut = *cuts_[place];
    cut.ways[index].clear(2 * (h_.first_up[vertex + 1] - h_.first_up[vertex]));
    c_.relax_triangles(vertex, h_.ArcsDown(vertex).subspan(run.first, run.end - run.first), thread, &cut.ways[index]);
    if (runs_left_[place].fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const uint32_t slices = slice_count(place);
    cut.slices_left.store(slices, std::memory_order_relaxed);
    if (slices > 1) {
      const std::scoped_lock lock(mutex_);
      for (uint32_t slice = 1; slice < slices; ++slice) ready_.push_back(slice_of(place, slice));
    }
    merge_slice(place, 0);
  }

  uint32_t slice_count(uint32_t place) const {
    const uint32_t vertex = vertices_[place];
    const double work = 2.0 * (h_.first_up[vertex + 1] - h_.first_up[vertex]) * run_count(place);
    return static_cast<uint32_t>(std::clamp<double>(std::floor(work / c_.schedule_.merge_work), 1, c_.team_.size()));
  }

  void merge_slice(uint32_t place, uint32_t slice) {
    const uint32_t vertex = vertices_[place];
    Cut& cut = *cuts_[place];
    const uint64_t count = 2 * (h_.first_up[vertex + 1] - h_.first_up[vertex]);
    const uint32_t slices = slice_count(place);
    const Places places{static_cast<uint32_t>(count * slice / slices),
                        static_cast<uint32_t>(count * (slice + 1) / slices)};
    c_.merge(vertex, cut.ways, places);
    if (!c_.marked_.empty() && c_.arcs_changed(vertex, cut.saved, places)) {
      cut.changed.store(true, std::memory_order_relaxed);
    }
    if (cut.slices_left.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (cut.changed.load(std::memory_order_relaxed)) c_.mark_above(vertex);
    cuts_[place].reset();
    finish(place);
  }

  // Every vertex above a vertex above the tasks is above them too.
  void finish(uint32_t place) {
    std::vector<uint64_t> now_ready;
    for (const uint32_t arc : h_.ArcsUp(vertices_[place])) {
      const uint32_t above = place_of_[h_.arc_high[arc]];
      if (below_[above].fetch_sub(1, std::memory_order_acq_rel) == 1) now_ready.push_back(start_of(above));
    }
    if (!now_ready.empty()) {
      const std::scoped_lock lock(mutex_);
      ready_.insert(ready_.end(), now_ready.begin(), now_ready.end());
    }
    done_.fetch_add(1, std::memory_order_acq_rel);
  }

  Customizer& c_;
  const Hierarchy& h_;
  std::vector<uint32_t> vertices_;
  std::vector<uint32_t> place_of_;
  /// By place, into the schedule's runs.
  std::vector<uint32_t> first_run_;
  /// By place: the vertices below it and above the tasks that are not done yet, and its runs not yet done.
  std::unique_ptr<std::atomic<uint32_t>[]> below_;
  std::unique_ptr<std::atomic<uint32_t>[]> runs_left_;
  std::vector<std::unique_ptr<Cut>> cuts_;
  std::mutex mutex_;
  std::vector<uint64_t> ready_;
  std::atomic<size_t> done_ = 0;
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

bool Hierarchy_metric::Customizer::arcs_changed(uint32_t vertex, const Saved_arcs& before, Places places) const {
  const size_t base = 2 * size_t{h_.first_up[vertex]};
  const size_t first = base + places.first;
  const size_t end = base + places.end;
  // Bit for bit, so that a result does not depend on which vertices were worked out again.
  const auto same = [&](const auto& saved, const auto& values) {
    if (values.empty()) return true;
    const size_t width = values.width();
    for (size_t directed = first; directed < end; ++directed) {
      if (std::memcmp(&saved[(directed - base) * width], values.row(directed), width * sizeof saved[0]) != 0) {
        return false;
      }
    }
    return true;
  };
  return !same(before.weights, metric_.weights_) || !same(before.costs, metric_.costs_) ||
         !same(before.middles, metric_.middles_) || !same(before.accumulated, metric_.accumulated_);
}

Hierarchy_metric::Hierarchy_metric(std::shared_ptr<const Hierarchy> hierarchy, const Cost_model& model,
                                   std::span<const int32_t> accumulated_ids, int threads)
    : hierarchy_(std::move(hierarchy)),
      model_(std::in_place, model),
      accumulated_ids_(accumulated_ids.begin(), accumulated_ids.end()),
      threads_(std::max(threads, 1)),
      schedule_(std::make_shared<const Customization_schedule>(*hierarchy_, threads_)) {
  if (model_->is_timed()) throw Err(Err::Code::invalid_argument, "A hierarchy serves no costs that change with time.");
  for (const int32_t id : accumulated_ids_) model_->check_cost_attribute(id);
  const size_t directed = 2 * size_t{hierarchy_->ArcCount()};
  weights_ = Chunked_rows<double>(directed, 1);
  if (model_->scales_costs()) costs_ = Chunked_rows<double>(directed, 1);
  middles_ = Chunked_rows<uint32_t>(directed, 1);
  accumulated_ = Chunked_rows<double>(directed, accumulated_ids_.size());
  customize({});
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
    totals[i] = (turn ? view.values().Value(turn, id) : 0) + view.barriers().ArcValue(view.values(), id, next, {}) +
                view.barriers().JunctionValue(view.values(), id, graph.head[next]);
  }
  return price;
}

void Hierarchy_metric::customize(std::span<uint8_t> marked) { Customizer(*this, marked).run(); }

void Hierarchy_metric::recustomize(const Cost_model& model) {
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
  customize(marked);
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
