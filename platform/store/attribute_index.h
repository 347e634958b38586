#pragma once

#include <string_view>

#include "platform/store/table.h"

namespace kovu {

/// What a store whose searches would otherwise read every row offers to find rows by the values of a field.
class AttributeIndexes {
 public:
  /// Makes an index of the field, unless the table has one of ours already.
  virtual void WriteAttributeIndex(const Field& field) = 0;

 protected:
  ~AttributeIndexes() = default;
};

/// Makes a search whose where clause compares the field with constants read only the rows that match. It changes no
/// result and stays with the table. A store that keeps no such index, as one in memory, leaves the table as it is.
void AddAttributeIndex(Table& table, std::wstring_view field);

}  // namespace kovu
