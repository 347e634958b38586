#pragma once

#include <boost/unordered/unordered_flat_map.hpp>

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <vector>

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
  uint32_t heap_position = kOutOfHeap;

  bool IsSeed() const { return predecessor == nullptr; }
  uint32_t Identity() const { return EntryIdentity(edge, label, predecessor != nullptr); }
};

/// A destination of the many-to-many search waiting for its next step, keyed by its frontier's smallest key.
struct PendingDestination {
  void* frontier = nullptr;
  uint32_t destination = 0;
  double key = 0;
  uint32_t heap_position = kOutOfHeap;

  uint32_t Identity() const { return destination; }
};

/// Entries by identity, and a 4-ary min-heap by key of those still open, each entry knowing its heap position. An
/// entry popped off the heap stays known: settled. With `reuse`, a settled entry may be put back with any key;
/// without, it is final, and a cheaper candidate only takes its place without opening it again.
///
/// A frontier that serves one search after another over an index of `edges` edges finds its entries in a flat array
/// of four slots an edge, stamped with the search they belong to, so that a reset costs nothing; any other keeps them
/// in a hash map.
template <class Entry>
class SearchFrontier {
 public:
  SearchFrontier(bool reuse, size_t capacity, uint64_t edges = 0) : reuse_(reuse) {
    heap_.reserve(capacity);
    held_.reserve(capacity);
    if (edges > 0 && edges < (uint64_t{1} << 30)) {
      slot_count_ = 4 * edges;
      // Zeroed pages come from the system as they are first touched.
      slots_.reset(static_cast<Slot*>(std::calloc(slot_count_, sizeof(Slot))));
      if (!slots_) throw std::bad_alloc();
    } else {
      entries_.reserve(capacity);
    }
  }
  SearchFrontier(const SearchFrontier&) = delete;
  SearchFrontier& operator=(const SearchFrontier&) = delete;
  ~SearchFrontier() { Reset(); }

  /// The entry that is to take the candidate's costs, predecessor and label, or null when the candidate does not
  /// improve on what the frontier holds. A new entry is a copy of the candidate.
  Entry* Relax(const Entry& candidate, double key) {
    const uint32_t identity = candidate.Identity();
    if (Held* held = FindHeld(identity)) {
      // Most candidates improve on nothing: without reuse that shows from the key held beside the entry.
      if (!reuse_ && held->key <= key) return nullptr;
      Entry* entry = held->entry;
      const bool in_heap = entry->heap_position != kOutOfHeap;
      if (entry->key <= key && (in_heap || !reuse_)) return nullptr;
      entry->key = key;
      held->key = key;
      if (in_heap) {
        SiftUp(entry, entry->heap_position);
      } else if (reuse_) {
        entry->heap_position = static_cast<uint32_t>(heap_.size());
        heap_.push_back(entry);
        SiftUp(entry, entry->heap_position);
      }
      return entry;
    }
    Entry* entry = new (Pool().Take()) Entry(candidate);
    entry->key = key;
    entry->heap_position = static_cast<uint32_t>(heap_.size());
    Hold(identity, Held{entry, key});
    heap_.push_back(entry);
    SiftUp(entry, entry->heap_position);
    return entry;
  }

  bool empty() const { return heap_.empty(); }
  /// kUnreached when empty.
  double TopKey() const { return heap_.empty() ? kUnreached : heap_.front()->key; }
  Entry* PopMin() {
    Entry* top = heap_.front();
    top->heap_position = kOutOfHeap;
    Entry* last = heap_.back();
    heap_.pop_back();
    if (!heap_.empty()) SiftDown(last, 0);
    return top;
  }

  /// Null when the frontier holds no entry of that identity.
  Entry* Find(uint32_t identity) const {
    const Held* held = const_cast<SearchFrontier*>(this)->FindHeld(identity);
    return held ? held->entry : nullptr;
  }
  size_t size() const { return held_.size() + entries_.size(); }

  /// Every entry goes back to the pool.
  void Reset() {
    for (const Held& held : held_) Give(held.entry);
    for (const auto& [identity, held] : entries_) Give(held.entry);
    held_.clear();
    entries_.clear();
    heap_.clear();
    if (slots_ && ++stamp_ == 0) {
      std::fill_n(slots_.get(), slot_count_, Slot{});
      stamp_ = 1;
    }
  }

 private:
  static ChunkPool<sizeof(Entry)>& Pool() { return ChunkPool<sizeof(Entry)>::ForThisThread(); }

  void Place(Entry* entry, size_t at) {
    heap_[at] = entry;
    entry->heap_position = static_cast<uint32_t>(at);
  }
  void SiftUp(Entry* entry, size_t at) {
    while (at > 0) {
      const size_t parent = (at - 1) >> 2;
      if (!(entry->key < heap_[parent]->key)) break;
      Place(heap_[parent], at);
      at = parent;
    }
    Place(entry, at);
  }
  void SiftDown(Entry* entry, size_t at) {
    const size_t last = heap_.size() - 1;
    while (4 * at + 1 <= last) {
      size_t best = 4 * at + 1;
      const size_t end = std::min(4 * at + 4, last);
      for (size_t child = best + 1; child <= end; ++child) {
        if (heap_[child]->key < heap_[best]->key) best = child;
      }
      if (!(entry->key > heap_[best]->key)) break;
      Place(heap_[best], at);
      at = best;
    }
    Place(entry, at);
  }

  bool reuse_;
  std::vector<Entry*> heap_;
  /// An entry with its key, which Relax alone changes.
  struct Held {
    Entry* entry;
    double key;
  };
  /// Of a flat frontier: which of its held entries an identity has, if the stamp is the current search's.
  struct Slot {
    uint32_t stamp;
    uint32_t held;
  };
  struct FreeSlots {
    void operator()(Slot* slots) const { std::free(slots); }
  };

  static uint64_t SlotOf(uint32_t identity) { return uint64_t{identity & 0x3FFFFFFFu} * 4 + (identity >> 30); }
  Held* FindHeld(uint32_t identity) {
    if (slots_) {
      if (const uint64_t at = SlotOf(identity); at < slot_count_) {
        const Slot slot = slots_[at];
        return slot.stamp == stamp_ ? &held_[slot.held] : nullptr;
      }
    }
    const auto found = entries_.find(identity);
    return found == entries_.end() ? nullptr : &found->second;
  }
  void Hold(uint32_t identity, Held held) {
    if (slots_) {
      if (const uint64_t at = SlotOf(identity); at < slot_count_) {
        slots_[at] = {stamp_, static_cast<uint32_t>(held_.size())};
        held_.push_back(held);
        return;
      }
    }
    entries_.emplace(identity, held);
  }
  static void Give(Entry* entry) {
    entry->~Entry();
    Pool().Give(entry);
  }

  std::vector<Held> held_;  ///< Of a flat frontier, in the order made.
  std::unique_ptr<Slot[], FreeSlots> slots_;
  uint64_t slot_count_ = 0;
  uint32_t stamp_ = 1;
  boost::unordered_flat_map<uint32_t, Held> entries_;
};

/// Offers a frontier its entry on `edge` reached from `predecessor`; the entry, when the costs improved on it.
template <int N>
SearchEntry<N>* RelaxEntry(SearchFrontier<SearchEntry<N>>& frontier, uint32_t edge, SearchEntry<N>* predecessor,
                           uint8_t label, const std::array<double, N>& costs) {
  // A cost that is not below the impassable one reaches nothing; a damaged file's infinities and NaNs among them would
  // otherwise stand in a heap whose every other key is smaller.
  if (!(costs[0] < kUnreached)) return nullptr;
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

/// The largest of n values, kept as they change: a complete binary tree whose node i has the children 2i+1 and 2i+2.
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
  void Update(size_t node, size_t low, size_t high, size_t leaf, double value);
  void Build(size_t node, size_t low, size_t high, std::span<const double> values);

  std::vector<double> nodes_;
  size_t leaves_ = 0;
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
