#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "engines/polygons/cell_grid.h"
#include "engines/polygons/cell_set.h"
#include "engines/polygons/element_grid_index.h"
#include "engines/polygons/quad_heap.h"
#include "engines/polygons/service_area_line_record.h"

namespace kovu {

/// The columns and rows of a window that the cells of a region span.
struct CellBox {
  static constexpr int64_t kNone = 0x7fffffff;  ///< Every bound, while the box holds no cell.
  int64_t min_column = kNone;
  int64_t min_row = kNone;
  int64_t max_column = kNone;
  int64_t max_row = kNone;

  bool IsEmpty() const { return min_column == kNone; }
  void Add(int64_t column, int64_t row);
  bool Holds(int64_t column, int64_t row) const {
    return min_column <= column && column <= max_column && min_row <= row && row <= max_row;
  }
};

class RegionSeeding;

/// Traces the regions that the seeding of a break hands out. An element is a reached range of an edge; its number
/// is its place in the element list.
class CellRegionBuilder {
 public:
  virtual ~CellRegionBuilder() = default;
  /// Adds to `region` the cells of the listed elements that `seeding` has not consumed yet, and consumes those
  /// elements. The eight neighbours of every cell added become preferred and the cells are counted, both in
  /// `seeding`; `box` becomes the columns and rows of the cells added, `current` the first of them, and `largest`
  /// rises to the largest.
  virtual void BuildCellRegion(RegionSeeding& seeding, CellSet& region, std::span<const ServiceAreaLineRecord> elements,
                               const std::vector<uint32_t>& numbers, double break_value, CellBox& box, int64_t& current,
                               int64_t& largest) = 0;
};

/// Decides which elements within a break a region builder gets, and in which order: first every cluster that
/// touches the empty surroundings, swept inward from a corner of a coarse grid, then, one search of the raster at a
/// time, the nearest spot whose coarse cell still holds an element that no region has taken, spots next to the
/// regions built so far coming first. Outer regions are so built before the islands and holes that they enclose, and
/// no element goes into two regions.
///
/// Its cell sets cover one window of the raster, which the region's cell set shares; one seeding serves the breaks
/// of one pass.
class RegionSeeding {
 public:
  /// `envelope` is that of the generation; the coarse grid widens it.
  RegionSeeding(const CellWindow& window, const Envelope& envelope);

  struct Outcome {
    double max_cost = 0;       ///< The largest to cost within the break.
    int64_t largest_cell = 0;  ///< The largest cell of the regions built.
  };
  /// Drives `builder` over the elements whose to cost is within the break, in one call with `whole_list`.
  /// `region` holds the cells of the regions built so far, over the window with its columns set: the builder adds to
  /// it and no search enters it. Throws `std::bad_alloc` where its sets cannot be had.
  Outcome BuildRegionsForBreak(CellSet& region, std::span<const ServiceAreaLineRecord> elements, double break_value,
                               bool whole_list, CellRegionBuilder& builder);

  const CellWindow& Window() const { return window_; }
  /// The generation's envelope, as widened by the last call.
  const Envelope& GenerationEnvelope() const { return envelope_; }
  /// The elements that the last call put into regions; null before a call and after one with the whole list.
  CellSet* Consumed() { return consumed_.get(); }
  /// Cells next to those of the regions built so far.
  CellSet& Preferred() { return preferred_; }
  void CountRegionCells(uint64_t cells) { region_cells_added_ += static_cast<int64_t>(cells); }
  int64_t RegionCellsAdded() const { return region_cells_added_; }
  /// Where the searches of the last call began: the cell of the element within the break with the least from cost.
  int64_t StartCell() const { return start_cell_; }

 private:
  struct SearchNode {
    int64_t cell;
    int32_t steps;  ///< From the search's start.
    const SearchNode* parent;
  };

  void IndexElements(std::span<const ServiceAreaLineRecord> elements, double break_value, double& max_cost);
  void SweepOutside(CellSet& region, std::span<const ServiceAreaLineRecord> elements, double break_value,
                    CellRegionBuilder& builder, int64_t& largest);
  /// True when the search ends without a seed; otherwise the seed's elements are in `element_ids_`.
  bool SearchSeed(const CellSet& region, int64_t& current, int64_t pending, bool farthest);
  bool TrySeedCell(int64_t cell, const SearchNode& node, int64_t& current);
  bool HasUnconsumedElement(const std::vector<uint32_t>& numbers) const;
  /// The last cell of the found seed's path, from the search's start, before the path enters `box`; 0 for none.
  int64_t PendingCell(const CellBox& box);
  int64_t SearchStart(const CellSet& region, int64_t current, bool farthest) const;
  int64_t Distance(int64_t a, int64_t b) const;
  void ForgetSearch();

  CellWindow window_;
  Envelope envelope_;
  int64_t start_cell_ = 0;
  ElementGridIndex coarse_;
  CellSet visited_coarse_;
  CellSet search_visited_;
  CellSet tried_;
  CellSet preferred_;
  std::unique_ptr<CellSet> consumed_;
  int64_t region_cells_added_ = 0;
  PairHeap<const SearchNode*> general_queue_;
  PairHeap<const SearchNode*> preferred_queue_;
  std::deque<SearchNode> nodes_;
  const SearchNode* found_ = nullptr;
  std::vector<int64_t> path_cells_;
  std::vector<uint32_t> element_ids_;
};

}  // namespace kovu
