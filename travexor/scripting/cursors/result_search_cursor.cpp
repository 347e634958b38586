/*
 * Hands a script the rows of a solver result one at a time, cut down to the fields it named and to
 * the rows that a where clause lets through. Open has to come first: it takes over the row source,
 * turns field names into column indexes and prepares the clause. NextRow then pulls full rows from
 * the source, settles weekday dates, tests the clause and copies out the requested columns.
 * Reading goes forward only.
 */
#include "travexor/scripting/cursors/result_search_cursor.h"

#include <algorithm>

#include "platform/framework/text.h"
#include "travexor/base/weekday_dates.h"
#include "travexor/scripting/input_field_mapping.h"
#include "travexor/scripting/messages.h"
#include "travexor/scripting/network/messages.h"

namespace kovu {
namespace {

// Open refuses these two for a source whose shapes are not points.
constexpr std::wstring_view kPointTokens[] = {L"SHAPE@XY", L"SHAPE@XYZ"};

// Ignores case and gives the first match, or -1 when there is none.
int FindField(const std::vector<Field>& fields, std::wstring_view name) {
  const auto found = std::ranges::find_if(fields, [&](const Field& field) { return EqualsNoCase(field.name, name); });
  return found == fields.end() ? -1 : static_cast<int>(found - fields.begin());
}

}  // namespace

TableRowSource::TableRowSource(std::vector<Field> fields, std::vector<std::vector<Variant>> rows,
                               std::vector<Ref<Geometry>> shapes, GeometryType shape_type)
    : fields_(std::move(fields)), rows_(std::move(rows)), shapes_(std::move(shapes)), shape_type_(shape_type) {}

bool TableRowSource::Next(std::vector<Variant>& values, Ref<Geometry>& shape) {
  if (next_ == rows_.size()) return false;
  // The row is moved out, so the source can be read through once. Shapes may be fewer than rows; a
  // row beyond them gets a null shape.
  values = std::move(rows_[next_]);
  shape = next_ < shapes_.size() ? shapes_[next_] : nullptr;
  ++next_;
  return true;
}

void GPRZSolverResultSearchCursor::Open(std::unique_ptr<ResultRowSource> source,
                                        const std::vector<std::wstring>* field_names, std::wstring_view where,
                                        WeekdayDates weekday_dates) {
  source_ = std::move(source);
  const std::vector<Field>& fields = source_->Fields();
  // Only fields of dates: a value looked up for an ID stays what the lookup gave.
  if (weekday_dates == WeekdayDates::kOfTheCurrentWeek) {
    // These are indexes into the source's fields, not into the requested ones, so dates that only
    // the where clause uses are resolved too.
    for (size_t index = 0; index < fields.size(); ++index) {
      if (fields[index].type == FieldType::kDate) resolved_date_columns_.push_back(static_cast<int>(index));
    }
  }
  std::vector<std::wstring> names;
  // A null list asks for all fields in the source's order, whereas an empty list is an error.
  if (field_names) {
    names = *field_names;
    if (names.empty()) throw HrException(E_INVALIDARG);
  } else {
    for (const Field& field : fields) names.push_back(field.name);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    // Fields are tried before tokens. With source fields ID and Name, a request for Name and then
    // a shape token gives columns_ {1, -1} and token_position_ 1.
    const int index = FindField(fields, names[i]);
    if (index < 0) {
      const bool wants_points = std::ranges::find(kPointTokens, names[i]) != std::end(kPointTokens);
      if (!token_.empty() || !IsCursorShapeToken(names[i]) ||
          (wants_points && source_->ShapeType() != GeometryType::kPoint)) {
        throw HrException(E_FAIL, Message::InvalidPropertyName(names[i]));
      }
      token_ = names[i];
      token_position_ = static_cast<int32_t>(i);
      // The source is told to provide shapes only when a token asks for them, and before the first
      // row is read.
      source_->WantShapes();
    }
    columns_.push_back(index);
  }
  values_.resize(names.size());
  if (!where.empty()) {
    try {
      where_.emplace(where);
    } catch (const HrException&) {
      throw HrException(E_FAIL, Message::InvalidSqlStatement);
    }
    std::vector<FieldType> types;
    // The clause may use fields that the script did not request. Indexes and types are gathered in
    // the same order, which is also the order in which NextRow fills where_values_.
    for (const std::wstring& column : where_->QueryExpressionColumns()) {
      const int index = FindField(fields, column);
      if (index < 0) throw HrException(E_FAIL, Message::NoSuchColumn);
      where_columns_.push_back(index);
      types.push_back(fields[static_cast<size_t>(index)].type);
    }
    where_->SetColumnTypes(types);
    where_values_.resize(where_columns_.size());
  }
}

HRESULT GPRZSolverResultSearchCursor::RefuseUnopened() const {
  return SetError(E_UNEXPECTED, Message::SearchCursorNotOpen, IGPRZSolverResultSearchCursor::kIid);
}

HRESULT GPRZSolverResultSearchCursor::DescribeFields(int32_t* field_count, int32_t* token_position,
                                                     std::wstring* token) {
  if (!field_count || !token_position) return E_POINTER;
  if (!source_) return RefuseUnopened();
  *field_count = static_cast<int32_t>(columns_.size());
  *token_position = token_position_;
  if (token) *token = token_;
  return S_OK;
}

HRESULT GPRZSolverResultSearchCursor::NextRow(std::vector<Variant>* row) {
  if (!row) return E_POINTER;
  if (!source_) return RefuseUnopened();
  return Guard([&]() -> HRESULT {
    std::vector<Variant> all;
    for (;;) {
      // At the end of the source the caller's row is left as it was.
      if (!source_->Next(all, shape_)) return S_FALSE;
      // Done before the where test, so that the clause compares the same dates that the script
      // receives.
      for (const int column : resolved_date_columns_) {
        Variant& value = all[static_cast<size_t>(column)];
        // A date column can hold a value of another type, such as null, which is left alone.
        if (value.Type() == VT_DATE && IsGenericWeekdayDate(value.ToDate().days))
          value = Variant(OleDate{ResolveGenericWeekdayDate(value.ToDate().days)});
      }
      if (where_) {
        for (size_t k = 0; k < where_columns_.size(); ++k) where_values_[k] = all[where_columns_[k]];
        if (!where_->Matches(where_values_)) continue;
      }
      break;
    }
    row->resize(columns_.size());
    // Values are copied, not moved, since the same field may be requested twice. The token's
    // column gives null for a row without a shape.
    for (size_t i = 0; i < columns_.size(); ++i) {
      (*row)[i] = columns_[i] < 0 ? (shape_ ? Variant(shape_) : Variant::Null()) : all[columns_[i]];
    }
    return S_OK;
  });
}

}  // namespace kovu
