/*
 * Sorts an analysis class by group, sequence and object ID. CreateTableSort picks the fields,
 * remembers their positions and hands out a sort that calls back into the same comparator. Because
 * Compare reads those positions, making a second sort with one comparator changes how the first
 * one orders its rows; use a comparator for each sort that must stay valid.
 */
#include "travexor/context/class_comparator.h"

#include "platform/store/table.h"
#include "travexor/context/class_helper.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

/// The field's position if it passes the test, else -1.
int IfUsable(const Fields& fields, int index, bool (*is_usable)(const Field&)) {
  // The index is tested first, since -1 stands for a missing field and must not reach the field
  // list.
  return index >= 0 && is_usable(fields[index]) ? index : -1;
}

}  // namespace

Ref<Cursor> TableSort::Rows(const QueryFilter& filter) const {
  return SortRows(*table->Search(filter), fields, callback);
}

HRESULT RZClassObjectComparator::CreateTableSort(Table* analysis_class, TableSort* sort) {
  if (!sort) return E_POINTER;
  if (!analysis_class) return E_INVALIDARG;
  return Guard([&] {
    ChooseFields(*analysis_class);
    *sort = {analysis_class, {}, this};
    const Fields& fields = *analysis_class->GetFields();
    for (const int index : {group_field_, sequence_field_}) {
      if (index >= 0) sort->fields.push_back({fields[index].name});
    }
    // The object ID comes last and settles ties between rows with equal group and sequence.
    sort->fields.push_back({analysis_class->IdFieldName()});
  });
}

void RZClassObjectComparator::ChooseFields(Table& table) {
  const Fields& fields = *table.GetFields();
  // Reset on each call, as the comparator may still hold positions from another table.
  group_field_ = sequence_field_ = -1;
  // A table without a definition is still ordered by a field that is called "Sequence".
  if (Is<IRZClass>(&table)) {
    const Ref<RZClassDefinition> definition = ClassDefinitionOf(table);
    group_field_ = IfUsable(fields, definition->GroupFieldIndex(), CanBeGroupField);
    sequence_field_ = IfUsable(fields, definition->SequenceFieldIndex(), CanBeSequenceField);
  }
  // Also reached by an analysis class whose definition names no usable sequence field.
  if (sequence_field_ < 0) sequence_field_ = IfUsable(fields, fields.Find(kSequenceField), CanBeSequenceField);
  if (group_field_ >= 0) group_default_ = {fields[group_field_].default_value, fields[group_field_].nullable};
}

int RZClassObjectComparator::Compare(const Variant& a, const Variant& b, int field_index, int) {
  if (field_index == group_field_) return CompareGroups(a, b);
  // Fields other than group and sequence, such as the object ID, are left to the sort's own order.
  return field_index == sequence_field_ ? CompareVariantValues(a, b) : kUsualOrder;
}

int RZClassObjectComparator::CompareGroups(const Variant& a, const Variant& b) const {
  // Default is tested before null, which fixes their order. If a alone is early the result is 0 -
  // 1 = -1, so a comes first; if both are, it is 0.
  for (const auto comes_early : {&GroupDefault::IsDefaultValue, &GroupDefault::IsNull}) {
    const bool a_early = (group_default_.*comes_early)(a);
    const bool b_early = (group_default_.*comes_early)(b);
    if (a_early || b_early) return b_early - a_early;
  }
  return CompareVariantValues(a, b);
}

Ref<Cursor> RowsInSequence(Table& analysis_class, const QueryFilter& filter) {
  // The sort's callback reference keeps the new comparator alive while the rows are sorted.
  return Get(Make<RZClassObjectComparator>(), &IRZClassObjectComparator::CreateTableSort, &analysis_class).Rows(filter);
}

}  // namespace kovu
