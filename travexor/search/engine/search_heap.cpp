/*
 * Queues search records by cost in a flat array whose nodes have up to four children, beside a
 * hash table chained through the records themselves. Insertion finds a queued twin by hash and
 * then its heap node through the position stored in the record, so no scan is needed. Every move
 * of a node must go through Place, which keeps that position true.
 */
#include "travexor/search/engine/search_heap.h"

#include <algorithm>
#include <utility>

namespace kovu::astar {
namespace {

constexpr size_t kArity = 4;
constexpr uint32_t SearchHeapPrimes[] = {911,   1669,  3221,   6287,   12451,  24749,
                                         49331, 98467, 196751, 393383, 786589, 1573021};

}  // namespace

SearchRecord*& SearchHeap::BucketOf(const SearchRecord& record) {
  const uint32_t hash = record.arc + (record.IsInsideTurn() ? record.pending << 8 : 0);
  return buckets_[hash % static_cast<uint32_t>(buckets_.size())];
}

SearchRecord*& SearchHeap::LinkTo(const SearchRecord& record) {
  SearchRecord** link = &BucketOf(record);
  while (*link && (*link)->Identity() != record.Identity()) link = &(*link)->next_in_bucket;
  return *link;
}

SearchHeap::Insertion SearchHeap::Insert(SearchRecord* record) {
  // The first insertion finds 0 >= 0 and so makes 911 buckets before BucketOf divides by their
  // number; the table next grows at 455 queued records.
  if (nodes_.size() >= buckets_.size() / 2) Rehash();
  const HeapNode node{record->Cost(), record};
  SearchRecord*& link = LinkTo(*record);
  SearchRecord* twin = link;
  // A full tie also rejects the newcomer, so the queued record stays.
  if (twin && !(node < nodes_[twin->heap_position])) return {Outcome::kRejected, record};

  if (!twin) nodes_.push_back(node);
  peak_size_ = std::max(peak_size_, nodes_.size());
  record->next_in_bucket = twin ? twin->next_in_bucket : nullptr;
  link = record;
  // A replacement is strictly less than its twin, so it can only move up from there.
  SiftUp(twin ? twin->heap_position : nodes_.size() - 1, node);
  return {twin ? Outcome::kReplaced : Outcome::kInserted, twin};
}

SearchRecord* SearchHeap::PopMin() {
  if (nodes_.empty()) return nullptr;
  SearchRecord* least = nodes_.front().record;
  LinkTo(*least) = least->next_in_bucket;
  const HeapNode last = nodes_.back();
  nodes_.pop_back();
  if (!nodes_.empty()) SiftDown(last);
  return least;
}

void SearchHeap::Reset() {
  // Clearing a whole bucket is enough, as its chain holds queued records only.
  for (const HeapNode& node : nodes_) BucketOf(*node.record) = nullptr;
  nodes_.clear();
  peak_size_ = 0;
}

void SearchHeap::Rehash() {
  const uint32_t* prime = std::ranges::upper_bound(SearchHeapPrimes, buckets_.size());
  if (prime == std::end(SearchHeapPrimes)) return;
  buckets_.assign(*prime, nullptr);
  for (const HeapNode& node : nodes_) node.record->next_in_bucket = std::exchange(BucketOf(*node.record), node.record);
}

void SearchHeap::Place(size_t position, HeapNode node) {
  nodes_[position] = node;
  node.record->heap_position = static_cast<uint32_t>(position);
}

void SearchHeap::SiftUp(size_t position, HeapNode node) {
  while (position > 0) {
    // Position 7 has parent (7 - 1) / 4 = 1, whose children are 5 to 8.
    const size_t parent = (position - 1) / kArity;
    if (!(node < nodes_[parent])) break;
    Place(std::exchange(position, parent), nodes_[parent]);
  }
  Place(position, node);
}

void SearchHeap::SiftDown(HeapNode node) {
  size_t hole = 0;
  for (size_t first = 1; first < nodes_.size(); first = kArity * hole + 1) {
    const auto least =
        std::min_element(nodes_.begin() + first, nodes_.begin() + std::min(first + kArity, nodes_.size()));
    if (!(*least < node)) break;
    Place(std::exchange(hole, least - nodes_.begin()), *least);
  }
  Place(hole, node);
}

}  // namespace kovu::astar
