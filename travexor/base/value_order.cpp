/*
 * Compares by kind first and by value only within one kind, so values of different kinds are not
 * converted to each other.
 */
#include "travexor/base/value_order.h"

#include "platform/framework/text.h"

namespace kovu {
namespace {

enum class Rank { kNull, kInteger, kText, kOther };

Rank RankOf(const Variant& value) {
  if (!value.HasValue()) return Rank::kNull;
  if (value.Type() == VT_I2 || value.Type() == VT_I4) return Rank::kInteger;
  return value.IsText() ? Rank::kText : Rank::kOther;
}

template <class T>
int Compare(T a, T b) {
  // Gives 1, 0 or -1 without subtracting the values, which could overflow for distant integers.
  return (a > b) - (a < b);
}

}  // namespace

int CompareVariantValues(const Variant& a, const Variant& b) {
  const Rank rank = RankOf(a);
  if (rank != RankOf(b)) return Compare(rank, RankOf(b));
  if (rank == Rank::kInteger) return Compare(a.ToInt32(), b.ToInt32());
  return rank == Rank::kText ? CompareNoCase(a.Text(), b.Text()) : 0;
}

}  // namespace kovu
