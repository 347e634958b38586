#include "travexor/netdata/turns/alternate_id_caches.h"

#include <limits>

#include "platform/framework/text.h"

namespace kovu {
namespace {

/// A cache holds at most this many keys, as the 32-bit counts of the tools require.
constexpr size_t kMostKeys = std::numeric_limits<int32_t>::max();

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
  if (a.IsInteger() && b.IsInteger()) return Compare(a.ToInt64(), b.ToInt64());
  return Compare(a.ToDouble(), b.ToDouble());
}

int CompareIds(const Variant& a, const Variant& b) {
  const IdKind kind = KindOf(a);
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

void CheckRoom(size_t size) {
  if (size >= kMostKeys) throw HrException(E_OUTOFMEMORY, L"The cache of edges holds as many keys as it can.");
}

}  // namespace

bool AlternateIdLess::operator()(const Variant& a, const Variant& b) const { return CompareIds(a, b) < 0; }

void VariantIDEdgeCache::Add(int32_t class_id, const Variant& alternate_id) {
  if (!IsAlternateId(alternate_id)) return;
  CheckRoom(edges_.size());
  edges_.try_emplace({class_id, alternate_id}, kUnresolved);
}

bool VariantIDEdgeCache::Resolve(int32_t class_id, const Variant& alternate_id, int32_t feature_id) {
  if (!IsAlternateId(alternate_id)) return false;
  const auto edge = edges_.find({class_id, alternate_id});
  if (edge == edges_.end()) return false;
  edge->second = feature_id;
  return true;
}

int32_t VariantIDEdgeCache::FeatureOf(int32_t class_id, const Variant& alternate_id) const {
  if (!IsAlternateId(alternate_id)) return kUnresolved;
  const auto edge = edges_.find({class_id, alternate_id});
  return edge == edges_.end() ? kUnresolved : edge->second;
}

void AltIDEdgeCache::Add(int32_t class_id, int32_t feature_id) {
  CheckRoom(edges_.size());
  edges_.try_emplace({class_id, feature_id});
}

bool AltIDEdgeCache::Attach(int32_t class_id, int32_t feature_id, Variant alternate_id) {
  const auto edge = edges_.find({class_id, feature_id});
  if (edge == edges_.end()) return false;
  edge->second = std::move(alternate_id);
  return true;
}

const Variant* AltIDEdgeCache::AlternateIdOf(int32_t class_id, int32_t feature_id) const {
  const auto edge = edges_.find({class_id, feature_id});
  return edge == edges_.end() || edge->second.IsEmpty() ? nullptr : &edge->second;
}

std::vector<int32_t> AltIDEdgeCache::FeaturesOf(int32_t class_id) const {
  std::vector<int32_t> features;
  const auto first = edges_.lower_bound({class_id, std::numeric_limits<int32_t>::min()});
  for (auto edge = first; edge != edges_.end() && edge->first.class_id == class_id; ++edge) {
    features.push_back(edge->first.feature_id);
  }
  return features;
}

}  // namespace kovu
