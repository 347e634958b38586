#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/com/error.h"
#include "travexor/base/messages.h"

namespace kovu {

/// A four-way min-heap of (key, value) entries, whose nodes live in one pool that grows by doubling and that a free
/// list recycles, so that no node is allocated by itself. The polygon generators and the location-allocation search
/// keep their open items in it.
///
/// An entry never passes one of an equal key on its way up; on the way down ties go to the later of two children,
/// to the earlier pair, and to the moving entry over its children.
template <template <class> class Allocator = std::allocator>
class BasicDoubleKeyHeap {
 public:
  struct Entry {
    double key;
    int64_t value;
  };

  /// Empties the heap and makes room for `capacity` entries. Throws E_OUTOFMEMORY, with the heap empty.
  void Init(int32_t capacity) {
    last_ = -1;
    push_count_ = 0;
    initial_capacity_ = capacity;
    free_ = -1;
    nodes_.clear();
    slots_.clear();
    if (!Reserve(static_cast<size_t>(capacity > 0 ? capacity : 0))) {
      nodes_ = {};
      slots_ = {};
      throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    }
    AddFreeNodes(capacity > 0 ? capacity : 0);
  }

  /// Throws E_OUTOFMEMORY when the pool cannot grow; the heap is then unchanged.
  void Push(double key, int64_t value) {
    ++push_count_;
    if (free_ < 0) Grow();
    const int32_t node = free_;
    free_ = nodes_[node].next;
    nodes_[node].key = key;
    nodes_[node].value = value;
    int32_t hole = ++last_;
    while (hole > 0) {
      const int32_t parent = (hole - 1) >> 2;
      if (key >= nodes_[slots_[parent]].key) break;
      slots_[hole] = slots_[parent];
      hole = parent;
    }
    slots_[hole] = node;
  }

  bool Empty() const { return last_ < 0; }
  int32_t Size() const { return last_ + 1; }
  /// The entry of the least key. The heap must not be empty.
  Entry Top() const {
    const Node& top = nodes_[slots_[0]];
    return {top.key, top.value};
  }
  /// Removes the top entry. The heap must not be empty.
  void PopMin() {
    nodes_[slots_[0]].next = free_;
    free_ = slots_[0];
    const int32_t moving = slots_[last_--];
    if (last_ < 1) {
      if (last_ == 0) slots_[0] = moving;
      return;
    }
    const double key = nodes_[moving].key;
    int32_t hole = 0;
    for (int32_t child = 1; child <= last_; child = 4 * hole + 1) {
      const int32_t least = LeastChild(child);
      if (KeyAt(least) >= key) break;
      slots_[hole] = slots_[least];
      hole = least;
    }
    slots_[hole] = moving;
  }

  int32_t PushCount() const { return push_count_; }
  int32_t InitialCapacity() const { return initial_capacity_; }
  /// The entries that the pool holds without growing.
  size_t Capacity() const { return nodes_.size(); }

 private:
  struct Node {
    double key = 0;
    int64_t value = 0;
    int32_t next = -1;  ///< The next free node.
  };

  double KeyAt(int32_t slot) const { return nodes_[slots_[slot]].key; }

  int32_t LeastChild(int32_t first) const {
    if (first + 3 <= last_) {
      const int32_t a = KeyAt(first + 1) <= KeyAt(first) ? first + 1 : first;
      const int32_t b = KeyAt(first + 3) <= KeyAt(first + 2) ? first + 3 : first + 2;
      return KeyAt(a) > KeyAt(b) ? b : a;
    }
    int32_t least = first;
    for (int32_t child = first + 1; child <= last_; ++child) {
      if (KeyAt(child) < KeyAt(least)) least = child;
    }
    return least;
  }

  /// Doubles the pool, by at least one node, so that a heap made for one entry still takes a second.
  void Grow() {
    const size_t size = nodes_.size();
    const size_t wanted = size < 1 ? 1 : 2 * size;
    if (wanted > 0x7FFFFFFF || !Reserve(wanted)) throw HrException(E_OUTOFMEMORY, Message::OutOfMemory);
    AddFreeNodes(static_cast<int32_t>(wanted));
  }

  /// Room for `count` nodes and slots in all; false, with both as they were, when there is none.
  bool Reserve(size_t count) {
    try {
      slots_.reserve(count);
      nodes_.reserve(count);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  /// Fills the reserved room with free nodes, the first of them at the head of the free list.
  void AddFreeNodes(int32_t count) {
    const auto first = static_cast<int32_t>(nodes_.size());
    nodes_.resize(static_cast<size_t>(count));
    slots_.resize(static_cast<size_t>(count), -1);
    for (int32_t node = count - 1; node >= first; --node) {
      nodes_[node].next = free_;
      free_ = node;
    }
  }

  int32_t last_ = -1;
  int32_t initial_capacity_ = 0;
  int32_t push_count_ = 0;
  int32_t free_ = -1;
  std::vector<Node, Allocator<Node>> nodes_;
  /// In heap order: the children of slot k are 4k + 1 to 4k + 4.
  std::vector<int32_t, Allocator<int32_t>> slots_;
};

using DoubleKeyHeap = BasicDoubleKeyHeap<>;

/// The order of points given as (x, y, z): by x, then y, exactly, then z within 2^-42. -1, 0 or 1, for `qsort`.
int ComparePointsXYZ(const void* a, const void* b);

}  // namespace kovu
