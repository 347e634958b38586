#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/ref.h"
#include "platform/com/variant.h"

namespace kovu {

class SpatialReference;

/// Writes rows into one input class of a solver object, one list of values at a time, in the order of the fields
/// named when it was opened. At the place of a geometry token such as "SHAPE@XY" the value is a geometry object.
/// Rows are loaded, converted and located together, when the cursor is flushed or let go.
struct IGPRZSolverInsertCursor : virtual IUnknown {
  static constexpr Iid<IGPRZSolverInsertCursor> kIid{"{AAB47122-B8C6-48D4-8161-D0E0F4758B51}"};

  /// The number of fields, and the place and name of the geometry token: -1 and empty for none. The geometry of the
  /// class is a point, line or polygon (1, 3 or 4) in `spatial_reference`.
  virtual HRESULT DescribeFields(int32_t* field_count, int32_t* token_position, std::wstring* token,
                                 int32_t* geometry_type, Ref<SpatialReference>* spatial_reference) = 0;
  /// The ID that the row will have in the class.
  virtual HRESULT InsertRow(const std::vector<Variant>& row, int32_t* object_id) = 0;
  /// Loads the rows inserted since the last flush.
  virtual HRESULT Flush() = 0;
  /// Drops the rows inserted since the last flush.
  virtual HRESULT Discard() = 0;
};

}  // namespace kovu
