#include "engines/search/sa_index.h"

#include <algorithm>
#include <cmath>

namespace kovu::rz {
namespace {

constexpr double kEdgeBucketCells = 64;

Envelope extent_of(const Graph& graph) {
  Envelope extent;
  for (const JunctionPoint& point : graph.junction_point) extent.Add(Vertex{point.x, point.y});
  return extent;
}

Envelope edge_envelope(const Graph& graph, EdgeIndex edge) {
  const Arc arc = graph.along_arc[edge];
  const JunctionPoint& a = graph.junction_point[graph.Tail(arc)];
  const JunctionPoint& b = graph.junction_point[graph.head[arc]];
  Envelope envelope;
  envelope.Add(Vertex{a.x, a.y});
  envelope.Add(Vertex{b.x, b.y});
  return envelope;
}

}  // namespace

Sa_index::Sa_index(const Graph& graph, double cell_size) : graph_(graph) {
  grid_ = CellGrid::Around(extent_of(graph), cell_size > 0 ? cell_size : 1);
  index_edges();
}

Sa_index::Sa_index(const Graph& graph, const CellGrid& grid, const EdgeCells& stored)
    : graph_(graph), grid_(grid), stored_(&stored) {
  index_edges();
}

void Sa_index::index_edges() {
  edges_.Init(extent_of(graph_), kEdgeBucketCells * grid_.cell_size);
  for (EdgeIndex edge = 0; edge < graph_.EdgeCount(); ++edge) edges_.Insert(edge, edge_envelope(graph_, edge));
}

void Sa_index::PartCells(const ServiceAreaLineRecord& record, const CellWindow& window,
                         std::vector<int64_t>& cells) const {
  if (stored_) return stored_->PartCells(record, window, cells);
  EdgeCells::PartCells(record, window, cells);
}

Envelope Sa_index::PartExtent(const ServiceAreaLineRecord& record) const {
  return stored_ ? stored_->PartExtent(record) : EdgeCells::PartExtent(record);
}

double Sa_index::cell_size_for_trim(const Graph& graph, double trim, double largest) {
  const Envelope extent = extent_of(graph);
  const double smallest = std::max(extent.Width(), extent.Height()) / 1000;
  const double wanted = trim > 0 ? trim / 3 : largest;
  return std::max(std::min(wanted, largest), smallest > 0 ? smallest : largest);
}

void Sa_index::NetworkCells(const CellWindow& window, CellSet& cells) const {
  const Vertex low = window.Corner(0, 0, 0);
  const Vertex high = window.Corner(window.CellCount() - 1, 1, 1);
  edges_.Query({low.x, low.y, high.x, high.y}, found_);
  std::vector<int64_t> line;
  for (const uint32_t edge : found_) {
    const Arc arc = graph_.along_arc[edge];
    const JunctionPoint& a = graph_.junction_point[graph_.Tail(arc)];
    const JunctionPoint& b = graph_.junction_point[graph_.head[arc]];
    line.clear();
    window.AppendLineCells({a.x, a.y}, {b.x, b.y}, line);
    cells.AddList(line);
  }
}

}  // namespace kovu::rz
