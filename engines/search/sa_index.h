#pragma once

#include <vector>

#include "engines/polygons/edge_cells.h"
#include "engines/polygons/element_grid_index.h"
#include "engines/polygons/ground_frame.h"
#include "platform/network/graph.h"

namespace kovu::rz {

/// The raster that service-area polygons are drawn on, laid over a graph, and the cells that its edges pass through.
/// The grid is that of a stored index over the graph's extent (`CellGrid::Around`). Edges are straight between their
/// junctions in the graph, unless the cells that it is given, a stored index's or those of the streets' shapes, say
/// where they run, reached or not. The raster lies in a ground frame: the graph's junctions, and the cells and grid
/// that it is given, are taken there, so the polygons drawn on it come out in the frame. One thread at a time.
class Sa_index : public EdgeCells {
 public:
  /// `cell_size` in the frame's units.
  Sa_index(const Graph& graph, double cell_size, GroundFrame frame = {});
  /// The grid that the first constructor lays over the graph.
  static CellGrid grid_around(const Graph& graph, double cell_size, GroundFrame frame = {});
  /// On `grid`, whose cells of edges `stored` gives, as a stored index does; `stored` outlives this object. Both lie
  /// in the frame.
  Sa_index(const Graph& graph, const CellGrid& grid, const EdgeCells& stored, GroundFrame frame = {});

  const CellGrid& grid() const { return grid_; }
  double cell_size() const { return grid_.cell_size; }
  const GroundFrame& frame() const { return frame_; }

  /// A cell that a polygon trimmed by `trim` units of the frame can follow: a third of the trim, but no smaller than
  /// a thousandth of the graph's extent there, nor larger than the given size. Where x is a longitude, `full_turn` is
  /// a whole turn in its units, and the extent runs east the short way, across the antimeridian where that is shorter.
  static double cell_size_for_trim(const Graph& graph, double trim, double largest, GroundFrame frame = {},
                                   double full_turn = 0);

  void PartCells(const ServiceAreaLineRecord& record, const CellWindow& window,
                 std::vector<int64_t>& cells) const override;
  Envelope PartExtent(const ServiceAreaLineRecord& record) const override;
  /// The cells of every edge that passes through the window: its stored cells where the stored index has them, so
  /// that a curved street blocks where it runs and not along the line between its junctions.
  void NetworkCells(const CellWindow& window, CellSet& cells) const override;
  bool ReadableAtOnce() const override { return !stored_ || stored_->ReadableAtOnce(); }
  void KeepPart(const ServiceAreaLineRecord& record) const override {
    if (stored_) stored_->KeepPart(record);
  }

 private:
  /// The whole edge as a reached part, from its tail to its head.
  ServiceAreaLineRecord whole_edge(EdgeIndex edge) const;
  /// Files every edge under the envelope of its cells, the first time the network's cells are asked for: the
  /// envelope of its junctions, or of its stored cells, which a curved street may take far from them.
  void index_edges() const;

  const Graph& graph_;
  GroundFrame frame_;
  CellGrid grid_;
  const EdgeCells* stored_ = nullptr;
  mutable bool edges_indexed_ = false;
  mutable ElementGridIndex edges_;
  mutable std::vector<uint32_t> found_;
  mutable std::vector<int64_t> line_;
};

}  // namespace kovu::rz
