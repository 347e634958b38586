#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include "engines/search/prefetch.h"

// The open and settled entries of the index searches, their pools, and what the many-to-many search keeps beside them.
namespace kovu::RouteIndex {

inline constexpr uint32_t kOutOfHeap = 0xFFFFFFFF;
inline constexpr double kUnreached = FLT_MAX;

/// Fixed-size chunks cut from blocks of 8184 bytes, handed out and taken back as a free list. Each thread has its own
/// pool of each size, so searches on different threads never share one; a block stays until its thread ends.
template <size_t kChunkSize>
class ChunkPool {
 public:
  static ChunkPool& ForThisThread() {
    thread_local ChunkPool pool;
    return pool;
  }
  ChunkPool() = default;
  ChunkPool(const ChunkPool&) = delete;
  ~ChunkPool() {
    while (last_block_) {
      std::byte* previous = PreviousOf(last_block_);
      ::operator delete (last_block_, std::align_val_t{alignof(std::max_align_t)});
      last_block_ = previous;
    }
  }

  void* Take() {
    if (!free_) AddBlock();
    Free* chunk = free_;
    free_ = chunk->next;
    return chunk;
  }
  void Give(void* chunk) { free_ = new (chunk) Free{free_}; }

 private:
  static constexpr size_t kBlockSize = 8184;
  static constexpr size_t kUsable = kBlockSize - sizeof(std::byte*);
  static constexpr size_t kStride =
      (kChunkSize + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
  static_assert(kChunkSize >= sizeof(void*) && kStride <= kUsable);

  struct Free {
    Free* next;
  };

  static std::byte* PreviousOf(std::byte* block) {
    std::byte* previous;
    __builtin_memcpy(&previous, block + kUsable, sizeof previous);
    return previous;
  }
  void AddBlock() {
    auto* block = static_cast<std::byte*>(::operator new (kBlockSize, std::align_val_t{alignof(std::max_align_t)}));
    __builtin_memcpy(block + kUsable, &last_block_, sizeof last_block_);
    last_block_ = block;
    for (size_t at = 0; at + kStride <= kUsable; at += kStride) Give(block + at);
  }

  Free* free_ = nullptr;
  std::byte* last_block_ = nullptr;
};

/// Bit 30 of an entry's identity: the label is 3 or 4. Bit 31: the entry has a predecessor.
inline uint32_t EntryIdentity(uint32_t edge, uint8_t label, bool reached) {
  return (edge & 0x3FFFFFFFu) | (label == 3 || label == 4 ? 0x40000000u : 0) | (reached ? 0x80000000u : 0);
}

/// One search's stand on an index edge, with N costs of which the first is the impedance. A seed entry has no
/// predecessor and carries the cost from its location to the end of its edge (forward) or from the start of its edge
/// (backward); a reached entry carries the cost up to where its edge is entered (or from where it is left).
template <int N>
struct SearchEntry {
  std::array<double, N> costs{};
  SearchEntry* predecessor = nullptr;
  uint32_t edge = 0;
  uint8_t label = 0;
  double key = 0;

  bool IsSeed() const { return predecessor == nullptr; }
  uint32_t Identity() const { return EntryIdentity(edge, label, predecessor != nullptr); }
};

/// A destination of the many-to-many search waiting for its next step, keyed by its frontier's smallest key.
struct PendingDestination {
  void* frontier = nullptr;
  uint32_t destination = 0;
  double key = 0;

  uint32_t Identity() const { return destination; }
};

/// Entries by identity, and a 4-ary min-heap by key of those still open. An entry popped off the heap stays known:
/// settled. With `reuse`, a settled entry may be put back with any key; without, it is final, and a cheaper candidate
/// only takes its place without opening it again.
///
/// The entries are found in an open-addressed table of identities with their keys beside them, so that the most
/// common candidate, one that improves on nothing, is refused from one slot; the heap holds the keys too, so that
/// sifting reads no entry. A search holds a few hundred to a few thousand entries, so the table stays in the cache
/// however large the index is, and a reset clears only the slots that were used.
template <class Entry>
class SearchFrontier {
 public:
  SearchFrontier(bool reuse, size_t capacity) : reuse_(reuse) {
    heap_.reserve(capacity);
    held_.reserve(capacity);
    size_t slots = kMinimumSlots;
    while (slots < 2 * capacity) slots *= 2;
    Resize(slots);
  }
  SearchFrontier(const SearchFrontier&) = delete;
  SearchFrontier& operator=(const SearchFrontier&) = delete;
  ~SearchFrontier() { Reset(); }

  /// The entry that is to take the candidate's costs, predecessor and label, or null when the candidate does not
  /// improve on what the frontier holds. A new entry is a copy of the candidate.
  Entry* Relax(const Entry& candidate, double key) {
    const uint32_t identity = candidate.Identity();
    uint32_t at = HomeOf(identity);
    for (;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.held == kEmptySlot) break;
      if (slot.identity != identity) continue;
      // Most candidates improve on nothing, which the slot shows without reading further.
      if (slot.key <= key && !reuse_) return nullptr;
      Held& held = held_[slot.held];
      const bool in_heap = held.heap_position != kOutOfHeap;
      if (slot.key <= key && in_heap) return nullptr;
      slot.key = key;
      held.entry->key = key;
      if (in_heap) {
        SiftUp({key, slot.held, identity}, held.heap_position);
      } else if (reuse_) {
        heap_.push_back({});
        SiftUp({key, slot.held, identity}, heap_.size() - 1);
      }
      return held.entry;
    }
    if (2 * (held_.size() + 1) > slots_.size()) {
      Resize(2 * slots_.size());
      return Relax(candidate, key);
    }
    Entry* entry = new (Pool().Take()) Entry(candidate);
    entry->key = key;
    const auto index = static_cast<uint32_t>(held_.size());
    slots_[at] = {identity, index, key};
    held_.push_back({entry, kOutOfHeap, at});
    heap_.push_back({});
    SiftUp({key, index, identity}, heap_.size() - 1);
    return entry;
  }

  /// Whether Relax would refuse a candidate of this identity and key, which most candidates' slots show at once; the
  /// searches ask first, so that a refused candidate costs no call and no copy.
  bool Refuses(uint32_t identity, double key) const {
    for (uint32_t at = HomeOf(identity);; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.held == kEmptySlot) return false;
      if (slot.identity != identity) continue;
      if (!(slot.key <= key)) return false;
      return !reuse_ || held_[slot.held].heap_position != kOutOfHeap;
    }
  }
  /// Refuses, for a loop that offers many candidates.
  class Refusals;

  /// Asks for the slot where an entry on `edge` would be, so that a Relax soon after finds it in the cache.
  void Prefetch(uint32_t edge) const { rz::prefetch(&slots_[HomeOf(edge)]); }

  bool empty() const { return heap_.empty(); }
  /// kUnreached when empty.
  double TopKey() const { return heap_.empty() ? kUnreached : heap_.front().key; }
  /// The identity of the entry that PopMin would take. The frontier must not be empty.
  uint32_t TopIdentity() const { return heap_.front().identity; }
  /// Calls `visit(identity)` for the children of the top in the heap, of which the entry to be popped after the top
  /// mostly is one, unless a step in between reaches a cheaper one. The frontier must not be empty.
  template <class Visit>
  void ForEachChildOfTop(Visit visit) const {
    const size_t end = std::min<size_t>(heap_.size(), 5);
    for (size_t at = 1; at < end; ++at) visit(heap_[at].identity);
  }
  Entry* PopMin() {
    const HeapItem top = heap_.front();
    held_[top.held].heap_position = kOutOfHeap;
    const HeapItem last = heap_.back();
    heap_.pop_back();
    if (!heap_.empty()) {
      SiftDown(last, 0);
      // The next entry to be popped is read soon after.
      rz::prefetch(held_[heap_.front().held].entry);
    }
    return held_[top.held].entry;
  }

  /// Null when the frontier holds no entry of that identity.
  Entry* Find(uint32_t identity) const {
    for (uint32_t at = HomeOf(identity);; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.held == kEmptySlot) return nullptr;
      if (slot.identity == identity) return held_[slot.held].entry;
    }
  }
  /// The key of the entry of that identity, from its slot alone, or null when the frontier holds none.
  const double* FindKey(uint32_t identity) const {
    for (uint32_t at = HomeOf(identity);; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.held == kEmptySlot) return nullptr;
      if (slot.identity == identity) return &slot.key;
    }
  }
  size_t size() const { return held_.size(); }

  /// Every entry goes back to the pool.
  void Reset() {
    for (const Held& held : held_) {
      slots_[held.slot].held = kEmptySlot;
      Give(held.entry);
    }
    held_.clear();
    heap_.clear();
  }

 private:
  static constexpr uint32_t kEmptySlot = 0xFFFFFFFF;
  static constexpr size_t kMinimumSlots = 64;

  /// An identity's entry, its key, and which of the held entries it is.
  struct Slot {
    uint32_t identity = 0;
    uint32_t held = kEmptySlot;
    double key = 0;
  };
  struct Held {
    Entry* entry;
    uint32_t heap_position;
    uint32_t slot;
  };
  struct HeapItem {
    double key;
    uint32_t held;
    uint32_t identity;
  };

 public:
  /// Refuses, with what it reads of the frontier held apart, for a loop that offers many candidates to a frontier
  /// without reuse: the loop's other stores then do not make it read the frontier again for each. Valid until the next
  /// Relax. Refuses itself reads only what the probe needs, which costs less where a candidate is offered now and then.
  class Refusals {
   public:
    explicit Refusals(const SearchFrontier& frontier)
        : slots_(frontier.slots_.data()), mask_(frontier.mask_), shift_(frontier.shift_) {
      if (frontier.reuse_) throw std::logic_error("Refusals serve a frontier whose settled entries are final");
    }
    /// Whether Relax would refuse a candidate on `edge` whose identity has the bits `beside` the edge's, as
    /// EntryIdentity(0, label, reached) gives them.
    bool operator()(uint32_t edge, uint32_t beside, double key) const {
      const uint32_t identity = (edge & 0x3FFFFFFFu) | beside;
      for (uint32_t at = HomeOf(edge, shift_);; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (slot.held == kEmptySlot) return false;
        if (slot.identity != identity) continue;
        return slot.key <= key;
      }
    }

   private:
    const Slot* slots_;
    uint32_t mask_;
    uint32_t shift_;
  };

 private:
  static ChunkPool<sizeof(Entry)>& Pool() { return ChunkPool<sizeof(Entry)>::ForThisThread(); }

  /// The four identities of one edge start their probes at the same slot.
  static uint32_t HomeOf(uint32_t identity, uint32_t shift) {
    return ((identity & 0x3FFFFFFFu) * 0x9E3779B1u) >> shift;
  }
  uint32_t HomeOf(uint32_t identity) const { return HomeOf(identity, shift_); }

  void Resize(size_t count) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(count, Slot{});
    mask_ = static_cast<uint32_t>(count - 1);
    shift_ = 32 - static_cast<uint32_t>(std::countr_zero(count));
    for (const Slot& slot : old) {
      if (slot.held == kEmptySlot) continue;
      uint32_t at = HomeOf(slot.identity);
      while (slots_[at].held != kEmptySlot) at = (at + 1) & mask_;
      slots_[at] = slot;
      held_[slot.held].slot = at;
    }
  }

  void Place(HeapItem item, size_t at) {
    heap_[at] = item;
    held_[item.held].heap_position = static_cast<uint32_t>(at);
  }
  void SiftUp(HeapItem item, size_t at) {
    while (at > 0) {
      const size_t parent = (at - 1) >> 2;
      if (!(item.key < heap_[parent].key)) break;
      Place(heap_[parent], at);
      at = parent;
    }
    Place(item, at);
  }
  /// Which of four items holds the least key, the first of equal ones, as a scan from the first picks it. Which child
  /// that is is as good as random, so it is picked without a branch, which would be mispredicted half the time.
  static size_t LeastOfFour(const HeapItem* items) {
    const size_t first_pair = items[1].key < items[0].key ? 1 : 0;
    const size_t second_pair = items[3].key < items[2].key ? 3 : 2;
    const size_t second = items[second_pair].key < items[first_pair].key ? 1 : 0;
    return first_pair + ((second_pair - first_pair) & (size_t{0} - second));
  }
  void SiftDown(HeapItem item, size_t at) {
    const size_t last = heap_.size() - 1;
    while (4 * at + 1 <= last) {
      size_t best = 4 * at + 1;
      if (best + 3 <= last) {
        best += LeastOfFour(&heap_[best]);
      } else {
        for (size_t child = best + 1; child <= last; ++child) {
          if (heap_[child].key < heap_[best].key) best = child;
        }
      }
      if (!(item.key > heap_[best].key)) break;
      Place(heap_[best], at);
      at = best;
    }
    Place(item, at);
  }
  static void Give(Entry* entry) {
    entry->~Entry();
    Pool().Give(entry);
  }

  bool reuse_;
  std::vector<HeapItem> heap_;
  std::vector<Held> held_;  ///< In the order made.
  std::vector<Slot> slots_;
  uint32_t mask_ = 0;
  uint32_t shift_ = 32;
};

/// RelaxEntry for a candidate that its slot does not refuse.
template <int N>
[[gnu::noinline]] SearchEntry<N>* AdmitEntry(SearchFrontier<SearchEntry<N>>& frontier, uint32_t edge,
                                             SearchEntry<N>* predecessor, uint8_t label,
                                             const std::array<double, N>& costs) {
  SearchEntry<N> candidate;
  candidate.edge = edge;
  candidate.predecessor = predecessor;
  candidate.label = label;
  candidate.costs = costs;
  SearchEntry<N>* entry = frontier.Relax(candidate, costs[0]);
  if (entry) {
    entry->costs = costs;
    entry->predecessor = predecessor;
    entry->label = label;
  }
  return entry;
}

/// Offers a frontier its entry on `edge` reached from `predecessor`; the entry, when the costs improved on it. The
/// refusal that most candidates meet is inlined where they are offered.
template <int N>
[[gnu::always_inline]] inline SearchEntry<N>* RelaxEntry(SearchFrontier<SearchEntry<N>>& frontier, uint32_t edge,
                                                         SearchEntry<N>* predecessor, uint8_t label,
                                                         const std::array<double, N>& costs) {
  // A cost that is not below the impassable one reaches nothing; a damaged file's infinities and NaNs among them would
  // otherwise stand in a heap whose every other key is smaller.
  if (!(costs[0] < kUnreached)) return nullptr;
  if (frontier.Refuses(EntryIdentity(edge, label, predecessor != nullptr), costs[0])) return nullptr;
  return AdmitEntry<N>(frontier, edge, predecessor, label, costs);
}

/// The largest of n values, kept as they change: a perfect binary tree whose node i has the children 2i+1 and 2i+2,
/// with the values as its leftmost leaves.
class MaxSegmentTree {
 public:
  /// Every leaf takes `value`. Throws for more than 2^30 leaves.
  void Init(size_t leaves, double value);
  void Update(size_t leaf, double value);
  /// One leaf for each value, built from the leaves up.
  void Assign(std::span<const double> values);
  /// Throws when the tree has no leaves.
  double Max() const;
  size_t NodeCount() const { return nodes_.size(); }

 private:
  std::vector<double> nodes_;
  size_t leaves_ = 0;
  size_t first_leaf_ = 0;
};

/// One dense matrix of costs per attribute, rows by origin and columns by destination, every cell at first kUnreached.
struct CostMatrix {
  size_t rows = 0;
  size_t columns = 0;
  std::vector<double> cells;

  CostMatrix(size_t row_count, size_t column_count)
      : rows(row_count), columns(column_count), cells(row_count * column_count, kUnreached) {}
  double& At(size_t row, size_t column) { return cells[row * columns + column]; }
  double At(size_t row, size_t column) const { return cells[row * columns + column]; }
};
using CostMatrixSet = std::vector<CostMatrix>;

/// The destination that holds the k-th smallest impedance of an origin's row; of equal values, the one met first.
uint32_t FindKthBestDestination(const CostMatrix& impedances, size_t origin, size_t k);

/// The order of the closest facilities found for one incident: by cost, then by facility index; -1, 0 or 1.
struct FacilityCost {
  double cost;
  int32_t facility;
};
int CompareFacilityCosts(const FacilityCost& a, const FacilityCost& b);

}  // namespace kovu::RouteIndex
