#pragma once

#include <cstddef>
#include <vector>

#include "travexor/search/engine/search_record.h"

namespace kovu::astar {

/// A four-way heap of records by cost, with a hash index that keeps one record of each identity. It owns none of them.
class SearchHeap {
 public:
  enum class Outcome { kRejected, kInserted, kReplaced };

  struct Insertion {
    Outcome outcome;
    /// The record that is not queued, the new or the replaced one; null when there is none.
    SearchRecord* loser;
  };

  Insertion Insert(SearchRecord* record);
  /// Null when the heap is empty.
  SearchRecord* PopMin();
  /// Takes time in proportion to the records still queued, which must still exist.
  void Reset();

  size_t size() const { return nodes_.size(); }
  size_t peak_size() const { return peak_size_; }
  /// In heap order.
  const SearchRecord& operator[](size_t position) const { return *nodes_[position].record; }

 private:
  struct HeapNode {
    double cost;
    SearchRecord* record;

    bool operator<(const HeapNode& other) const {
      return cost != other.cost ? cost < other.cost : record->TieOrder() < other.record->TieOrder();
    }
  };

  SearchRecord*& BucketOf(const SearchRecord& record);
  /// The link that leads to the queued record of this identity, or the null link at the end of its bucket.
  SearchRecord*& LinkTo(const SearchRecord& record);
  void Rehash();
  void Place(size_t position, HeapNode node);
  void SiftUp(size_t position, HeapNode node);
  void SiftDown(HeapNode node);

  std::vector<HeapNode> nodes_;
  std::vector<SearchRecord*> buckets_;
  size_t peak_size_ = 0;
};

}  // namespace kovu::astar
