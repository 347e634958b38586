#pragma once

#include <bit>
#include <cstdint>

#include "engines/polygons/quad_heap.h"

namespace kovu {

/// A cell of the wavefront between facilities, with its distance and the facility that reached it; of equal
/// distances the lower facility key comes first. Distance and key are packed into one number that orders the same
/// way, so that the queue weighs two entries with one comparison: a float's bits, with the sign bit flipped for a
/// positive one and all bits flipped for a negative one, order as its value, and the distances are sums of steps.
struct LabelledCell {
  LabelledCell(float distance, int32_t key, int64_t cell)
      : order(uint64_t{OrderOf(distance)} << 32 | (static_cast<uint32_t>(key) ^ kSign)), cell(cell) {}

  float Distance() const {
    const auto bits = static_cast<uint32_t>(order >> 32);
    return std::bit_cast<float>(bits & kSign ? bits & ~kSign : ~bits);
  }
  int32_t Key() const { return static_cast<int32_t>(static_cast<uint32_t>(order) ^ kSign); }

  static constexpr uint32_t kSign = 0x80000000u;
  static uint32_t OrderOf(float distance) {
    const auto bits = std::bit_cast<uint32_t>(distance);
    return bits & kSign ? ~bits : bits | kSign;
  }

  uint64_t order;
  int64_t cell;
};

struct LowerOrder {
  bool operator()(const LabelledCell& a, const LabelledCell& b) const { return a.order < b.order; }
};

using LabelledCellHeap = QuadHeap<LabelledCell, LowerOrder>;

}  // namespace kovu
