#pragma once

#include <vector>

#include "platform/store/query_filter.h"
#include "platform/store/table_sort.h"
#include "travexor/base/unknown.h"
#include "travexor/context/group_field.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/interfaces/class_ids/context.h"

namespace kovu {

/// A sort of one table that is ready to be run.
struct TableSort {
  Ref<Table> table;
  std::vector<SortField> fields;
  Ref<ITableSortCallBack> callback;

  /// The rows that pass the filter, in order. They can be changed and stored.
  Ref<Cursor> Rows(const QueryFilter& filter = {}) const;
};

/// Orders the rows of an analysis class as routes and their stops are listed: by group, with the default group first
/// and null next, then by sequence, with null first, then by object ID. It serves the sort that it made last.
class RZClassObjectComparator final : public Implements<Unknown, IRZClassObjectComparator, ITableSortCallBack> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassObjectComparator, L"RZClassObjectComparator"};

  HRESULT CreateTableSort(Table* analysis_class, TableSort* sort) override;
  int Compare(const Variant& a, const Variant& b, int field_index, int sort_index) override;

 private:
  void ChooseFields(Table& table);
  int CompareGroups(const Variant& a, const Variant& b) const;

  int group_field_ = -1;
  int sequence_field_ = -1;
  GroupDefault group_default_;
};

/// The rows of an analysis class in the order of RZClassObjectComparator.
Ref<Cursor> RowsInSequence(Table& analysis_class, const QueryFilter& filter = {});

}  // namespace kovu
