#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace kovu {

/// Numbers or pointers by index, for a large range of which few entries are other than zero. A block of slots exists
/// only while it holds such an entry; emptied blocks are kept for reuse.
template <class T, size_t kBlockSize = 2048>
class PagedSparseArray {
 public:
  explicit PagedSparseArray(size_t size = 0) : size_(size), blocks_((size + kBlockSize - 1) / kBlockSize) {}

  /// Zero when not set or past the end.
  T Get(size_t index) const {
    if (index >= size_) return T{};
    const Block& block = blocks_[index / kBlockSize];
    return block.slots ? block.slots[index % kBlockSize] : T{};
  }

  /// An index past the end is ignored.
  void Set(size_t index, T value) {
    if (index >= size_) return;
    Block& block = blocks_[index / kBlockSize];
    if (!block.slots) {
      if (!value) return;
      block.slots = EmptySlots();
    }
    T& slot = block.slots[index % kBlockSize];
    block.used += (value != T{}) - (slot != T{});
    slot = value;
    if (block.used == 0) spare_.push_back(std::move(block.slots));
  }

  T operator[](size_t index) const { return Get(index); }
  size_t size() const { return size_; }
  size_t blocks_created() const { return blocks_created_; }

 private:
  using Slots = std::unique_ptr<T[]>;
  struct Block {
    Slots slots;
    int32_t used = 0;
  };

  Slots EmptySlots() {
    if (spare_.empty()) {
      ++blocks_created_;
      return std::make_unique<T[]>(std::min(kBlockSize, size_));
    }
    Slots slots = std::move(spare_.back());
    spare_.pop_back();
    return slots;
  }

  size_t size_;
  std::vector<Block> blocks_;
  std::vector<Slots> spare_;
  size_t blocks_created_ = 0;
};

/// It does not own what it points to.
template <class T>
using SparsePointerArray = PagedSparseArray<T*>;

}  // namespace kovu
