#pragma once

#include <cstddef>

#include "platform/framework/bit_set.h"

namespace kovu::NE {

/// A bit set that counts the bits it has set.
class Bitmap {
 public:
  explicit Bitmap(size_t bit_count = 0) : bits_(bit_count) {}

  /// Starts afresh with that many clear bits.
  void Allocate(size_t bit_count) { *this = Bitmap(bit_count); }

  /// True when the bit was set already.
  bool Set(size_t index) {
    if (Test(index)) return true;
    bits_.Set(index);
    ++count_;
    return false;
  }

  /// False past the end.
  bool Test(size_t index) const { return bits_.IsSet(index); }

  size_t size() const { return bits_.GetSize(); }
  size_t count() const { return count_; }

 private:
  BitSet bits_;
  size_t count_ = 0;
};

}  // namespace kovu::NE
