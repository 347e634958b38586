#pragma once

#include <vector>

#include "engines/polygons/cell_grid.h"
#include "engines/polygons/cell_set.h"
#include "engines/polygons/service_area_line_record.h"

namespace kovu {

/// Where the polygon builder learns which cells a network edge passes through. This one knows only the record's two
/// end points and takes the straight line between them; a caller with the edges' shapes, or an index of their cells,
/// supplies its own.
class EdgeCells {
 public:
  virtual ~EdgeCells() = default;
  /// The cells of the record's reached part, in order from its from end, each once in a row.
  virtual void PartCells(const ServiceAreaLineRecord& record, const CellWindow& window,
                         std::vector<int64_t>& cells) const {
    cells.clear();
    window.AppendLineCells({record.from_x, record.from_y}, {record.to_x, record.to_y}, cells);
  }
  /// Where the cells of the record's reached part lie, in map units: a window round it holds them all.
  virtual Envelope PartExtent(const ServiceAreaLineRecord& record) const {
    Envelope extent;
    extent.Add(Vertex{record.from_x, record.from_y});
    extent.Add(Vertex{record.to_x, record.to_y});
    return extent;
  }
  /// As `PartExtent`, for a caller that asks it once of each edge of a whole network: what is read to find it is not
  /// kept.
  virtual Envelope PartExtentOnce(const ServiceAreaLineRecord& record) const { return PartExtent(record); }
  /// The cells of every network edge within the window, reached or not; detailed polygons stop where unreached
  /// network gets first. Nothing by default.
  virtual void NetworkCells(const CellWindow& /*window*/, CellSet& /*cells*/) const {}
  /// Whether `PartCells` and `PartExtent` may be asked on several threads at once of records that `KeepPart` was
  /// given first, on one thread. No by default: an edge cells that keeps what it reads, or works in buffers of its
  /// own, is read on one thread unless it says so. The straight lines above may be read on any number.
  virtual bool ReadableAtOnce() const { return false; }
  /// Reads and keeps what the record's cells are found from, where they are read once and kept, so that later asks
  /// only read it. Nothing by default.
  virtual void KeepPart(const ServiceAreaLineRecord& /*record*/) const {}
};

}  // namespace kovu
