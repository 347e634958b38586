#pragma once

#include <string>

#include "travexor/context/class_definition.h"
#include "travexor/context/group_field.h"

namespace kovu {

/// The names and the sequence numbers that loaded rows get where the input has none. Both carry on from the rows that
/// the class holds.
class RowNumbering {
 public:
  /// Starts on another class. The numbers in names only ever grow.
  void SetClass(const Fields& fields, const RZClassDefinition& definition);

  /// Each is empty when the class has none. A group counts only together with a sequence.
  const std::wstring& NameField() const { return name_field_; }
  const std::wstring& GroupField() const { return group_field_; }
  const std::wstring& SequenceField() const { return sequence_field_; }

  GroupFieldState& Groups() { return groups_; }
  std::wstring NextName() { return name_prefix_ + std::to_wstring(++last_name_number_); }

  void ScanNameNumbers(Table& analysis_class);
  /// Rows without a group of their own come after all others, unless the input says which group they belong to.
  void ScanSequences(Table& analysis_class, bool input_has_groups);

 private:
  std::wstring name_field_;
  std::wstring group_field_;
  std::wstring sequence_field_;
  std::wstring name_prefix_;
  int64_t last_name_number_ = 0;
  GroupFieldState groups_;
};

}  // namespace kovu
