/*
 * Maps fields to SQLite columns and back. A field's type becomes a declared type when a table is
 * made, and a declared type found in a file becomes a field again, both through one table of
 * names. Values go out through BindValue, or as literals in a DEFAULT, and come back through
 * ReadColumn, with dates held as text. SQLite lets a column hold values of other types than it
 * declares, so reading looks at how a value is stored and leaves what does not suit to
 * Field::Coerce.
 */
#include "platform/store/geopackage/columns.h"

#include <cmath>
#include <cwchar>
#include <string>
#include <utility>

#include "platform/framework/text.h"
#include "platform/store/geopackage/shape_blob.h"
#include "platform/store/geopackage/sql_functions.h"
#include "platform/store/iso_date.h"
#include "platform/store/sql/expression.h"

namespace kovu::geopackage {
namespace {

using enum FieldType;

// Searched both by name and by type, and the first match wins, so the order of the rows matters.
// By name, INTEGER finds kBigInteger, which stands before kOid; by type, kOid finds its own row
// and is written as INTEGER.
struct ColumnType {
  std::wstring_view name;
  FieldType type;
  int32_t length;
};

/// The first name of a type is the one that is written. A type without a name is held as text.
constexpr ColumnType kColumnTypes[] = {
    {L"SMALLINT", kSmallInteger, 2}, {L"TINYINT", kSmallInteger, 2},
    {L"BOOLEAN", kSmallInteger, 2},  {L"MEDIUMINT", kInteger, 4},
    {L"INTEGER", kBigInteger, 8},    {L"INT", kBigInteger, 8},
    {L"BIGINT", kBigInteger, 8},     {L"FLOAT", kSingle, 4},
    {L"REAL", kDouble, 8},           {L"DOUBLE", kDouble, 8},
    {L"NUMERIC", kDouble, 8},        {L"DATETIME", kDate, 8},
    {L"DATE", kDateOnly, 8},         {L"BLOB", kBlob, 0},
    {L"INTEGER", kOid, 4},
};

bool HoldsNumbers(FieldType type) {
  return type == kSmallInteger || type == kInteger || type == kBigInteger || type == kSingle || type == kDouble;
}

bool IsDate(FieldType type) {
  return type == kDate || type == kDateOnly || type == kTimeOnly || type == kTimestampOffset;
}

// The form that BindValue and Literal share. A kDate ends in "Z" so that ReadDate finds an offset
// of 0 and gives back the same day and time.
std::string StoredText(FieldType type, const Variant& value) {
  switch (type) {
    case kDate:
      return IsoDayText(value.ToDate()) + "T" + IsoTimeText(value.ToDate()) + "Z";
    case kDateOnly:
      return IsoDayText(value.ToDate());
    case kTimeOnly:
      return IsoTimeText(value.ToDate());
    case kTimestampOffset:
      return ToUtf8(Require<TimestampOffset>(value.GetObject())->ToString());
    default:
      return ToUtf8(value.Text());
  }
}

std::string Literal(FieldType type, const Variant& value) {
  if (const Bytes* bytes = value.GetBytes()) return fmt::format("x'{:02x}'", fmt::join(*bytes, ""));
  if (value.IsInteger()) return std::to_string(value.ToInt64());
  if (!value.IsNumber()) return sqlite::QuoteText(FromUtf8(StoredText(type, value)));
  const double number = value.ToDouble();
  // SQL has no word for infinity; 9e999 is beyond the range of a double, and SQLite reads it as
  // infinity.
  return std::isinf(number) ? (number < 0 ? "-9e999" : "9e999") : fmt::format("{}", number);
}

/// Only a constant makes a default value.
Variant DefaultOf(const Field& field, std::wstring_view default_sql) {
  if (default_sql.empty()) return {};
  const PreserveErrorInfo unchanged;
  try {
    const expr::Value value = sql::Parse(default_sql).root.value;
    if (expr::IsNull(value)) return {};
    if (!expr::IsText(value)) return field.Coerce(expr::ToDouble(value));
    const std::optional<IsoDate> date = IsDate(field.type) ? IsoDate::Parse(ToUtf8(expr::ToText(value))) : std::nullopt;
    return field.Coerce(date ? Variant(OleDate{date->local}) : Variant(expr::ToText(value)));
  } catch (const HrException&) {
    // A default that cannot be parsed, or that does not suit the field, leaves the field without
    // one, and the column can still be read.
    return {};
  }
}

template <class Integer>
Variant ReadInteger(const sqlite::Statement& row, int column, const Field& field) {
  const int64_t value = row.Int(column);
  // Narrowed only where it fits: 32767 in a SMALLINT becomes an int16_t, while 32768 goes to
  // Coerce whole instead of wrapping round to -32768.
  return std::in_range<Integer>(value) ? Variant(static_cast<Integer>(value)) : field.Coerce(value);
}

Variant ReadDate(std::string_view text, FieldType type) {
  const std::optional<IsoDate> date = IsoDate::Parse(text);
  if (!date) return Variant::Null();
  // With an offset of 0 the local time is UTC already. Noon at +02:00 has an offset of 120 minutes
  // and reads as 10:00 in a kDate, while a kTimestampOffset keeps time and offset.
  if (type != kTimestampOffset && date->offset_minutes == 0) return OleDate{date->local};
  const auto timestamp = Make<TimestampOffset>(OleDate{date->local}, date->offset_minutes);
  return type == kTimestampOffset ? Variant(timestamp) : Variant(timestamp->Utc());
}

}  // namespace

std::string DeclaredType(const Field& field) {
  if (field.type == kGeometry) {
    constexpr const char* kNames[] = {"GEOMETRY", "POINT", "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON"};
    // The type's number is the index into kNames, so the names must stay in the order of
    // GeometryType. A negative number is raised to 0 and written as GEOMETRY; a type after
    // kPolygon gets no name.
    return field.geometry.type <= GeometryType::kPolygon ? kNames[std::max(static_cast<int>(field.geometry.type), 0)]
                                                         : "";
  }
  const auto* known = std::ranges::find(kColumnTypes, field.type, &ColumnType::type);
  if (known != std::end(kColumnTypes)) return ToUtf8(known->name);
  return field.type == kString && field.length > 0 ? fmt::format("TEXT({})", field.length) : "TEXT";
}

std::string ColumnDefinition(const Field& field) {
  std::string definition = sqlite::QuoteName(field.name) + " " + DeclaredType(field);
  // SQLite allows AUTOINCREMENT only on an INTEGER PRIMARY KEY, so kOid must keep that name in
  // kColumnTypes.
  if (field.type == kOid) return definition + " PRIMARY KEY AUTOINCREMENT NOT NULL";
  if (field.type == kGeometry) return definition;
  if (!field.nullable) definition += " NOT NULL";
  const Variant initial = field.InitialValue();
  return initial.HasValue() ? definition + " DEFAULT " + Literal(field.type, initial) : definition;
}

Field FieldOfColumn(std::wstring name, std::wstring_view declared_type, bool not_null, std::wstring_view default_sql) {
  Field field{.name = std::move(name), .type = kString, .nullable = !not_null};
  const size_t bracket = declared_type.find(L'(');
  const std::wstring base = ToUpper(Trim(declared_type.substr(0, bracket)));
  if (const auto* known = std::ranges::find(kColumnTypes, base, &ColumnType::name); known != std::end(kColumnTypes)) {
    field.type = known->type;
    field.length = known->length;
  } else if (bracket != std::wstring_view::npos) {
    // The copy gives wcstol the closing null that it needs; it stops at the first character that
    // is no digit, so "varchar(20)" gives a text of length 20. A known type does not come here:
    // NUMERIC(10,2) keeps the length 8.
    field.length =
        static_cast<int32_t>(std::wcstol(std::wstring(declared_type.substr(bracket + 1)).c_str(), nullptr, 10));
  }
  // Comes last because DefaultOf coerces the value by the type found above.
  field.default_value = DefaultOf(field, default_sql);
  return field;
}

// Goes by the end of the name, so that single, multiple and curved kinds fall together:
// LINESTRING, MULTILINESTRING and COMPOUNDCURVE all give kPolyline.
GeometryType GeometryTypeOf(std::wstring_view type_name) {
  const std::wstring name = ToUpper(type_name);
  if (name.ends_with(L"POINT")) return name == L"POINT" ? GeometryType::kPoint : GeometryType::kMultipoint;
  if (name.ends_with(L"POLYGON") || name.ends_with(L"SURFACE")) return GeometryType::kPolygon;
  return name.ends_with(L"STRING") || name.ends_with(L"CURVE") ? GeometryType::kPolyline : GeometryType::kNull;
}

std::string ColumnInClause(const Field& field) {
  const std::string column = sqlite::QuoteName(field.name);
  // Dates are held as text, so the clause works on what kDateFunction makes of the column, not on
  // the text itself.
  return IsDate(field.type) ? fmt::format("{}({})", kDateFunction, column) : column;
}

Variant ReadColumn(const sqlite::Statement& row, int column, const Field& field) {
  using Stored = sqlite::Statement::Type;
  // Asked before the value is fetched, because SQLite's answer is reliable only until a
  // conversion, and the branch for dates still needs it after calling Bytes.
  const Stored stored = row.TypeOf(column);
  if (HoldsNumbers(field.type) && (stored == Stored::kText || stored == Stored::kBlob)) {
    // SQLite keeps a text that is no number as it was given even in a column of numbers, where it would read as 0.
    // An empty text, as tools that import CSV write for an empty cell, is no value.
    if (stored == Stored::kText) {
      std::wstring text = row.Text(column);
      return Trim(text).empty() ? Variant::Null() : field.Coerce(std::move(text));
    }
    const std::string_view bytes = row.Bytes(column);
    return field.Coerce(Bytes(bytes.begin(), bytes.end()));
  }
  switch (field.type) {
    case kSmallInteger:
      return ReadInteger<int16_t>(row, column, field);
    case kInteger:
      return ReadInteger<int32_t>(row, column, field);
    case kBigInteger:
      return row.Int(column);
    case kSingle:
      return static_cast<float>(row.Double(column));
    case kDouble:
      return row.Double(column);
    case kString:
    case kGuid:
      return row.Text(column);
    case kGeometry:
      return ReadShapeBlob(row.Bytes(column), field.geometry.spatial_reference);
    case kBlob: {
      const std::string_view bytes = row.Bytes(column);
      return Bytes(bytes.begin(), bytes.end());
    }
    default: {
      Variant date = ReadDate(row.Bytes(column), field.type);
      // A value that is no date in ISO 8601 would be lost as null: its row cannot be read, as with a text in a column
      // of numbers.
      if (date.HasValue() || stored == Stored::kNull) return date;
      std::wstring text = row.Text(column);
      return Trim(text).empty() ? Variant::Null() : field.Coerce(std::move(text));
    }
  }
}

void BindValue(sqlite::Statement& statement, int parameter, const Field& field, const Variant& value,
               std::string& text) {
  if (!value.HasValue()) return statement.Bind(parameter, std::nullopt);
  // Integers are taken before other numbers because a double holds them exactly only up to 2^53:
  // 9007199254740993 would be stored as 9007199254740992.
  if (value.IsInteger()) return statement.Bind(parameter, value.ToInt64());
  if (value.IsNumber()) return statement.Bind(parameter, value.ToDouble());
  // The bytes are bound where they lie, so `value` must outlive the statement's run, as `text`
  // must.
  if (const Bytes* bytes = value.GetBytes()) return statement.BindInPlace(parameter, ViewOf(*bytes), false);
  text = StoredText(field.type, value);
  statement.BindInPlace(parameter, text, true);
}

}  // namespace kovu::geopackage
