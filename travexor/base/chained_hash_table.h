/*
 * Stores entries in singly linked chains under a fixed series of bucket counts, with the table
 * owning each node. Lookup, insertion and removal walk a chain by one rule: pass lower hashes, and
 * equal hashes with another key, so the walk ends on the key or on the place where it belongs. A
 * node that has the wanted hash at that point therefore has the wanted key too. Inserting may
 * enlarge the bucket array, which relinks the nodes without copying them.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kovu {

inline constexpr uint32_t kBucketCounts[] = {
    3,       7,       11,       23,       47,       97,        193,       383,       769,       1531,
    3067,    6143,    12281,    24571,    49157,    98299,     196613,    393209,    786433,    1572869,
    3145721, 6291449, 12582917, 25165813, 50331653, 100663291, 201326611, 402653189, 805306357, 1610612741};

/// A hash map with the members of std::unordered_map and a fixed order of iteration, which decides ties in the
/// solvers: bucket by bucket, each chain by ascending hash. A new key goes behind the keys of its hash, and each growth
/// reverses the keys of one hash. Entries never move. `Keys` names the key types and gives the hash.
template <class Keys, class Value>
class ChainedMap {
 public:
  using key_type = typename Keys::Key;
  using mapped_type = Value;
  using value_type = std::pair<const key_type, Value>;
  using KeyView = typename Keys::View;

 private:
  struct Node {
    value_type entry;
    Node* next;
    // Kept so that neither a walk nor Grow has to compute the hashes of stored keys again.
    uint32_t hash;
  };

  // The end is a null node, so a default iterator equals the end of any map. After a growth an
  // iterator still points to its entry but goes on in the new order.
  template <class Entry>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::remove_const_t<Entry>;
    using difference_type = std::ptrdiff_t;
    using pointer = Entry*;
    using reference = Entry&;

    Iterator() = default;
    Iterator(const ChainedMap* map, Node* node) : map_(map), node_(node) {}

    Entry& operator*() const { return node_->entry; }
    Entry* operator->() const { return &node_->entry; }
    Iterator& operator++() {
      // The next node is read from the current one, so step on before erasing an entry.
      node_ = node_->next ? node_->next : map_->FirstFrom(node_->hash % map_->buckets_.size() + 1);
      return *this;
    }
    Iterator operator++(int) { return std::exchange(*this, std::next(*this)); }
    bool operator==(const Iterator& other) const { return node_ == other.node_; }

   private:
    const ChainedMap* map_ = nullptr;
    Node* node_ = nullptr;
  };

 public:
  using iterator = Iterator<value_type>;
  using const_iterator = Iterator<const value_type>;

  explicit ChainedMap(int32_t expected_count = 0, double load_factor = 0.667) : load_factor_(load_factor) {
    // For 100 expected entries this asks for 149 buckets and takes 193, whose threshold of 128
    // leaves room without growing. A load factor of 0 skips the division.
    const auto wanted = static_cast<int64_t>(load_factor != 0 ? expected_count / load_factor : expected_count);
    while (CanGrow() && kBucketCounts[prime_index_] < wanted) ++prime_index_;
    buckets_.resize(kBucketCounts[prime_index_]);
  }
  // Swapping with a default map leaves `other` empty but usable. Declaring the moves also rules
  // out copies, which would delete the same nodes twice.
  ChainedMap(ChainedMap&& other) : ChainedMap() { swap(other); }
  // The old entries of this map pass to `other` and live until it is cleared or destroyed.
  ChainedMap& operator=(ChainedMap&& other) noexcept {
    swap(other);
    return *this;
  }
  ~ChainedMap() { Clear(); }

  /// The key's value, or null.
  Value* Find(KeyView key) { return ValueOf(FindNode(key)); }
  const Value* Find(KeyView key) const { return ValueOf(FindNode(key)); }

  /// Adds the key unless it is there already, and says whether it did.
  bool Insert(KeyView key, Value value) { return try_emplace(key, std::move(value)).second; }

  /// True when the key was there already.
  bool InsertOrUpdate(KeyView key, Value value) {
    const auto [entry, added] = try_emplace(key, std::move(value));
    // try_emplace takes the value only when it adds the key, so it is still whole here.
    if (!added) entry->second = std::move(value);
    return !added;
  }

  /// Keeps the bucket count.
  void Clear() {
    for (Node*& head : buckets_) {
      while (head) delete std::exchange(head, head->next);
    }
    size_ = 0;
  }

  template <class... Args>
  std::pair<iterator, bool> try_emplace(KeyView key, Args&&... args) {
    const uint32_t hash = Keys::Hash(key);
    Node*& link = LinkTo(key, hash);
    if (link && link->hash == hash) return {{this, link}, false};
    // The old link becomes the next node before it is overwritten. `node` is kept because Grow
    // relinks the chains, after which `link` may no longer lead to it.
    Node* node = link = new Node{
        {std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(std::forward<Args>(args)...)},
        link,
        hash};
    // Compares the size before this entry. At a load factor of 0.667, 3 buckets have a threshold
    // of 2, so the third entry brings 7 buckets and the fifth brings 11.
    if (size_++ >= Threshold() && CanGrow()) Grow();
    return {{this, node}, true};
  }

  size_t erase(KeyView key) {
    const uint32_t hash = Keys::Hash(key);
    Node*& link = LinkTo(key, hash);
    if (!link || link->hash != hash) return 0;
    // `link` is the bucket head or a node's next, so the same step unlinks from either place.
    delete std::exchange(link, link->next);
    --size_;
    return 1;
  }

  // A missing key is added with a value-initialized value.
  Value& operator[](KeyView key) { return try_emplace(key).first->second; }
  Value& at(KeyView key) { return Existing(key); }
  const Value& at(KeyView key) const { return Existing(key); }
  iterator find(KeyView key) { return {this, FindNode(key)}; }
  const_iterator find(KeyView key) const { return {this, FindNode(key)}; }
  bool contains(KeyView key) const { return FindNode(key) != nullptr; }
  iterator begin() { return {this, FirstFrom(0)}; }
  iterator end() { return {}; }
  const_iterator begin() const { return {this, FirstFrom(0)}; }
  const_iterator end() const { return {}; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t bucket_count() const { return buckets_.size(); }
  void clear() { Clear(); }

  void swap(ChainedMap& other) noexcept {
    std::swap(buckets_, other.buckets_);
    std::swap(prime_index_, other.prime_index_);
    std::swap(size_, other.size_);
    std::swap(load_factor_, other.load_factor_);
  }

 private:
  static Value* ValueOf(Node* node) { return node ? &node->entry.second : nullptr; }
  static bool LiesBefore(const Node* node, KeyView key, uint32_t hash) {
    return node && (node->hash < hash || (node->hash == hash && node->entry.first != key));
  }

  bool CanGrow() const { return prime_index_ + 1 < std::size(kBucketCounts); }
  size_t Threshold() const { return static_cast<size_t>(static_cast<double>(buckets_.size()) * load_factor_); }
  uint32_t BucketOf(uint32_t hash) const { return hash % static_cast<uint32_t>(buckets_.size()); }

  /// The link that leads to the key's node, or in which that node belongs.
  Node*& LinkTo(KeyView key, uint32_t hash) {
    Node** link = &buckets_[BucketOf(hash)];
    while (LiesBefore(*link, key, hash)) link = &(*link)->next;
    return *link;
  }

  Node* FindNode(KeyView key) const {
    const uint32_t hash = Keys::Hash(key);
    Node* node = buckets_[BucketOf(hash)];
    while (LiesBefore(node, key, hash)) node = node->next;
    return node && node->hash == hash ? node : nullptr;
  }

  Value& Existing(KeyView key) const {
    Node* node = FindNode(key);
    if (!node) throw std::out_of_range("The key is not in the table.");
    return node->entry.second;
  }

  Node* FirstFrom(size_t bucket) const {
    while (bucket < buckets_.size() && !buckets_[bucket]) ++bucket;
    return bucket < buckets_.size() ? buckets_[bucket] : nullptr;
  }

  void Grow() {
    // The new array is allocated first, so a failure leaves the old buckets in place.
    const std::vector<Node*> old = std::exchange(buckets_, std::vector<Node*>(kBucketCounts[prime_index_ + 1]));
    ++prime_index_;
    for (Node* chain : old) {
      while (chain) {
        Node* node = std::exchange(chain, chain->next);
        Node** link = &buckets_[BucketOf(node->hash)];
        while (*link && (*link)->hash < node->hash) link = &(*link)->next;
        // Stopping at an equal hash puts each node ahead of its equals: A, B, C of one hash come
        // out as C, B, A.
        node->next = std::exchange(*link, node);
      }
    }
  }

  std::vector<Node*> buckets_;
  size_t prime_index_ = 0;
  size_t size_ = 0;
  double load_factor_;
};

/// Sixteen consecutive IDs share a hash, and so lie together in one chain.
struct IdKeys {
  using Key = uint32_t;
  using View = uint32_t;
  // IDs 32 to 47 all give 2.
  static uint32_t Hash(uint32_t key) { return key >> 4; }
};

/// Values by 32-bit ID.
template <class Value>
using ChainedHashTable = ChainedMap<IdKeys, Value>;

}  // namespace kovu
