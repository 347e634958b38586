#pragma once

#include <string>
#include <vector>

#include "platform/store/cursor.h"

namespace kovu {

/// Decides the order of two values of a sort field.
struct ITableSortCallBack : virtual IUnknown {
  static constexpr Iid<ITableSortCallBack> kIid{"{341943F3-9450-11D2-A087-0000F8775BF9}"};
  /// The answer that leaves the comparison to the sort.
  static constexpr int kUsualOrder = 2;

  /// -1 if `a` comes first, 1 if `b` does, 0 or kUsualOrder. `sort_index` is the field's place among the sort fields.
  virtual int Compare(const Variant& a, const Variant& b, int field_index, int sort_index) = 0;
};

struct SortField {
  std::wstring name;
  bool ascending = true;
  bool case_sensitive = false;
};

/// Reads all rows and returns them in order; equal rows keep their order, and null comes first. They can be stored.
Ref<Cursor> SortRows(Cursor& rows, const std::vector<SortField>& fields, ITableSortCallBack* callback = nullptr);

}  // namespace kovu
