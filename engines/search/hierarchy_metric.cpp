#include "engines/search/hierarchy_metric.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "engines/search/err.h"

namespace kovu::rz {
namespace {

/// The vertices of a level that one thread takes at a time. Smaller levels are worked out on the calling thread.
constexpr size_t vertices_per_task = 64;
/// A vertex of a small level with this many arcs down to it shares its triangles out.
constexpr size_t down_arcs_to_share = 256;

}  // namespace

/// Threads that take tasks together, made once for a whole customization.
class Hierarchy_metric::Team {
 public:
  explicit Team(int size) {
    for (int thread = 1; thread < size; ++thread) helpers_.emplace_back([this, thread] { serve(thread); });
  }
  Team(const Team&) = delete;
  ~Team() {
    {
      const std::scoped_lock lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
  }

  /// Runs task(index, thread) for every index below `count`, and returns when all have run.
  void run(size_t count, const std::function<void(size_t, size_t)>& task) {
    {
      const std::scoped_lock lock(mutex_);
      task_ = &task;
      count_ = count;
      next_ = 0;
      busy_ = helpers_.size();
      ++round_;
    }
    wake_.notify_all();
    work(0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
    task_ = nullptr;
  }

 private:
  void work(size_t thread) {
    for (size_t index; (index = next_.fetch_add(1)) < count_;) (*task_)(index, thread);
  }
  void serve(size_t thread) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
        if (stopping_) return;
        seen = round_;
      }
      work(thread);
      const std::scoped_lock lock(mutex_);
      if (--busy_ == 0) done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(size_t, size_t)>* task_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_ = 0;
  size_t busy_ = 0;
  uint64_t round_ = 0;
  bool stopping_ = false;
  std::vector<std::jthread> helpers_;
};

namespace {}  // namespace

Hierarchy_metric::Hierarchy_metric(std::shared_ptr<const Hierarchy> hierarchy, const Cost_model& model,
                                   std::span<const int32_t> accumulated_ids, int threads)
    : hierarchy_(std::move(hierarchy)),
      model_(std::in_place, model),
      accumulated_ids_(accumulated_ids.begin(), accumulated_ids.end()),
      threads_(std::max(threads, 1)) {
  if (model_->is_timed()) throw Err(Err::Code::invalid_argument, "A hierarchy serves no costs that change with time.");
  for (const int32_t id : accumulated_ids_) model_->check_cost_attribute(id);
  const size_t directed = 2 * size_t{hierarchy_->ArcCount()};
  weights_.assign(directed, infinity);
  costs_.assign(directed, infinity);
  middles_.assign(directed, kNoIndex);
  accumulated_.assign(directed * accumulated_ids_.size(), 0);
  customize({});
}

Hierarchy_metric::Hierarchy_metric(const Hierarchy_metric& other)
    : hierarchy_(other.hierarchy_),
      model_(other.model_),
      accumulated_ids_(other.accumulated_ids_),
      threads_(other.threads_),
      weights_(other.weights_),
      costs_(other.costs_),
      middles_(other.middles_),
      accumulated_(other.accumulated_) {}

Price Hierarchy_metric::step(uint32_t vertex, Arc next, std::span<double> totals) const {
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
  if (!price.is_blocked()) price = price + model_->arc(next, {}, 0) + model_->junction(graph.head[next]);
  if (price.is_blocked()) return blocked;
  const tn::View& view = model_->view();
  for (size_t i = 0; i < totals.size(); ++i) {
    const int32_t id = accumulated_ids_[i];
    totals[i] = (turn ? view.values().Value(turn, id) : 0) + view.barriers().ArcValue(view.values(), id, next, {}) +
                view.barriers().JunctionValue(view.values(), id, graph.head[next]);
  }
  return price;
}

// The arcs up from a vertex start again from the steps of the graph that they carry.
void Hierarchy_metric::set_steps(std::span<const uint32_t> vertices) {
  const Hierarchy& h = *hierarchy_;
  const Graph& graph = model_->graph();
  const size_t count = accumulated_ids_.size();
  const auto take = [&](uint32_t from, uint32_t step, uint32_t directed) {
    const Arc next = graph.first_arc[graph.head[h.vertex_arc[from]]] + (step - h.first_step[from]);
    const Price price = this->step(from, next, std::span(accumulated_).subspan(directed * count, count));
    weights_[directed] = price.weight;
    costs_[directed] = price.cost;
  };
  for (const uint32_t vertex : vertices) {
    for (const uint32_t directed : std::views::iota(2 * h.first_up[vertex], 2 * h.first_up[vertex + 1])) {
      weights_[directed] = costs_[directed] = infinity;
      middles_[directed] = kNoIndex;
      std::fill_n(&accumulated_[directed * count], count, 0);
    }
    for (uint32_t step = h.first_step[vertex]; step < h.first_step[vertex + 1]; ++step) {
      const uint32_t directed = h.step_arc[step];
      if (directed != kNoIndex && directed % 2 == 0) take(vertex, step, directed);
    }
    // The steps down onto this vertex come from the vertices of the arcs that arrive where its arc begins.
    const Arc arc = h.vertex_arc[vertex];
    const JunctionIndex tail = graph.Tail(arc);
    const uint32_t offset = arc - graph.first_arc[tail];
    const auto take_from = [&](uint32_t from) {
      if (from <= vertex) return;
      const uint32_t step = h.first_step[from] + offset;
      const uint32_t directed = h.step_arc[step];
      if (directed != kNoIndex && directed % 2 == 1 && h.arc_low[directed / 2] == vertex) take(from, step, directed);
    };
    for (const Arc leaving : graph.ArcsFrom(tail)) {
      const Arc arriving = graph.opposite[leaving];
      take_from(h.arc_vertex[arriving]);
      for (const uint32_t from : h.PendingVerticesOf(arriving)) take_from(from);
    }
  }
}

/// The best ways that some of the triangles under a vertex's arcs give, apart from the metric, so that threads can
/// share the triangles of one vertex. Indexes run from twice the vertex's first arc.
struct Hierarchy_metric::Ways {
  void clear(size_t directed_count, size_t attribute_count) {
    weights.assign(directed_count, infinity);
    costs.resize(directed_count);
    middles.resize(directed_count);
    accumulated.resize(directed_count * attribute_count);
  }

  std::vector<double> weights;
  std::vector<double> costs;
  std::vector<uint32_t> middles;
  std::vector<double> accumulated;
};

// Every arc up from the vertex may be beaten by a way down to a lower vertex and up again, through the triangles that
// the given arcs down to it begin. The arcs of lower vertices are final by now. `arc_to` holds the arc from the
// vertex up to each vertex above it. Into the metric itself when `ways` is null.
void Hierarchy_metric::relax_triangles(uint32_t vertex, std::span<const uint32_t> downs,
                                       const std::vector<uint32_t>& arc_to, Ways* ways) {
  const Hierarchy& h = *hierarchy_;
  const size_t count = accumulated_ids_.size();
  const uint32_t base = ways ? 2 * h.first_up[vertex] : 0;
  double* const weights = ways ? ways->weights.data() : weights_.data();
  double* const costs = ways ? ways->costs.data() : costs_.data();
  uint32_t* const middles = ways ? ways->middles.data() : middles_.data();
  double* const accumulated = ways ? ways->accumulated.data() : accumulated_.data();
  const auto take = [&](uint32_t directed, uint32_t first, uint32_t second, uint32_t middle, double weight) {
    const uint32_t at = directed - base;
    weights[at] = weight;
    costs[at] = costs_[first] + costs_[second];
    middles[at] = middle;
    for (size_t i = 0; i < count; ++i) {
      accumulated[at * count + i] = accumulated_[first * count + i] + accumulated_[second * count + i];
    }
  };
  // A triangle under the arc to `high` is a lower vertex with arcs up to both: those that come down to this vertex,
  // and then each of their arcs that rise above it. The lower ends ascend, so ties go to the lowest middle.
  for (const uint32_t down : downs) {
    const uint32_t low = h.arc_low[down];
    const double to_low = weights_[2 * down + 1];
    const double from_low = weights_[2 * down];
    if (to_low == infinity && from_low == infinity) continue;
    for (uint32_t rising = down + 1; rising < h.first_up[low + 1]; ++rising) {
      const uint32_t arc = arc_to[h.arc_high[rising]];
      if (arc == kNoIndex) continue;
      // Up: vertex -> low -> high. Down: high -> low -> vertex.
      const double up = to_low + weights_[2 * rising];
      if (up < weights[2 * arc - base]) take(2 * arc, 2 * down + 1, 2 * rising, low, up);
      const double back = weights_[2 * rising + 1] + from_low;
      if (back < weights[2 * arc + 1 - base]) take(2 * arc + 1, 2 * rising + 1, 2 * down, low, back);
    }
  }
}

// The triangles of a vertex with many of them are shared out in runs of ascending lower ends; a way of one run takes
// the place of the best so far only when it is lighter, so the lowest middle still wins a tie.
void Hierarchy_metric::relax_triangles_together(uint32_t vertex, const std::vector<uint32_t>& arc_to, Team& team,
                                                std::vector<Ways>& ways) {
  const Hierarchy& h = *hierarchy_;
  const size_t count = accumulated_ids_.size();
  const std::span<const uint32_t> downs = h.ArcsDown(vertex);
  const size_t runs = ways.size();
  const uint32_t base = 2 * h.first_up[vertex];
  const size_t directed_count = 2 * (h.first_up[vertex + 1] - h.first_up[vertex]);
  team.run(runs, [&](size_t run, size_t) {
    ways[run].clear(directed_count, count);
    const size_t first = downs.size() * run / runs;
    relax_triangles(vertex, downs.subspan(first, downs.size() * (run + 1) / runs - first), arc_to, &ways[run]);
  });
  for (size_t at = 0; at < directed_count; ++at) {
    for (const Ways& run : ways) {
      if (!(run.weights[at] < weights_[base + at])) continue;
      weights_[base + at] = run.weights[at];
      costs_[base + at] = run.costs[at];
      middles_[base + at] = run.middles[at];
      std::copy_n(&run.accumulated[at * count], count, &accumulated_[(base + at) * count]);
    }
  }
}

struct Hierarchy_metric::Saved_arcs {
  std::vector<double> weights;
  std::vector<double> costs;
  std::vector<uint32_t> middles;
  std::vector<double> accumulated;
};

void Hierarchy_metric::save_arcs(uint32_t vertex, Saved_arcs& saved) const {
  const Hierarchy& h = *hierarchy_;
  const size_t first = 2 * h.first_up[vertex];
  const size_t end = 2 * h.first_up[vertex + 1];
  const size_t count = accumulated_ids_.size();
  saved.weights.assign(weights_.begin() + first, weights_.begin() + end);
  saved.costs.assign(costs_.begin() + first, costs_.begin() + end);
  saved.middles.assign(middles_.begin() + first, middles_.begin() + end);
  saved.accumulated.assign(accumulated_.begin() + first * count, accumulated_.begin() + end * count);
}

bool Hierarchy_metric::arcs_changed(uint32_t vertex, const Saved_arcs& before) const {
  const Hierarchy& h = *hierarchy_;
  const size_t first = 2 * h.first_up[vertex];
  const size_t count = accumulated_ids_.size();
  // Bit for bit, so that a result does not depend on which vertices were worked out again.
  const auto same = [](const auto& saved, const auto& values, size_t from) {
    return saved.empty() || std::memcmp(saved.data(), &values[from], saved.size() * sizeof saved[0]) == 0;
  };
  return !same(before.weights, weights_, first) || !same(before.costs, costs_, first) ||
         !same(before.middles, middles_, first) || !same(before.accumulated, accumulated_, first * count);
}

void Hierarchy_metric::customize(std::span<uint8_t> marked) {
  const Hierarchy& h = *hierarchy_;
  Team team(threads_);
  std::vector<std::vector<uint32_t>> scratch(threads_);
  for (std::vector<uint32_t>& arc_to : scratch) arc_to.assign(h.VertexCount(), kNoIndex);
  std::vector<Ways> ways(threads_);
  std::vector<Saved_arcs> saved(threads_);
  // Written only by the task of the vertex.
  std::vector<uint8_t> changed(marked.empty() ? 0 : h.VertexCount(), 0);
  std::vector<uint32_t> vertices;
  const auto relax_alone = [&](uint32_t vertex, std::vector<uint32_t>& arc_to, Saved_arcs& before) {
    if (!marked.empty()) save_arcs(vertex, before);
    set_steps({&vertex, 1});
    for (const uint32_t arc : h.ArcsUp(vertex)) arc_to[h.arc_high[arc]] = arc;
    relax_triangles(vertex, h.ArcsDown(vertex), arc_to, nullptr);
    for (const uint32_t arc : h.ArcsUp(vertex)) arc_to[h.arc_high[arc]] = kNoIndex;
    if (!marked.empty()) changed[vertex] = arcs_changed(vertex, before);
  };
  const auto mark_above_changes = [&] {
    if (marked.empty()) return;
    for (const uint32_t vertex : vertices) {
      if (!changed[vertex]) continue;
      for (const uint32_t arc : h.ArcsUp(vertex)) marked[h.arc_high[arc]] = 1;
    }
  };
  for (size_t level = 0; level + 1 < h.first_level.size(); ++level) {
    vertices.clear();
    for (uint32_t i = h.first_level[level]; i < h.first_level[level + 1]; ++i) {
      if (marked.empty() || marked[h.level_vertices[i]]) vertices.push_back(h.level_vertices[i]);
    }
    if (vertices.size() >= 2 * vertices_per_task && threads_ > 1) {
      team.run((vertices.size() + vertices_per_task - 1) / vertices_per_task, [&](size_t task, size_t thread) {
        const size_t end = std::min(vertices.size(), (task + 1) * vertices_per_task);
        for (size_t i = task * vertices_per_task; i < end; ++i)
          relax_alone(vertices[i], scratch[thread], saved[thread]);
      });
      mark_above_changes();
      continue;
    }
    for (const uint32_t vertex : vertices) {
      if (threads_ == 1 || h.ArcsDown(vertex).size() < down_arcs_to_share) {
        relax_alone(vertex, scratch[0], saved[0]);
        continue;
      }
      if (!marked.empty()) save_arcs(vertex, saved[0]);
      set_steps({&vertex, 1});
      std::vector<uint32_t>& arc_to = scratch[0];
      for (const uint32_t arc : h.ArcsUp(vertex)) arc_to[h.arc_high[arc]] = arc;
      relax_triangles_together(vertex, arc_to, team, ways);
      for (const uint32_t arc : h.ArcsUp(vertex)) arc_to[h.arc_high[arc]] = kNoIndex;
      if (!marked.empty()) changed[vertex] = arcs_changed(vertex, saved[0]);
    }
    mark_above_changes();
  }
}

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
  customize(marked);
}

}  // namespace kovu::rz
