/*
 * Keeps both caches as skip lists sorted by key, with the value held beside the key in the same
 * entry. Keys are added first without a value, then Resolve or Attach fills in those that were
 * asked for, and the lookups read the result. Filling never adds a key, so features nobody
 * referred to are turned away with false.
 */
#include "travexor/netdata/turns/alternate_id_caches.h"

#include <limits>

#include "platform/framework/text.h"

namespace kovu {
namespace {

enum class IdKind { kNumber, kDate, kText, kOther };

IdKind KindOf(const Variant& value) {
  if (value.IsNumber() || value.Type() == VT_BOOL) return IdKind::kNumber;
  if (value.Type() == VT_DATE) return IdKind::kDate;
  if (value.IsText()) return IdKind::kText;
  return IdKind::kOther;
}

template <class T>
int Compare(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

int CompareNumbers(const Variant& a, const Variant& b) {
  // Two integers compare as 64-bit integers, because a double cannot tell 9007199254740993 from
  // 9007199254740992. With a real on either side both go through double, so 12 equals 12.0.
  if (a.IsInteger() && b.IsInteger()) return Compare(a.ToInt64(), b.ToInt64());
  return Compare(a.ToDouble(), b.ToDouble());
}

int CompareIds(const Variant& a, const Variant& b) {
  const IdKind kind = KindOf(a);
  // Kinds are compared first, so the number 12 and the text "12" are different keys, and the
  // switch sees two values of one kind.
  if (const int by_kind = Compare(kind, KindOf(b))) return by_kind;
  switch (kind) {
    case IdKind::kNumber:
      return CompareNumbers(a, b);
    case IdKind::kDate:
      return Compare(a.ToDouble(), b.ToDouble());
    case IdKind::kText:
      return CompareNoCase(a.Text(), b.Text());
    case IdKind::kOther:
      break;
  }
  if (const int by_type = Compare(a.Type(), b.Type())) return by_type;
  return a == b ? 0 : Compare(a.ToString(), b.ToString());
}

}  // namespace

bool AlternateIdLess::operator()(const Variant& a, const Variant& b) const { return CompareIds(a, b) < 0; }

VariantIDEdgeCache::Edge* VariantIDEdgeCache::Find(int32_t class_id, const Variant& alternate_id) const {
  bool exact = false;
  const auto edge = edges_.Find(Edge{class_id, alternate_id}, &exact);
  // The search also yields a place when the key is absent; `exact` tells whether the entry there
  // is the key itself.
  return exact ? &*edge : nullptr;
}

void VariantIDEdgeCache::Add(int32_t class_id, const Variant& alternate_id) {
  if (IsAlternateId(alternate_id) && !Find(class_id, alternate_id)) edges_.Insert({class_id, alternate_id});
}

bool VariantIDEdgeCache::Resolve(int32_t class_id, const Variant& alternate_id, int32_t feature_id) {
  Edge* edge = IsAlternateId(alternate_id) ? Find(class_id, alternate_id) : nullptr;
  // Changing the entry in place is allowed because EdgeLess ignores feature_id, so the order of
  // the list stays intact. The key fields must not be changed this way.
  if (edge) edge->feature_id = feature_id;
  return edge != nullptr;
}

int32_t VariantIDEdgeCache::FeatureOf(int32_t class_id, const Variant& alternate_id) const {
  const Edge* edge = IsAlternateId(alternate_id) ? Find(class_id, alternate_id) : nullptr;
  return edge ? edge->feature_id : kUnresolved;
}

AltIDEdgeCache::Edge* AltIDEdgeCache::Find(int32_t class_id, int32_t feature_id) const {
  bool exact = false;
  const auto edge = edges_.Find(Edge{class_id, feature_id}, &exact);
  return exact ? &*edge : nullptr;
}

void AltIDEdgeCache::Add(int32_t class_id, int32_t feature_id) {
  if (!Find(class_id, feature_id)) edges_.Insert({class_id, feature_id});
}

bool AltIDEdgeCache::Attach(int32_t class_id, int32_t feature_id, Variant alternate_id) {
  Edge* edge = Find(class_id, feature_id);
  if (edge) edge->alternate_id = std::move(alternate_id);
  return edge != nullptr;
}

const Variant* AltIDEdgeCache::AlternateIdOf(int32_t class_id, int32_t feature_id) const {
  const Edge* edge = Find(class_id, feature_id);
  // A key that was added but never attached still holds an empty variant, and is reported like one
  // that is absent.
  return edge && !edge->alternate_id.IsEmpty() ? &edge->alternate_id : nullptr;
}

std::vector<int32_t> AltIDEdgeCache::FeaturesOf(int32_t class_id) const {
  std::vector<int32_t> features;
  // Starts at the lowest possible object ID, hence at the first key of the class, and stops where
  // the class changes. Keys (3, 7), (3, 9) and (5, 1) give 7 and 9 for class 3.
  for (auto edge = edges_.Find(Edge{class_id, std::numeric_limits<int32_t>::min()});
       edge != edges_.end() && edge->class_id == class_id; ++edge) {
    features.push_back(edge->feature_id);
  }
  return features;
}

}  // namespace kovu
