#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "platform/store/field.h"
#include "travexor/base/value_order.h"

// The group field of an analysis class says which rows belong together, and the sequence field in which order.

namespace kovu {

bool CanBeSequenceField(const Field& field);
bool CanBeGroupField(const Field& field);

/// Which values of a group field stand for "no group" and for its default group.
struct GroupDefault {
  Variant value = Variant::Null();
  bool nullable = true;

  /// An empty text counts as null where the field allows null.
  bool IsNull(const Variant& group) const;
  /// An empty text counts as the default where the field does not allow null.
  bool IsDefaultValue(const Variant& group) const;
};

/// A group as a key: texts match without regard to case, and integers whatever their width.
struct CategoryGroupValue {
  Variant value;

  friend bool operator<(const CategoryGroupValue& a, const CategoryGroupValue& b) {
    return CompareVariantValues(a.value, b.value) < 0;
  }
};

/// Numbers the rows of each group while they are loaded. Where the field has coded values, any other value is counted
/// with the default group.
class GroupFieldState {
 public:
  /// For a class without a group field, in which every row is numbered under null.
  GroupFieldState() = default;
  explicit GroupFieldState(const Field& field);

  /// Always a value that the field's domain allows.
  const Variant& DefaultGroup() const { return default_.value; }
  /// False, with no change, for a value that the field does not allow or that is the default already.
  bool SetDefaultGroup(const Variant& group);

  /// The group in the field's type; for no group, null or, where the field does not allow that, the default.
  Variant Normalize(Variant group) const;

  /// The number for a row that has none: one above the highest of its group so far.
  uint32_t NextSequence(const Variant& group);
  /// Takes note of a row that has a number, and returns the highest of its group so far.
  uint32_t NoteSequence(const Variant& group, uint32_t sequence);

 private:
  Variant ValidDefault(const Field& field) const;
  /// Null when neither the group nor the default is one of the coded values.
  uint32_t* CountOf(const Variant& group);

  VarType value_type_ = VT_BSTR;
  GroupDefault default_;
  bool has_coded_values_ = false;
  std::optional<std::pair<int32_t, int32_t>> range_;
  std::map<CategoryGroupValue, uint32_t> counts_;
};

}  // namespace kovu
