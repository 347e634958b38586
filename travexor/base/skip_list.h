#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <memory_resource>
#include <utility>

#include "platform/framework/random_generator.h"

namespace kovu {

/// Thrown when a skip list is full.
struct SkipListError : std::bad_alloc {};

/// An ordered collection that shrinks only from its end. Each search starts where the last one ended, so nearby keys
/// cost little. Equal elements are allowed: a new one goes before the others. `Less` compares elements with elements
/// and with search keys. Callers may change an element, but not its place in the order.
template <class T, class Less = std::less<>>
class SkipList {
  struct Node;
  /// The links of a node, or of the head: one for each of its levels.
  using Links = Node**;

  struct Node {
    T value;
    Links links;
    int levels;
  };

 public:
  using value_type = T;

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    iterator() = default;
    explicit iterator(Node* node) : node_(node) {}

    T& operator*() const { return node_->value; }
    T* operator->() const { return &node_->value; }
    iterator& operator++() { return *this = iterator(node_->links[0]); }
    iterator operator++(int) { return std::exchange(*this, std::next(*this)); }
    bool operator==(const iterator&) const = default;

   private:
    Node* node_ = nullptr;
  };

  explicit SkipList(Less less = {}) : less_(std::move(less)) {}
  SkipList(const SkipList&) = delete;
  SkipList& operator=(const SkipList&) = delete;
  ~SkipList() { std::destroy(begin(), end()); }

  /// The first element that is not before `key`, or end().
  template <class Key>
  iterator Find(const Key& key, bool* exact = nullptr) {
    MoveFingersTo(key);
    Node* found = LinksOf(fingers_[0])[0];
    if (exact) *exact = found && !less_(key, found->value);
    return iterator(found);
  }

  iterator Insert(T value) {
    if (size_ >= std::numeric_limits<int32_t>::max()) throw SkipListError();
    MoveFingersTo(value);
    Node* node = TakeFreeNode(std::move(value));
    for (int level = 0; level < node->levels; ++level) {
      node->links[level] = std::exchange(LinksOf(fingers_[level])[level], node);
    }
    ++size_;
    return iterator(node);
  }

  /// The last element. The list must not be empty.
  T& SeekLast() {
    Node* node = nullptr;
    for (int level = kLevels; level-- > 0;) {
      while (LinksOf(node)[level] && LinksOf(node)[level]->links[0]) node = LinksOf(node)[level];
      fingers_[level] = node;
    }
    return LinksOf(node)[0]->value;
  }

  /// Its node serves a later insertion.
  void RemoveLast() {
    std::destroy_at(&SeekLast());
    Node* last = LinksOf(fingers_[0])[0];
    for (int level = 0; level < last->levels; ++level) LinksOf(fingers_[level])[level] = nullptr;
    last->links[0] = std::exchange(free_nodes_, last);
    --size_;
  }

  /// Keeps only the first `limit` elements, and says whether the new one is among them.
  bool InsertBounded(T value, size_t limit) {
    if (size_ >= limit && Find(value) == end()) return false;
    Insert(std::move(value));
    if (size_ > limit) RemoveLast();
    return true;
  }

  void Clear() {
    std::destroy(begin(), end());
    chunks_.release();
    head_ = fingers_ = {};
    free_nodes_ = nullptr;
    size_ = 0;
  }

  template <class Key>
  iterator find(const Key& key) {
    bool exact = false;
    const iterator found = Find(key, &exact);
    return exact ? found : end();
  }
  template <class Key>
  iterator lower_bound(const Key& key) {
    return Find(key);
  }
  iterator insert(T value) { return Insert(std::move(value)); }
  iterator begin() const { return iterator(head_[0]); }
  iterator end() const { return {}; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  static constexpr int kLevels = 12;

  /// Seven nodes in eight have one level; a quarter of the nodes on each further level reach the next.
  static constexpr std::array<double, kLevels> kLevelOdds = {1 - 0x1p-3,  1 - 0x1p-5,  1 - 0x1p-7,  1 - 0x1p-9,
                                                             1 - 0x1p-11, 1 - 0x1p-13, 1 - 0x1p-15, 1 - 0x1p-17,
                                                             1 - 0x1p-19, 1 - 0x1p-21, 1 - 0x1p-23, 1};

  Links LinksOf(Node* node) { return node ? node->links : head_.data(); }

  Node* TakeFreeNode(T&& value) {
    if (Node* node = free_nodes_) {
      std::construct_at(&node->value, std::move(value));
      free_nodes_ = node->links[0];
      return node;
    }
    const int levels = generator_.RandomIndex(kLevelOdds) + 1;
    std::pmr::polymorphic_allocator<> allocator(&chunks_);
    Node* node = allocator.allocate_object<Node>();
    return new (node) Node{std::move(value), allocator.allocate_object<Node*>(levels), levels};
  }

  /// Climbs to the lowest level at which the key lies between the finger and its successor, and descends from there.
  template <class Key>
  void MoveFingersTo(const Key& key) {
    const auto before_key = [&](const Node* node) { return node && less_(node->value, key); };
    const auto in_place = [&](int level) {
      Node* finger = fingers_[level];
      return (!finger || before_key(finger)) && !before_key(LinksOf(finger)[level]);
    };
    int level = 0;
    while (level < kLevels && !in_place(level)) ++level;
    Node* node = level < kLevels ? fingers_[level] : nullptr;
    while (level-- > 0) {
      while (before_key(LinksOf(node)[level])) node = LinksOf(node)[level];
      fingers_[level] = node;
    }
  }

  [[no_unique_address]] Less less_;
  std::pmr::monotonic_buffer_resource chunks_;
  std::array<Node*, kLevels> head_{};
  /// On each level, the last node before the key of the latest search; null stands for the head.
  std::array<Node*, kLevels> fingers_{};
  Node* free_nodes_ = nullptr;
  RandomGenerator generator_;
  size_t size_ = 0;
};

}  // namespace kovu
