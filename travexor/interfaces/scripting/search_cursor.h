#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/ref.h"
#include "platform/com/variant.h"

namespace kovu {

/// Reads the rows of one output of a result: the fields that the script named, in its order, of the rows that meet
/// its where clause. A geometry token such as "SHAPE@XY" stands for the row's shape, which comes as a geometry
/// object; turning it into the token's form is the caller's.
struct IGPRZSolverResultSearchCursor : virtual IUnknown {
  static constexpr Iid<IGPRZSolverResultSearchCursor> kIid{"{A283B7AB-9C31-47F1-B469-05C8AEAF995E}"};

  /// The number of fields, and the place and name of the geometry token: -1 and empty for none.
  virtual HRESULT DescribeFields(int32_t* field_count, int32_t* token_position, std::wstring* token) = 0;
  /// S_FALSE after the last row. The same values are refilled for every row.
  virtual HRESULT NextRow(std::vector<Variant>* row) = 0;
};

}  // namespace kovu
