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
  void Init(const Envelope& extent, double cell_size);
  void Insert(uint32_t element, const Envelope& envelope);
  void Query(const Envelope& envelope, std::vector<uint32_t>& found);
  void Clear();

 private:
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
