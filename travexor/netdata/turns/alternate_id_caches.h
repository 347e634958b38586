#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/variant.h"
#include "travexor/base/skip_list.h"

// The two caches through which the alternate-ID tools read each turn and each edge feature once.
namespace kovu {

/// The order of alternate IDs. Numbers of any width compare by value, so 12 as a 16-, 32- or 64-bit integer or as a
/// real is one ID; texts, GUIDs among them, compare without regard to case; dates by their value. Values of different
/// kinds are ordered by kind, and never equal.
struct AlternateIdLess {
  bool operator()(const Variant& a, const Variant& b) const;
};

/// Whether an alternate ID is one: neither empty nor null.
inline bool IsAlternateId(const Variant& value) { return value.HasValue(); }

/// From an edge's source and alternate ID to the object ID of the edge feature that carries it. It holds at most 2^31 -
/// 1 keys, and throws SkipListError beyond.
class VariantIDEdgeCache {
 public:
  static constexpr int32_t kUnresolved = -1;

  /// Adds the key with the feature kUnresolved, unless it is there. An ID that is empty or null adds nothing.
  void Add(int32_t class_id, const Variant& alternate_id);
  /// Gives a key that was added its feature, and returns whether there was one. The last feature given wins.
  bool Resolve(int32_t class_id, const Variant& alternate_id, int32_t feature_id);
  /// kUnresolved for a key that was not added or not resolved.
  int32_t FeatureOf(int32_t class_id, const Variant& alternate_id) const;

  size_t size() const { return edges_.size(); }

 private:
  struct Edge {
    int32_t class_id;
    Variant alternate_id;
    int32_t feature_id = kUnresolved;
  };
  struct EdgeLess {
    bool operator()(const Edge& a, const Edge& b) const {
      if (a.class_id != b.class_id) return a.class_id < b.class_id;
      return AlternateIdLess()(a.alternate_id, b.alternate_id);
    }
  };

  /// Null when the key is not there.
  Edge* Find(int32_t class_id, const Variant& alternate_id) const;

  // A search moves the list's place, which is no change of its content.
  mutable SkipList<Edge, EdgeLess> edges_;
};

/// From an edge feature, by its source's class ID and its object ID, to its alternate ID. Keys are in order of class
/// ID and then object ID. It holds at most 2^31 - 1 keys, and throws SkipListError beyond.
class AltIDEdgeCache {
 public:
  /// Adds the key without an ID, unless it is there.
  void Add(int32_t class_id, int32_t feature_id);
  /// Gives a key that was added its alternate ID, and returns whether there was one.
  bool Attach(int32_t class_id, int32_t feature_id, Variant alternate_id);
  /// Null for a key that was not added, or whose feature was not read.
  const Variant* AlternateIdOf(int32_t class_id, int32_t feature_id) const;
  /// The object IDs of the keys of one source, in ascending order.
  std::vector<int32_t> FeaturesOf(int32_t class_id) const;

  size_t size() const { return edges_.size(); }

 private:
  struct Edge {
    int32_t class_id;
    int32_t feature_id;
    /// Empty until the feature is read.
    Variant alternate_id;
  };
  struct EdgeLess {
    bool operator()(const Edge& a, const Edge& b) const {
      return std::pair(a.class_id, a.feature_id) < std::pair(b.class_id, b.feature_id);
    }
  };

  Edge* Find(int32_t class_id, int32_t feature_id) const;

  mutable SkipList<Edge, EdgeLess> edges_;
};

}  // namespace kovu
