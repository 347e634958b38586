/*
 * Cuts large blocks into slots threaded on one free list, and takes a spare block before asking
 * the system for a new one.
 */
#include "travexor/base/block_pool.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace kovu {

BlockPool::BlockPool(size_t slot_size, uint64_t working_set_limit)
    : slot_size_((std::max<size_t>(slot_size, 1) + sizeof(FreeSlot) - 1) / sizeof(FreeSlot) * sizeof(FreeSlot)),
      working_set_limit_(working_set_limit) {
  // A larger slot would give a block with no slots, and Allocate would then follow a null pointer.
  if (slot_size > kSlotBytesPerBlock) throw std::length_error("A slot of a BlockPool must fit in a block.");
}

void BlockPool::Recycle() {
  std::ranges::move(blocks_, std::back_inserter(spare_blocks_));
  blocks_.clear();
  // The old list points into blocks now set aside; TakeBlock threads each one anew on reuse.
  free_slots_ = nullptr;
}

void BlockPool::Clear() {
  blocks_.clear();
  spare_blocks_.clear();
  peak_blocks_ = 0;
  free_slots_ = nullptr;
}

bool BlockPool::TakeBlock() {
  Block block = SpareOrNewBlock();
  if (!block) return false;
  std::byte* slots = blocks_.emplace_back(std::move(block)).get();
  peak_blocks_ = std::max(peak_blocks_, blocks_in_use());
  // Counting down puts the first slot at the head, so a new block is handed out by rising address.
  for (size_t slot = kSlotBytesPerBlock / slot_size_; slot-- > 0;) Free(slots + slot * slot_size_);
  return true;
}

BlockPool::Block BlockPool::SpareOrNewBlock() {
  if (!spare_blocks_.empty()) {
    Block block = std::move(spare_blocks_.back());
    spare_blocks_.pop_back();
    return block;
  }
  if (working_set_limit_ != 0 && WorkingSetSize() + kBlockBytes > working_set_limit_) return nullptr;
  return Block(new (std::nothrow) std::byte[kBlockBytes]);
}

uint64_t WorkingSetSize() {
  uint64_t total_pages = 0;
  // Stays 0 when the file cannot be read.
  uint64_t resident_pages = 0;
  std::ifstream("/proc/self/statm") >> total_pages >> resident_pages;
  return resident_pages * sysconf(_SC_PAGESIZE);
}

}  // namespace kovu
