#include "engines/search/hierarchy_metric.h"

#include <atomic>
#include <thread>

#include "engines/search/err.h"

namespace kovu::rz {
namespace {

/// Levels smaller than this are not worth a thread.
constexpr size_t vertices_per_thread = 512;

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
  in_levels({}, [&](uint32_t vertex) {
    set_steps({&vertex, 1});
    relax_triangles(vertex);
  });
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
// are final by now.
void Hierarchy_metric::relax_triangles(uint32_t vertex) {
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
  const std::span<const uint32_t> below = h.ArcsDown(vertex);
  for (const uint32_t arc : h.ArcsUp(vertex)) {
    const std::span<const uint32_t> other = h.ArcsDown(h.arc_high[arc]);
    // Both lists ascend by their lower ends; what they share are the triangles under the arc.
    for (auto a = below.begin(), b = other.begin(); a != below.end() && b != other.end();) {
      const uint32_t low_a = h.arc_low[*a];
      const uint32_t low_b = h.arc_low[*b];
      if (low_a < low_b) {
        ++a;
      } else if (low_b < low_a) {
        ++b;
      } else {
        // Up: vertex -> low -> high. Down: high -> low -> vertex.
        try_way(2 * arc, 2 * *a + 1, 2 * *b, low_a);
        try_way(2 * arc + 1, 2 * *b + 1, 2 * *a, low_a);
        ++a;
        ++b;
      }
    }
  }
}

template <class Work>
void Hierarchy_metric::in_levels(std::span<const uint8_t> marked, Work work) {
  const Hierarchy& h = *hierarchy_;
  for (size_t level = 0; level + 1 < h.first_level.size(); ++level) {
    const std::span<const uint32_t> vertices =
        h.level_vertices.subspan(h.first_level[level], h.first_level[level + 1] - h.first_level[level]);
    const auto work_on = [&](uint32_t vertex) {
      if (marked.empty() || marked[vertex]) work(vertex);
    };
    const size_t threads = std::min<size_t>(threads_, vertices.size() / vertices_per_thread);
    if (threads <= 1) {
      for (const uint32_t vertex : vertices) work_on(vertex);
      continue;
    }
    std::atomic<size_t> next = 0;
    constexpr size_t chunk = 64;
    const auto worker = [&] {
      for (size_t first; (first = next.fetch_add(chunk)) < vertices.size();) {
        for (size_t i = first; i < std::min(first + chunk, vertices.size()); ++i) work_on(vertices[i]);
      }
    };
    std::vector<std::jthread> helpers;
    for (size_t i = 1; i < threads; ++i) helpers.emplace_back(worker);
    worker();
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
  in_levels(marked, [&](uint32_t vertex) {
    set_steps({&vertex, 1});
    relax_triangles(vertex);
  });
}

}  // namespace kovu::rz
