#pragma once

#include "platform/store/table_sort.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/string_comparator.h"

namespace kovu {

/// Orders one text field, with a say in where its empty values go, and one sequence field, in which null and 0 come
/// after all numbers.
class SpaceStringComparator final
    : public Implements<Unknown, ISpaceStringComparator, ITableSortCallBack, INullableSequenceFieldComparator> {
 public:
  static constexpr ClassInfo kClass{CLSID_SpaceStringComparator, L"SpaceStringComparator", ErrorSource::kNone};

  HRESULT put_StringFieldIndex(int32_t index) override { return Keep(string_field_, index); }
  HRESULT put_WhitespaceIsEmpty(bool is_empty) override { return Keep(whitespace_is_empty_, is_empty); }
  HRESULT put_EmptyFirst(bool first) override { return Keep(empty_first_, first); }
  HRESULT put_CaseSensitive(bool case_sensitive) override { return Keep(case_sensitive_, case_sensitive); }
  HRESULT put_SequenceFieldIndex(int32_t index) override { return Keep(sequence_field_, index); }

  int Compare(const Variant& a, const Variant& b, int field_index, int sort_index) override;

 private:
  std::wstring TextOf(const Variant& value) const;
  int CompareTexts(const std::wstring& a, const std::wstring& b) const;

  int32_t string_field_ = -1;
  int32_t sequence_field_ = -1;
  bool whitespace_is_empty_ = false;
  bool empty_first_ = true;
  bool case_sensitive_ = false;
};

}  // namespace kovu
