#include "platform/store/folder/dbase_file.h"

#include "platform/framework/text.h"
#include "platform/store/iso_date.h"

namespace kovu::folder {
namespace {

using enum FieldType;

constexpr int kMaxWidth = 254;
constexpr int kDateWidth = 8;
// The width of a whole number tells its type.
constexpr int kSmallIntegerWidth = 4;
constexpr int kIntegerWidth = 9;
constexpr int kBigIntegerWidth = 18;
constexpr int kRealWidth = 24;
constexpr int kRealDecimals = 15;

struct Column {
  /// -1 for the column that a file without fields must have.
  int field;
  char type;
  int width;
  int decimals = 0;
};

std::wstring Decoded(std::string_view bytes) {
  std::wstring text = FromUtf8(bytes);
  if (ToUtf8(text) == bytes) return text;
  text.clear();
  for (const unsigned char byte : bytes) text += byte;
  return text;
}

Field FieldOf(DBFHandle file, int column) {
  char name[XBASE_FLDNAME_LEN_READ + 1] = {};
  int width = 0;
  int decimals = 0;
  DBFGetFieldInfo(file, column, name, &width, &decimals);
  Field field{Decoded(name), kString, width};
  const char type = DBFGetNativeFieldType(file, column);
  if (type == 'D') field.type = kDate;
  if (type == 'L') field.type = kSmallInteger;
  if (type == 'N' || type == 'F') {
    field.type = decimals > 0                  ? kDouble
                 : width <= kSmallIntegerWidth ? kSmallInteger
                 : width <= kIntegerWidth      ? kInteger
                                               : kBigInteger;
  }
  return field;
}

Column ColumnFor(const Field& field, int index) {
  switch (field.type) {
    case kSmallInteger:
      return {index, 'N', kSmallIntegerWidth};
    case kInteger:
      return {index, 'N', kIntegerWidth};
    case kBigInteger:
      return {index, 'N', kBigIntegerWidth};
    case kSingle:
    case kDouble:
      return {index, 'N', kRealWidth, kRealDecimals};
    case kDate:
    case kDateOnly:
      return {index, 'D', kDateWidth};
    default:
      return {index, 'C', field.type == kString && field.length > 0 ? std::min(field.length, kMaxWidth) : 1};
  }
}

std::string CellText(const Row& row, const Column& column) {
  if (column.field < 0) return std::to_string(row.Id());
  const Variant& value = row.Value(column.field);
  if (!value.HasValue()) return {};
  if (const auto timestamp = As<TimestampOffset>(value.GetObject())) return ToUtf8(timestamp->ToString());
  if (value.Type() != VT_DATE) return ToUtf8(value.ToString());
  if (column.type != 'D') return IsoTimeText(value.ToDate());
  std::string day = IsoDayText(value.ToDate());
  std::erase(day, '-');
  return day;
}

std::vector<Column> ColumnsFor(Table& table) {
  const Fields& fields = *table.GetFields();
  std::vector<Column> columns;
  for (int field = 0; field < fields.Count(); ++field) {
    if (field != fields.IdIndex() && field != fields.ShapeIndex()) columns.push_back(ColumnFor(fields[field], field));
  }
  if (columns.empty()) columns.push_back({-1, 'N', kIntegerWidth});
  for (const Row& row : table.Search()) {
    for (Column& column : columns) {
      column.width = std::max(column.width, static_cast<int>(CellText(row, column).size()));
      if (column.width <= kMaxWidth) continue;
      throw HrException(store_error::kInvalidValue, Format(L"A text of the field \"{}\" is too long for \"{}\".",
                                                           fields[column.field].name, table.CatalogPath()));
    }
  }
  return columns;
}

}  // namespace

void DbaseFile::Write(const std::filesystem::path& file, FileHooks& hooks, Table& table) {
  const std::vector<Column> columns = ColumnsFor(table);
  const std::unique_ptr<DBFInfo, decltype(&DBFClose)> handle(DBFCreateLL(file.c_str(), "UTF-8", hooks.get()), DBFClose);
  hooks.Require(handle != nullptr);
  for (const Column& column : columns) {
    const std::string name = column.field < 0 ? "Id" : ToUtf8((*table.GetFields())[column.field].name);
    hooks.Require(DBFAddNativeFieldType(handle.get(), name.c_str(), column.type, column.width, column.decimals) >= 0);
  }
  int record = 0;
  for (const Row& row : table.Search()) {
    std::string tuple = " ";
    for (const Column& column : columns) {
      const std::string text = CellText(row, column);
      const std::string padding(column.width - text.size(), text.empty() && column.type == 'D' ? '0' : ' ');
      tuple += column.type == 'N' ? padding + text : text + padding;
    }
    hooks.Require(DBFWriteTuple(handle.get(), record++, tuple.data()));
  }
}

DbaseFile::DbaseFile(const std::filesystem::path& file, FileHooks& hooks)
    : hooks_(hooks), handle_(DBFOpenLL(file.c_str(), "rb", hooks.get()), DBFClose) {
  hooks.Require(handle_ != nullptr);
  for (int column = 0; column < DBFGetFieldCount(handle_.get()); ++column)
    fields_.push_back(FieldOf(handle_.get(), column));
}

Variant DbaseFile::Read(int record, int column) const {
  const char* cell = DBFReadStringAttribute(handle_.get(), record, column);
  hooks_.Require(cell != nullptr);
  const std::string text = cell;
  if (text.empty()) return {};
  switch (DBFGetNativeFieldType(handle_.get(), column)) {
    case 'L':
      return text == "?" ? Variant() : Variant(int16_t{text.find_first_of("TtYy") == 0});
    case 'D': {
      if (text.size() != kDateWidth) return {};
      const auto date = IsoDate::Parse(text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6));
      return date && OleDate{date->local}.IsValid() ? Variant(OleDate{date->local}) : Variant();
    }
    default: {
      Variant value = Decoded(text);
      return Succeeded(value.TryChangeType(fields_[column].ValueType())) ? value : Variant();
    }
  }
}

}  // namespace kovu::folder
