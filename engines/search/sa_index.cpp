#include "engines/search/sa_index.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kovu::rz {
namespace {

constexpr double kEdgeBucketCells = 64;

Envelope extent_of(const Graph& graph, const GroundFrame& frame) {
  Envelope extent;
  for (const JunctionPoint& point : graph.junction_point) extent.Add(Vertex{frame.X(point.x), point.y});
  return extent;
}

/// The width of the narrowest band of longitudes, in units of the map, that holds every junction, where that band
/// runs across the antimeridian: a network that lies on both sides of it spans a whole turn on the map but may cover a
/// few kilometres. None where the junctions lie together on the map, whose extent is then the band itself.
std::optional<double> band_across_antimeridian(const Graph& graph, double full_turn) {
  // Junctions within half a turn of each other lie together on the map, since no gap between them can be wider than
  // the one that runs round the other way: only a network that spans more needs its longitudes sorted.
  if (graph.junction_point.size() < 2) return std::nullopt;
  const auto [west, east] = std::ranges::minmax(graph.junction_point, {}, &JunctionPoint::x);
  if (east.x - west.x <= full_turn / 2) return std::nullopt;
  std::vector<double> longitudes;
  longitudes.reserve(graph.junction_point.size());
  for (const JunctionPoint& point : graph.junction_point) longitudes.push_back(point.x);
  std::ranges::sort(longitudes);
  double widest_gap = 0;
  for (size_t i = 1; i < longitudes.size(); ++i) widest_gap = std::max(widest_gap, longitudes[i] - longitudes[i - 1]);
  if (!(widest_gap > longitudes.front() + full_turn - longitudes.back())) return std::nullopt;
  return full_turn - widest_gap;
}

}  // namespace

Sa_index::Sa_index(const Graph& graph, double cell_size, GroundFrame frame)
    : graph_(graph), frame_(frame), grid_(grid_around(graph, cell_size, frame)) {}

CellGrid Sa_index::grid_around(const Graph& graph, double cell_size, GroundFrame frame) {
  return CellGrid::Around(extent_of(graph, frame), cell_size > 0 ? cell_size : 1);
}

Sa_index::Sa_index(const Graph& graph, const CellGrid& grid, const EdgeCells& stored, GroundFrame frame)
    : graph_(graph), frame_(frame), grid_(grid), stored_(&stored) {}

ServiceAreaLineRecord Sa_index::whole_edge(EdgeIndex edge) const {
  const Arc arc = graph_.along_arc[edge];
  const JunctionPoint& tail = graph_.junction_point[graph_.Tail(arc)];
  const JunctionPoint& head = graph_.junction_point[graph_.head[arc]];
  ServiceAreaLineRecord record;
  record.from_source_position = graph_.edge_from[edge];
  record.to_source_position = graph_.edge_to[edge];
  record.from_x = frame_.X(tail.x), record.from_y = tail.y;
  record.to_x = frame_.X(head.x), record.to_y = head.y;
  record.source_id = static_cast<uint32_t>(graph_.SourceOf(arc));
  record.source_oid = static_cast<uint32_t>(graph_.edge_oid[edge]);
  return record;
}

void Sa_index::index_edges() const {
  edges_.Init(extent_of(graph_, frame_), kEdgeBucketCells * grid_.cell_size, graph_.EdgeCount());
  for (EdgeIndex edge = 0; edge < graph_.EdgeCount(); ++edge) {
    const ServiceAreaLineRecord record = whole_edge(edge);
    // Asked once of every edge, the stored cells are read but not kept: only those near polygons are wanted again.
    edges_.Insert(edge, stored_ ? stored_->PartExtentOnce(record) : EdgeCells::PartExtent(record));
  }
  edges_indexed_ = true;
}

void Sa_index::PartCells(const ServiceAreaLineRecord& record, const CellWindow& window,
                         std::vector<int64_t>& cells) const {
  if (stored_) return stored_->PartCells(record, window, cells);
  EdgeCells::PartCells(record, window, cells);
}

Envelope Sa_index::PartExtent(const ServiceAreaLineRecord& record) const {
  return stored_ ? stored_->PartExtent(record) : EdgeCells::PartExtent(record);
}

double Sa_index::cell_size_for_trim(const Graph& graph, double trim, double largest, GroundFrame frame,
                                    double full_turn) {
  const Envelope extent = extent_of(graph, frame);
  double width = extent.Width();
  if (const std::optional<double> band = full_turn > 0 ? band_across_antimeridian(graph, full_turn) : std::nullopt)
    width = std::min(width, frame.X(*band));
  const double smallest = std::max(width, extent.Height()) / 1000;
  const double wanted = trim > 0 ? trim / 3 : largest;
  return std::max(std::min(wanted, largest), smallest > 0 ? smallest : largest);
}

void Sa_index::NetworkCells(const CellWindow& window, CellSet& cells) const {
  if (!edges_indexed_) index_edges();
  const Vertex low = window.Corner(0, 0, 0);
  const Vertex high = window.Corner(window.CellCount() - 1, 1, 1);
  edges_.Query({low.x, low.y, high.x, high.y}, found_);
  for (const uint32_t edge : found_) {
    PartCells(whole_edge(edge), window, line_);
    cells.AddList(line_);
  }
}

}  // namespace kovu::rz
