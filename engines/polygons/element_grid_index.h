#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/geometry/envelope.h"

namespace kovu {

/// Numbered envelopes on a coarse uniform grid: each number is filed under every grid cell its envelope touches, and
/// a query answers each number once. Envelopes outside the extent are clamped onto its border cells.
class ElementGridIndex {
 public:
  /// Room is made for the cells of about `elements` numbers: by their count, since an extent in map units says
  /// nothing of how many cells will be filled.
  void Init(const Envelope& extent, double cell_size, size_t elements = 0);
  void Insert(uint32_t element, const Envelope& envelope);
  /// Files the number under one cell.
  void AddToCell(uint32_t element, uint32_t column, uint32_t row);
  /// The numbers filed under the cells that the envelope touches, each once, ascending.
  void Query(const Envelope& envelope, std::vector<uint32_t>& found);
  /// The numbers filed under one cell, each once, ascending; none outside the grid.
  void QueryCell(int64_t column, int64_t row, std::vector<uint32_t>& found);
  void Clear();

  const Envelope& Extent() const { return extent_; }
  double CellSize() const { return cell_size_; }
  uint32_t Columns() const { return columns_; }
  uint32_t Rows() const { return rows_; }

 private:
  void Gather(uint64_t key);
  template <class Visit>
  void ForCells(const Envelope& envelope, Visit visit) const;

  Envelope extent_;
  double cell_size_ = 1;
  uint32_t columns_ = 0;
  uint32_t rows_ = 0;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
  std::unordered_set<uint32_t> found_;
};

}  // namespace kovu
