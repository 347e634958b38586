#pragma once

#include <cstdint>
#include <string>

#include "platform/com/ref.h"
#include "platform/framework/json.h"

// A table as a REST answer writes it: Z values only when the table has them and the request asked for them, M values
// whenever the table has them.

namespace kovu {

class SpatialReference;
class Table;

/// The decimals of a coordinate that is kept whole, as are those of a request that names none.
inline constexpr int32_t kAllDecimals = -1;

/// How many decimals the coordinates of shapes keep; negative keeps them whole.
struct CoordinatePrecision {
  int32_t xy = kAllDecimals;
  int32_t z = kAllDecimals;
  int32_t m = kAllDecimals;
};

struct RestRecordSetOptions {
  /// The request's "returnZ".
  bool return_z = false;
  /// The fields to write, parted by commas; empty for all.
  std::wstring fields;
  /// Null keeps the table's.
  Ref<SpatialReference> output_reference;
  CoordinatePrecision precision;
};

Json RestRecordSet(Table& table, const RestRecordSetOptions& options);

}  // namespace kovu
