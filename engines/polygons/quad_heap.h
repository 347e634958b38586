#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kovu {

/// A four-way heap: each node has up to four children, so a long queue is half as deep as a binary one. `Before`
/// orders the entries; `Pop` of an empty heap gives `empty`.
template <class Entry, class Before>
class QuadHeap {
 public:
  QuadHeap(Entry empty, size_t capacity, Before before = {}) : empty_(empty), before_(before) {
    entries_.reserve(capacity);
  }

  bool Empty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

  void Push(const Entry& entry) {
    size_t i = entries_.size();
    entries_.push_back(entry);
    while (i > 0) {
      const size_t parent = (i - 1) / 4;
      if (!before_(entries_[i], entries_[parent])) break;
      std::swap(entries_[i], entries_[parent]);
      i = parent;
    }
  }

  Entry Pop() {
    if (entries_.empty()) return empty_;
    const Entry top = entries_.front();
    const Entry last = entries_.back();
    entries_.pop_back();
    if (entries_.empty()) return top;
    size_t i = 0;
    for (;;) {
      size_t best = i;
      const Entry* best_entry = &last;
      for (size_t child = 4 * i + 1; child <= 4 * i + 4 && child < entries_.size(); ++child) {
        if (before_(entries_[child], *best_entry)) best = child, best_entry = &entries_[child];
      }
      if (best == i) break;
      entries_[i] = entries_[best];
      i = best;
    }
    entries_[i] = last;
    return top;
  }

 private:
  std::vector<Entry> entries_;
  Entry empty_;
  Before before_;
};

/// An entry of a `PairHeap`: a priority and what it stands for.
template <class Payload>
struct PriorityPair {
  double priority;
  Payload payload;
};

template <class Payload>
struct LowerPriority {
  bool operator()(const PriorityPair<Payload>& a, const PriorityPair<Payload>& b) const {
    return a.priority < b.priority;
  }
};

/// The least priority first.
template <class Payload>
using PairHeap = QuadHeap<PriorityPair<Payload>, LowerPriority<Payload>>;

/// An entry of a `RankedPairHeap`: on equal priorities, the lower rank comes first.
template <class Payload>
struct RankedPair {
  float priority;
  int32_t rank;
  Payload payload;
};

template <class Payload>
struct LowerPriorityThenRank {
  bool operator()(const RankedPair<Payload>& a, const RankedPair<Payload>& b) const {
    return a.priority < b.priority || (a.priority == b.priority && a.rank < b.rank);
  }
};

/// The least priority first, and of equal ones the lowest rank.
template <class Payload>
using RankedPairHeap = QuadHeap<RankedPair<Payload>, LowerPriorityThenRank<Payload>>;

}  // namespace kovu
