/*
 * Finds which fields of a class hold names, groups and sequence numbers, and carries the counters
 * on from the rows already there. SetClass has to run before either scan, since both search by the
 * field names that it stores. In a class without a name or a group field the stored name is empty,
 * and the scan for it returns without reading a row.
 */
#include "travexor/locating/row_numbering.h"

#include "travexor/context/row_loader.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

constexpr std::wstring_view kNameFieldCandidates[] = {kNameField, kRouteNameField, L"DepotName"};

std::wstring FindNameField(const Fields& fields, const RZClassDefinition& definition) {
  // Under this mask a field needs the input bit and neither of the other two; usage bits outside
  // the mask do not count.
  constexpr int32_t kDeciding = FieldUsage::kInput | FieldUsage::kNotEditable | FieldUsage::kGroup;
  for (const std::wstring_view name : kNameFieldCandidates) {
    const int field = fields.Find(name);
    if (field >= 0 && fields[field].type == FieldType::kString &&
        (definition.UsageOf(name) & kDeciding) == FieldUsage::kInput)
      return fields[field].name;
  }
  return {};
}

}  // namespace

void RowNumbering::SetClass(const Fields& fields, const RZClassDefinition& definition) {
  const Ref<Fields> defined = definition.GetFields();
  const int sequence = definition.SequenceFieldIndex();
  const int group = sequence < 0 ? -1 : definition.GroupFieldIndex();
  name_field_ = FindNameField(fields, definition);
  name_prefix_ = GetDefaultRowNamePrefix(fields);
  sequence_field_ = sequence < 0 ? L"" : (*defined)[sequence].name;
  group_field_ = group < 0 ? L"" : (*defined)[group].name;
  groups_ = group < 0 ? GroupFieldState() : GroupFieldState((*defined)[group]);
}

void RowNumbering::ScanNameNumbers(Table& analysis_class) {
  if (name_field_.empty()) return;
  const int field = analysis_class.FieldIndex(name_field_);
  for (const Row& row : analysis_class.Search({.fields = name_field_})) {
    const std::wstring_view name = row.Value(field).Text();
    if (!name.starts_with(name_prefix_)) continue;
    // With the prefix "Row ", the name "Row 7" counts as 7 and "Row x" as 0, so NextName goes on
    // with "Row 8".
    last_name_number_ =
        std::max<int64_t>(last_name_number_, Variant(name.substr(name_prefix_.size())).TryInt32().value_or(0));
  }
}

void RowNumbering::ScanSequences(Table& analysis_class, bool input_has_groups) {
  if (group_field_.empty()) return;
  const int group = analysis_class.FieldIndex(group_field_);
  const int sequence = analysis_class.FieldIndex(sequence_field_);
  for (const Row& row : analysis_class.Search({.fields = group_field_ + L"," + sequence_field_})) {
    const int32_t number = row.Int(sequence);
    if (number <= 0) continue;
    groups_.NoteSequence(row.Value(group), number);
    // The null group is told the numbers of the others too, both a 3 in one group and a 5 in
    // another.
    if (!input_has_groups) groups_.NoteSequence(Variant::Null(), number);
  }
}

}  // namespace kovu
