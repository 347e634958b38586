#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/variant.h"
#include "platform/geometry/geometry.h"
#include "platform/store/fields.h"
#include "platform/store/table.h"

namespace kovu::snap {

struct SnapToRoadsTimings;

/// Where one load found the fields that the matcher reads; -1 where the input has none.
struct PointFieldPositions {
  Ref<Fields> fields;
  int32_t object_id = -1;
  int32_t timestamp = -1;
  int32_t accuracy = -1;
  int32_t speed = -1;
  int32_t course = -1;
  int32_t shape = -1;
};

/// One loaded GPS row, whole, with its own copy of the point.
struct GPSPointRow {
  size_t load = 0;  ///< Which load read it, and so which field positions hold.
  std::vector<Variant> values;
  Ref<Geometry> point;  ///< Null when the row has none.
  std::optional<int64_t> oid;
};

/// The GPS points loaded so far, in the order the inputs gave them. Each load appends; its rows keep the field
/// positions of their own input.
class GPSPointTable {
 public:
  /// Reads every row of `input`. `limit` is the most rows allowed; kNoRowLimit counts nothing first.
  void Load(Table& input, int32_t limit, SnapToRoadsTimings& timings);

  const std::vector<GPSPointRow>& rows() const { return rows_; }
  std::vector<GPSPointRow>& rows() { return rows_; }
  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const PointFieldPositions& PositionsOf(const GPSPointRow& row) const { return loads_[row.load]; }
  /// The fields of the last load; null before any.
  const Ref<Fields>& fields() const { return fields_; }

  std::optional<double> Double(const GPSPointRow& row, int32_t position) const;
  /// Only a date counts.
  std::optional<double> Timestamp(const GPSPointRow& row) const;

  /// A table with the same loads and copies of the rows and their points.
  GPSPointTable Copy() const;
  /// A table without rows that keeps the fields of the last load.
  GPSPointTable WithoutRows() const;

 private:
  std::vector<PointFieldPositions> loads_;
  std::vector<GPSPointRow> rows_;
  Ref<Fields> fields_;
};

inline constexpr int32_t kNoRowLimit = 2147483647;

}  // namespace kovu::snap
