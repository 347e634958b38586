#include "engines/search/hierarchy_metric.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "engines/search/err.h"

namespace kovu::rz {
namespace {

/// The vertices of a level that one thread takes at a time. Smaller levels are worked out on the calling thread.
constexpr size_t vertices_per_task = 64;

/// Threads that take tasks together, made once for a whole customization.
class Team {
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

}  // namespace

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
    for (const uint32_t arc : h.ArcsUp(vertex)) {
      for (const uint32_t directed : {2 * arc, 2 * arc + 1}) {
        weights_[directed] = costs_[directed] = infinity;
        middles_[directed] = kNoIndex;
        std::fill_n(&accumulated_[directed * count], count, 0);
      }
      const uint32_t high = h.arc_high[arc];
      for (uint32_t step = h.first_step[high]; step < h.first_step[high + 1]; ++step) {
        if (h.step_arc[step] == 2 * arc + 1) take(high, step, 2 * arc + 1);
      }
    }
    for (uint32_t step = h.first_step[vertex]; step < h.first_step[vertex + 1]; ++step) {
      const uint32_t directed = h.step_arc[step];
      if (directed != kNoIndex && directed % 2 == 0) take(vertex, step, directed);
    }
  }
}

// Every arc up from the vertex may be beaten by a way down to a lower vertex and up again. The arcs of lower vertices
// are final by now. `arc_to` is kNoIndex for every vertex on entry and on return.
void Hierarchy_metric::relax_triangles(uint32_t vertex, std::vector<uint32_t>& arc_to) {
  const Hierarchy& h = *hierarchy_;
  const size_t count = accumulated_ids_.size();
  const auto try_way = [&](uint32_t directed, uint32_t first, uint32_t second, uint32_t middle) {
    const double weight = weights_[first] + weights_[second];
    if (!(weight < weights_[directed])) return;
    weights_[directed] = weight;
    costs_[directed] = costs_[first] + costs_[second];
    middles_[directed] = middle;
    for (size_t i = 0; i < count; ++i) {
      accumulated_[directed * count + i] = accumulated_[first * count + i] + accumulated_[second * count + i];
    }
  };
  for (const uint32_t arc : h.ArcsUp(vertex)) arc_to[h.arc_high[arc]] = arc;
  // A triangle under the arc to `high` is a lower vertex with arcs up to both: those that come down to this vertex,
  // and then each of their arcs that rise above it. The lower ends ascend, so ties go to the lowest middle.
  for (const uint32_t down : h.ArcsDown(vertex)) {
    const uint32_t low = h.arc_low[down];
    if (weights_[2 * down] == infinity && weights_[2 * down + 1] == infinity) continue;
    for (uint32_t rising = down + 1; rising < h.first_up[low + 1]; ++rising) {
      const uint32_t arc = arc_to[h.arc_high[rising]];
      if (arc == kNoIndex) continue;
      // Up: vertex -> low -> high. Down: high -> low -> vertex.
      try_way(2 * arc, 2 * down + 1, 2 * rising, low);
      try_way(2 * arc + 1, 2 * rising + 1, 2 * down, low);
    }
  }
  for (const uint32_t arc : h.ArcsUp(vertex)) arc_to[h.arc_high[arc]] = kNoIndex;
}

void Hierarchy_metric::customize(std::span<const uint8_t> marked) {
  const Hierarchy& h = *hierarchy_;
  Team team(threads_);
  std::vector<std::vector<uint32_t>> scratch(threads_);
  for (std::vector<uint32_t>& arc_to : scratch) arc_to.assign(h.VertexCount(), kNoIndex);
  std::vector<uint32_t> vertices;
  for (size_t level = 0; level + 1 < h.first_level.size(); ++level) {
    vertices.clear();
    for (uint32_t i = h.first_level[level]; i < h.first_level[level + 1]; ++i) {
      if (marked.empty() || marked[h.level_vertices[i]]) vertices.push_back(h.level_vertices[i]);
    }
    if (vertices.size() >= 2 * vertices_per_task && threads_ > 1) {
      team.run((vertices.size() + vertices_per_task - 1) / vertices_per_task, [&](size_t task, size_t thread) {
        const size_t end = std::min(vertices.size(), (task + 1) * vertices_per_task);
        for (size_t i = task * vertices_per_task; i < end; ++i) {
          set_steps({&vertices[i], 1});
          relax_triangles(vertices[i], scratch[thread]);
        }
      });
      continue;
    }
    for (const uint32_t vertex : vertices) {
      set_steps({&vertex, 1});
      relax_triangles(vertex, scratch[0]);
    }
  }
}

void Hierarchy_metric::recustomize(const Cost_model& model) {
  if (model.is_timed()) throw Err(Err::Code::invalid_argument, "A hierarchy serves no costs that change with time.");
  const Hierarchy& h = *hierarchy_;
  const Graph& graph = model.graph();
  std::vector<uint8_t> marked(h.VertexCount(), 0);
  const auto mark_up_from = [&](uint32_t vertex) {
    for (; vertex != kNoIndex && !marked[vertex]; vertex = h.Parent(vertex)) marked[vertex] = 1;
  };
  const auto mark_arc = [&](Arc arc) {
    mark_up_from(h.arc_vertex[arc]);
    for (const uint32_t vertex : h.PendingVerticesOf(arc)) mark_up_from(vertex);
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
