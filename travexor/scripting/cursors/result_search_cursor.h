#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/store/field.h"
#include "platform/store/sql_query.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/search_cursor.h"

namespace kovu {

/// The rows that a result search cursor reads: every field that a script may name or filter by, and for each row its
/// values in that order and its shape.
class ResultRowSource {
 public:
  virtual ~ResultRowSource() = default;
  virtual const std::vector<Field>& Fields() const = 0;
  /// The geometry type of the shapes; kNull for an output without them.
  virtual GeometryType ShapeType() const = 0;
  /// False after the last row.
  virtual bool Next(std::vector<Variant>& values, Ref<Geometry>& shape) = 0;
  /// Rows come without shapes unless a cursor asks for them.
  virtual void WantShapes() {}
};

/// A source of rows that are all at hand.
class TableRowSource final : public ResultRowSource {
 public:
  TableRowSource(std::vector<Field> fields, std::vector<std::vector<Variant>> rows, std::vector<Ref<Geometry>> shapes,
                 GeometryType shape_type);
  const std::vector<Field>& Fields() const override { return fields_; }
  GeometryType ShapeType() const override { return shape_type_; }
  bool Next(std::vector<Variant>& values, Ref<Geometry>& shape) override;

 private:
  std::vector<Field> fields_;
  std::vector<std::vector<Variant>> rows_;
  std::vector<Ref<Geometry>> shapes_;
  GeometryType shape_type_;
  size_t next_ = 0;
};

/// Whether dates of the generic week (1990-01-01 to 1990-01-07), which stand for a weekday and a time of day, are
/// read as the coming day of that weekday, from today on, at that time.
enum class WeekdayDates { kAsStored, kOfTheCurrentWeek };

/// Reads the rows of one output for a script: the fields it names, one geometry token, and its where clause, which is
/// evaluated here on every row, also over fields that it did not name. A cursor made by its class ID is not open, and
/// refuses every operation.
class GPRZSolverResultSearchCursor final : public Implements<Unknown, IGPRZSolverResultSearchCursor> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZSolverResultSearchCursor, L"GPRZSolverResultSearchCursor"};

  /// `field_names` null for every field. Throws what is wrong with the names or the clause. The where clause sees the
  /// dates as the script reads them.
  void Open(std::unique_ptr<ResultRowSource> source, const std::vector<std::wstring>* field_names,
            std::wstring_view where, WeekdayDates weekday_dates = WeekdayDates::kAsStored);

  HRESULT DescribeFields(int32_t* field_count, int32_t* token_position, std::wstring* token) override;
  HRESULT NextRow(std::vector<Variant>* row) override;

 private:
  HRESULT RefuseUnopened() const;

  std::unique_ptr<ResultRowSource> source_;
  std::vector<int> columns_;  ///< Per requested field, its index among the source's fields; -1 for the token.
  int32_t token_position_ = -1;
  std::wstring token_;
  std::optional<SqlQuery> where_;
  std::vector<int> where_columns_;
  std::vector<Variant> values_;
  std::vector<Variant> where_values_;
  std::vector<int> resolved_date_columns_;  ///< The source's date fields whose weekday dates are read as real dates.
  Ref<Geometry> shape_;
};

}  // namespace kovu
