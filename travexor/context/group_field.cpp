/*
 * Decides which fields can hold a group or a sequence, and keeps the highest sequence number of
 * each group. The constructor settles a valid default and, for a coded domain, the fixed set of
 * groups. Normalize maps a group to its key, so that null and empty text share one count in a
 * nullable field, and NextSequence and NoteSequence reach the counts through CountOf.
 */
#include "travexor/context/group_field.h"

#include <algorithm>

namespace kovu {
namespace {

bool IsEmptyText(const Variant& value) { return value.IsText() && value.Text().empty(); }

}  // namespace

bool CanBeSequenceField(const Field& field) { return field.ValueType() == VT_I2 || field.ValueType() == VT_I4; }

bool CanBeGroupField(const Field& field) { return CanBeSequenceField(field) || field.ValueType() == VT_BSTR; }

// Empty text is null only where the field takes nulls; elsewhere it is a value, which
// IsDefaultValue accepts as the default.
bool GroupDefault::IsNull(const Variant& group) const { return !group.HasValue() || (nullable && IsEmptyText(group)); }

bool GroupDefault::IsDefaultValue(const Variant& group) const {
  if (IsNull(group)) return IsNull(value);
  return IsEmptyText(group) || CompareVariantValues(group, value) == 0;
}

GroupFieldState::GroupFieldState(const Field& field)
    : value_type_(field.ValueType()), default_{field.default_value, field.nullable} {
  // ValidDefault reads default_ through Normalize, so the field's own default and nullability must
  // be in place before this.
  default_.value = ValidDefault(field);
  if (field.nullable) counts_[{Variant::Null()}] = 0;

  if (const auto coded = As<ICodedValueDomain>(field.domain)) {
    has_coded_values_ = true;
    for (int32_t i = 0; i < coded->CodeCount(); ++i) counts_[{Normalize(coded->CodeValue(i))}] = 0;
  } else if (const auto range = As<RangeDomain>(field.domain); range && CanBeSequenceField(field)) {
    const std::optional<int32_t> minimum = range->MinValue().TryInt32();
    const std::optional<int32_t> maximum = range->MaxValue().TryInt32();
    if (minimum && maximum) range_.emplace(*minimum, *maximum);
  }
}

Variant GroupFieldState::Normalize(Variant group) const {
  if (default_.IsNull(group)) return default_.nullable ? Variant::Null() : default_.value;
  group.TryChangeType(value_type_);
  return group;
}

Variant GroupFieldState::ValidDefault(const Field& field) const {
  const Variant given = Normalize(field.default_value);
  // Null passes only in a nullable field, another value only if the domain, where there is one,
  // has it. Failing that, a range of 5 to 10 turns a default of 3 into 5, and a field with neither
  // domain nor nulls gets empty text or 0.
  if (default_.IsNull(given) ? field.nullable : !field.domain || field.domain->MemberOf(given)) return given;

  const auto coded = As<ICodedValueDomain>(field.domain);
  if (coded && coded->CodeCount() > 0) return Normalize(coded->CodeValue(0));
  if (const auto range = As<RangeDomain>(field.domain)) return Normalize(range->MinValue());
  if (field.nullable) return Variant::Null();
  return Normalize(value_type_ == VT_BSTR ? Variant(L"") : Variant(0));
}

bool GroupFieldState::SetDefaultGroup(const Variant& group) {
  const bool is_null = default_.IsNull(group);
  // False means that nothing changed, which includes a group that is the default already.
  if (default_.IsDefaultValue(group) || (is_null && !default_.nullable)) return false;
  Variant normalized = Normalize(group);
  if (has_coded_values_ && !counts_.contains({normalized})) return false;
  if (range_ && !is_null) {
    const std::optional<int32_t> number = group.TryInt32();
    if (!number || *number < range_->first || *number > range_->second) return false;
  }
  default_.value = std::move(normalized);
  return true;
}

uint32_t* GroupFieldState::CountOf(const Variant& group) {
  const CategoryGroupValue key{Normalize(group)};
  if (!has_coded_values_) return &counts_[key];
  auto count = counts_.find(key);
  // A value outside the codes is counted with the default group.
  if (count == counts_.end() && !default_.IsDefaultValue(key.value)) count = counts_.find({default_.value});
  return count == counts_.end() ? nullptr : &count->second;
}

uint32_t GroupFieldState::NextSequence(const Variant& group) {
  uint32_t* count = CountOf(group);
  return count ? ++*count : 1;
}

uint32_t GroupFieldState::NoteSequence(const Variant& group, uint32_t sequence) {
  uint32_t* count = CountOf(group);
  // Never lowers the count: after 7, noting 3 still returns 7, and NextSequence then gives 8.
  return count ? *count = std::max(*count, sequence) : 0;
}

}  // namespace kovu
