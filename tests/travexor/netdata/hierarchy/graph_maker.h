/*
 * Puts together small analysis graphs for tests by calls that can be chained: roads first, then
 * the turns over them, then Finish, which files the collected lists of edges and turns by junction
 * and moves the graph out. Costs and lists lie in the maker's own buffer, so the maker must
 * outlive the graph, and it serves for one graph only.
 */
#pragma once

#include <map>
#include <memory_resource>
#include <vector>

#include "travexor/netdata/hierarchy/analysis_graph.h"

namespace kovu::hierarchy::test {

/// An analysis graph drawn edge by edge, with one cost per travel mode.
class GraphMaker {
 public:
  explicit GraphMaker(size_t modes = 1) {
    // Each mode starts out counting from level 1 and free to make U-turns; a test can change this
    // on the finished graph.
    graph_.modes = {std::vector<uint8_t>(modes, 1), std::vector<bool>(modes, true), std::vector<double>(modes, 0)};
  }

  /// Edge `edge` from `from` to `to`, both ways at these costs.
  GraphMaker& Road(int32_t edge, int32_t from, int32_t to, std::vector<double> costs) {
    Add(AlongId(edge), from, to, costs);
    // The way back takes the id after the way there, which makes the two twins.
    Add(AlongId(edge) + 1, to, from, costs);
    return *this;
  }

  /// Edge `edge` from `from` to `to`, at other costs each way.
  GraphMaker& Road(int32_t edge, int32_t from, int32_t to, std::vector<double> along, std::vector<double> against) {
    Add(AlongId(edge), from, to, along);
    Add(AlongId(edge) + 1, to, from, against);
    return *this;
  }

  /// Filed where its last edge leaves.
  GraphMaker& Turn(int32_t id, std::vector<int32_t> edges, std::vector<double> costs) {
    const std::span<int32_t> ids = Allocate(memory_, edges.size(), 0);
    std::ranges::copy(edges, ids.begin());
    const std::span<double> values = Allocate(memory_, costs.size(), 0.0);
    std::ranges::copy(costs, values.begin());
    graph_.turns.emplace(id, GraphTurn{ids, values});
    // The roads must have been added before: `at` throws on an edge it does not know.
    turns_[graph_.edges.at(edges.back()).from].push_back(id);
    return *this;
  }

  AnalysisGraph Finish() {
    for (auto& [junction, ids] : leaving_) graph_.junctions.emplace(junction, Copy(ids));
    for (auto& [junction, ids] : turns_) graph_.junction_turns.emplace(junction, Copy(ids));
    return std::move(graph_);
  }

  std::pmr::memory_resource& memory() { return memory_; }

 private:
  void Add(DirectedEdgeId id, int32_t from, int32_t to, const std::vector<double>& costs) {
    const std::span<double> values = Allocate(memory_, costs.size(), 0.0);
    std::ranges::copy(costs, values.begin());
    graph_.edges.emplace(id, GraphEdge{.from = from, .to = to, .costs = values});
    leaving_[from].push_back(static_cast<int32_t>(id));
    leaving_.try_emplace(to);
  }

  std::span<const int32_t> Copy(const std::vector<int32_t>& ids) {
    const std::span<int32_t> copy = Allocate(memory_, ids.size(), 0);
    std::ranges::copy(ids, copy.begin());
    return copy;
  }

  std::pmr::monotonic_buffer_resource memory_;
  AnalysisGraph graph_;
  std::map<int32_t, std::vector<int32_t>> leaving_;
  std::map<int32_t, std::vector<int32_t>> turns_;
};

}  // namespace kovu::hierarchy::test
