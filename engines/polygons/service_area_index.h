#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engines/polygons/cell_chain_codec.h"
#include "engines/polygons/edge_cells.h"
#include "engines/polygons/ground_frame.h"
#include "platform/geometry/envelope.h"
#include "platform/geometry/vertex.h"

namespace kovu {

/// The cells that a line passes through on the grid, from its first vertex to its last, no cell twice in a row. The
/// line is densified to points less than a cell apart; where two points lie in diagonal cells, the cell that the line
/// crosses between them is found by bisection, and the corner cell beside the first is added. The chain is therefore
/// 4-connected, and a stored index and a raster made without one give the same cells.
std::vector<ChainCell> RasterizeLine(std::span<const Vertex> points, const CellGrid& grid);

/// A chain of `grid`, on a map, drawn again on `frame_grid`, a grid of the frame: through the middles of its cells.
/// A stored chain keeps its map's grid, which in degrees is not square on the ground.
std::vector<ChainCell> ChainInFrame(std::span<const ChainCell> chain, const CellGrid& grid, const GroundFrame& frame,
                                    const CellGrid& frame_grid);

/// One feature of an edge source as the index reads it: its object ID and its line's vertices.
struct IndexedFeature {
  int32_t oid = 0;
  std::vector<Vertex> line;
};

/// The two grids of a service-area index: one origin, a coarse and a fine cell size in map units (25 and 5 metres).
struct IndexGrids {
  double origin_x = 0;
  double origin_y = 0;
  double coarse = 25;
  double fine = 5;
  CellGrid Coarse() const { return {origin_x, origin_y, coarse}; }
  CellGrid Fine() const { return {origin_x, origin_y, fine}; }
  double Smallest() const { return std::min(coarse, fine); }
};

/// A row of a source's index table: the feature's envelope grown by the smallest cell size as its shape, the
/// feature's object ID, and its encoded cell chain on each grid.
struct IndexRow {
  int32_t source_oid = 0;
  Envelope shape;
  std::vector<uint8_t> coarse;
  std::vector<uint8_t> fine;
  bool operator==(const IndexRow&) const = default;
};

/// The index table of one edge source. Rows are kept by row ID. Where the store accepts explicit row IDs, a row's ID
/// is its feature's object ID and readers fetch it directly; otherwise rows are appended and readers find them by
/// "SourceOID".
class IndexTable {
 public:
  explicit IndexTable(bool explicit_row_ids = true) : explicit_row_ids_(explicit_row_ids) {}

  bool ExplicitRowIds() const { return explicit_row_ids_; }
  const std::map<int64_t, IndexRow>& Rows() const { return rows_; }
  /// A row as a store holds it, under its stored ID.
  void Restore(int64_t row_id, IndexRow row);
  /// The row of a feature, or null: by row ID where IDs are explicit and the row's "SourceOID" agrees, else by
  /// "SourceOID".
  const IndexRow* Find(int32_t source_oid) const;

 private:
  bool explicit_row_ids_;
  std::map<int64_t, IndexRow> rows_;
  std::unordered_map<int32_t, int64_t> by_source_oid_;
};

/// The row of one feature: its envelope grown by the smallest cell size, and its chain on each grid; none for a line of
/// fewer than two points.
std::optional<IndexRow> MakeIndexRow(const IndexedFeature& feature, const IndexGrids& grids);

/// The chain of a feature that its row stores on `grid`, or none where the bytes cannot be read or the chain does not
/// fit `shape`, the row's envelope: where a cell lies beyond it by more than the envelope's larger side and a cell, or
/// where the chain falls short of one of its sides by more than two cells. Each cell of a feature's chain holds a
/// point of its line, and the cells of the line's outermost vertices lie within a cell of the envelope's sides; the
/// room beyond keeps a chain that runs near its street, and a window round it stays within a few times the street's
/// size. Damaged bytes that still decode can start anywhere on the grid, some 2^32 cells wide, and a polygon drawn
/// from them would grow its window to reach them; a chain cut short covers only the start of its street, and the
/// parts of the street are found on it by their position along the whole.
std::vector<ChainCell> ReadStoredChain(std::span<const uint8_t> bytes, const CellGrid& grid, const Envelope& shape);
/// Whether `ReadStoredChain` would give the bytes' chain, which it then holds one cell at least; found without keeping
/// its cells.
bool StoredChainFits(std::span<const uint8_t> bytes, const CellGrid& grid, const Envelope& shape);

/// The place of `cell` on the chain whose position along it (place / size) is nearest `position`, among those less
/// than 1 away; `otherwise` where the chain does not hold the cell.
size_t NearestPlaceOnChain(std::span<const ChainCell> chain, double position, ChainCell cell, size_t otherwise);

/// The cells of reached edges as a stored index gives them: the part of each feature's chain between the cells of
/// the part's two ends. Chains are decoded once per feature.
class IndexedEdgeCells : public EdgeCells {
 public:
  enum class Resolution { kCoarse, kFine };
  /// How a part's ends are found on its feature's chain. `kAtPoints`: by the position along the feature, unless the
  /// chain holds the cell of the end's point elsewhere, nearer the position; the points lie on the feature's line.
  /// `kByPosition`: by the position, measured along the chain, for points that may lie off the line, such as those on
  /// the straight line between an edge's junctions; the cell of the end's point is taken only where the chain holds it
  /// within a couple of places of that, as it does where the street runs straight. A curved street passes the cell of
  /// such a point where the point is not.
  enum class Ends { kAtPoints, kByPosition };
  /// The chain of a feature on the grid, empty where the index holds none.
  using ChainReader = std::function<std::vector<ChainCell>(uint32_t source_id, uint32_t oid)>;

  /// The tables by source ID; they outlive this object.
  IndexedEdgeCells(std::unordered_map<uint32_t, const IndexTable*> tables, const IndexGrids& grids,
                   Resolution resolution);
  /// Chains as `read` gives them, on `grid`.
  IndexedEdgeCells(ChainReader read, const CellGrid& grid, Ends ends = Ends::kAtPoints);

  const CellGrid& Grid() const { return grid_; }
  void PartCells(const ServiceAreaLineRecord& record, const CellWindow& window,
                 std::vector<int64_t>& cells) const override;
  /// Round the cells of the part of the chain, which may run far from the part's ends.
  Envelope PartExtent(const ServiceAreaLineRecord& record) const override;
  /// Reads the chain again unless it is kept already, and does not keep it.
  Envelope PartExtentOnce(const ServiceAreaLineRecord& record) const override;
  /// Parts of kept chains are found without writing to them.
  bool ReadableAtOnce() const override { return true; }
  /// Keeps the chain of the record's feature and, where parts are found on it by position, the lengths along it.
  void KeepPart(const ServiceAreaLineRecord& record) const override;

  /// The stored chain of a feature; empty when the source or the row is missing.
  const std::vector<ChainCell>& FeatureCells(uint32_t source_id, uint32_t oid) const;

  /// A feature by source ID and object ID.
  using FeatureKey = std::pair<uint32_t, uint32_t>;
  /// Reads and keeps the chains of the features that are not kept yet, each once, with `read`, which gives them as
  /// this object's own reader would, on this thread and up to `helpers` more, all calling it at once. Each thread calls
  /// `check` before each block of chains that it reads; once it or a read throws, the threads stop, none of the chains
  /// read is kept, and the error is thrown here.
  void ReadAhead(std::span<const FeatureKey> features, size_t helpers, const ChainReader& read,
                 const std::function<void()>& check = {}) const;

 private:
  /// A feature's chain as read, and the length along it to each of its cells once a part has been found on it by
  /// length.
  struct KeptChain {
    std::vector<ChainCell> cells;
    mutable std::vector<double> along;
  };
  const KeptChain& Kept(uint32_t source_id, uint32_t oid) const;
  std::pair<size_t, size_t> PartPlaces(const KeptChain& kept, const ServiceAreaLineRecord& record) const;
  Envelope ChainPartExtent(const KeptChain& kept, const ServiceAreaLineRecord& record) const;

  ChainReader read_;
  CellGrid grid_;
  Ends ends_;
  static uint64_t ChainKey(uint32_t source_id, uint32_t oid) { return uint64_t{source_id} << 32 | oid; }

  /// By source ID and object ID; asked for again by each pass over the parts, and never walked.
  mutable std::unordered_map<uint64_t, KeptChain> chains_;
};

}  // namespace kovu
