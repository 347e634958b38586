#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace kovu {

/// Slots of one size, cut from large blocks, for the many small records of a search.
class BlockPool {
 public:
  static constexpr size_t kBlockBytes = 262136;
  static constexpr size_t kSlotBytesPerBlock = 262128;

  /// The slot size is rounded up to a multiple of 8. With a `working_set_limit` in bytes, no new block is taken that
  /// would bring the memory of the whole process above it.
  explicit BlockPool(size_t slot_size, uint64_t working_set_limit = 0);

  /// Null when the limit is reached or memory has run out.
  void* Allocate() {
    if (!free_slots_ && !TakeBlock()) return nullptr;
    return std::exchange(free_slots_, free_slots_->next);
  }

  /// A record in a new slot. Throws std::bad_alloc where Allocate gives null.
  template <class T, class... Args>
  T* New(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= alignof(FreeSlot));
    void* slot = Allocate();
    if (!slot) throw std::bad_alloc();
    return new (slot) T{std::forward<Args>(args)...};
  }

  void Free(void* slot) { free_slots_ = new (slot) FreeSlot{free_slots_}; }

  /// Takes all slots back and keeps the blocks for reuse, the newest first.
  void Recycle();
  /// Frees every block.
  void Clear();

  int32_t blocks_in_use() const { return static_cast<int32_t>(blocks_.size()); }
  int32_t peak_blocks() const { return peak_blocks_; }
  void ResetPeak() { peak_blocks_ = blocks_in_use(); }

 private:
  struct FreeSlot {
    FreeSlot* next;
  };
  using Block = std::unique_ptr<std::byte[]>;

  bool TakeBlock();
  Block SpareOrNewBlock();

  size_t slot_size_;
  uint64_t working_set_limit_;
  std::vector<Block> blocks_;
  std::vector<Block> spare_blocks_;
  int32_t peak_blocks_ = 0;
  FreeSlot* free_slots_ = nullptr;
};

/// The bytes of this process that are in physical memory.
uint64_t WorkingSetSize();

}  // namespace kovu
