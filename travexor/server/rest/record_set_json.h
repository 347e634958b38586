#pragma once

#include <string>

#include "platform/com/ref.h"
#include "platform/framework/json.h"

// A table as a REST answer writes it: Z values only when the table has them and the request asked for them, M values
// whenever the table has them.

namespace kovu {

class SpatialReference;
class Table;

struct RestRecordSetOptions {
  /// The request's "returnZ".
  bool return_z = false;
  /// The fields to write, parted by commas; empty for all.
  std::wstring fields;
  /// Null keeps the table's.
  Ref<SpatialReference> output_reference;
};

Json RestRecordSet(Table& table, const RestRecordSetOptions& options);

}  // namespace kovu
