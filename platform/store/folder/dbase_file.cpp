#include "platform/store/folder/dbase_file.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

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
/// The bytes of a field's name in the header.
constexpr size_t kFieldNameBytes = 10;

struct Column {
  /// -1 for the column that a file without fields must have.
  int field;
  char type;
  int width;
  int decimals = 0;
};

std::optional<std::wstring> Utf8(std::string_view bytes) {
  std::wstring text = FromUtf8(bytes);
  if (ToUtf8(text) != bytes) return std::nullopt;
  return text;
}

std::wstring Utf8OrLatin1(std::string_view bytes) {
  if (std::optional<std::wstring> text = Utf8(bytes)) return *std::move(text);
  std::wstring text;
  for (const unsigned char byte : bytes) text += byte;
  return text;
}

/// The code pages of the language drivers that a dBASE header may name.
constexpr std::pair<int, const char*> kLanguageDrivers[] = {
    {0x01, "CP437"},  {0x02, "CP850"},  {0x03, "CP1252"}, {0x13, "CP932"},  {0x26, "CP866"},  {0x4D, "CP936"},
    {0x4E, "CP949"},  {0x4F, "CP950"},  {0x50, "CP874"},  {0x57, "CP1252"}, {0x58, "CP1252"}, {0x59, "CP1252"},
    {0x64, "CP852"},  {0x65, "CP866"},  {0x66, "CP865"},  {0x67, "CP861"},  {0x6A, "CP737"},  {0x6B, "CP857"},
    {0x7D, "CP1255"}, {0x7E, "CP1256"}, {0xC8, "CP1250"}, {0xC9, "CP1251"}, {0xCA, "CP1254"}, {0xCB, "CP1253"},
};

/// iconv's name for the code page that a ".cpg" gives, such as "1251", "ANSI 1251", "88591" or "CP1251", or that
/// shapelib reads from the header as "LDID/201". Empty for UTF-8 and for a driver that names none.
std::string IconvName(std::string_view given) {
  std::string name = ToUtf8(ToUpper(Trim(FromUtf8(given))));
  if (name.starts_with("LDID/")) {
    const int driver = std::atoi(name.c_str() + 5);
    const auto known = std::ranges::find(kLanguageDrivers, driver, &std::pair<int, const char*>::first);
    return known == std::end(kLanguageDrivers) ? std::string() : known->second;
  }
  if (name.starts_with("ANSI ")) name.erase(0, 5);
  if (name == "UTF-8" || name == "UTF8" || name == "65001") return {};
  if (name.empty() || !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) return name;
  return name.starts_with("8859") && name.size() > 4 ? "ISO-8859-" + name.substr(4) : "CP" + name;
}

}  // namespace

/// Text in a code page other than UTF-8.
class CodePage {
 public:
  /// Null where the file is in UTF-8, names no code page, or one that iconv does not know.
  static std::unique_ptr<CodePage> Of(const DBFInfo& file) {
    const std::string name = file.pszCodePage ? IconvName(file.pszCodePage) : std::string();
    if (name.empty()) return nullptr;
    const iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return nullptr;
    // Many programs write their default language driver, whatever the text is in; only a ".cpg" is sure of it.
    const bool from_header = std::string_view(file.pszCodePage).starts_with("LDID/");
    return std::unique_ptr<CodePage>(new CodePage(converter, from_header));
  }

  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;
  ~CodePage() { iconv_close(converter_); }

  /// Empty where the bytes are not text of the code page.
  std::optional<std::wstring> Decoded(std::string_view bytes) {
    if (from_header_) {
      if (std::optional<std::wstring> text = Utf8(bytes)) return text;
    }
    std::string in(bytes);
    // A byte of a single-byte code page becomes at most four of UTF-8.
    std::string out(4 * in.size() + 4, '\0');
    char* from = in.data();
    size_t from_left = in.size();
    char* to = out.data();
    size_t to_left = out.size();
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    // A column's width may cut the last letter of a code page of two bytes a letter: the text keeps what comes before.
    if (iconv(converter_, &from, &from_left, &to, &to_left) == static_cast<size_t>(-1) && errno != EINVAL)
      return std::nullopt;
    out.resize(out.size() - to_left);
    return FromUtf8(out);
  }

 private:
  CodePage(iconv_t converter, bool from_header) : converter_(converter), from_header_(from_header) {}

  iconv_t converter_;
  /// Text that is valid UTF-8 is taken as such.
  bool from_header_;
};

namespace {

/// Whether the file says that it is in UTF-8, as its ".cpg" does.
bool NamesUtf8(const DBFInfo& file) {
  if (!file.pszCodePage || Trim(FromUtf8(file.pszCodePage)).empty()) return false;
  return !std::string_view(file.pszCodePage).starts_with("LDID/") && IconvName(file.pszCodePage).empty();
}

/// Whether some letter of UTF-8 of `length` bytes begins with these. Which second bytes may follow depends on the
/// first, and every such beginning is completed by the lowest or by the highest byte that can follow a first.
bool BeginsLetter(std::string_view cut, size_t length) {
  return std::ranges::any_of(std::string_view("\x80\xBF"), [&](char after) {
    std::string letter(cut);
    letter.resize(length, after);
    return Utf8(letter).has_value();
  });
}

/// The bytes without a last letter of UTF-8 that lacks the bytes after its first, as a program that cuts a text to its
/// column's width in bytes leaves it.
std::string_view WithoutCutLetter(std::string_view bytes) {
  size_t start = bytes.size();
  while (start > 0 && bytes.size() - start < 3 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80)
    --start;
  if (start == 0) return bytes;
  const unsigned char first = bytes[start - 1];
  const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  if (length <= bytes.size() - start + 1) return bytes;
  const std::string_view whole = bytes.substr(0, start - 1);
  return Utf8(whole) && BeginsLetter(bytes.substr(start - 1), length) ? whole : bytes;
}

std::wstring Decoded(std::string_view bytes, CodePage* code_page) {
  if (code_page) {
    if (std::optional<std::wstring> text = code_page->Decoded(bytes)) return *std::move(text);
  }
  return Utf8OrLatin1(bytes);
}

Field FieldOf(DBFHandle file, int column, CodePage* code_page, bool utf8) {
  char name[XBASE_FLDNAME_LEN_READ + 1] = {};
  int width = 0;
  int decimals = 0;
  DBFGetFieldInfo(file, column, name, &width, &decimals);
  // A program that cuts a long name to the header's ten bytes may cut it in the middle of a letter, as it does texts.
  const std::string_view bytes(name);
  Field field{Decoded(utf8 && bytes.size() >= kFieldNameBytes ? WithoutCutLetter(bytes) : bytes, code_page), kString,
              width};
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

/// Refuses a header that claims more records than the file holds. Every read past the end would fail by itself, but a
/// table without fields reads none, and so would take each missing record for an empty one; and shapelib takes a count
/// of 2^31 or more for the count less 2^31.
void CheckRecordCount(const std::filesystem::path& file, const DBFInfo& info, const FileHooks& hooks) {
  unsigned char header[8] = {};
  std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
  const uint64_t claimed = header[4] | header[5] << 8 | header[6] << 16 | uint64_t{header[7]} << 24;
  std::error_code unknown;
  const uintmax_t size = std::filesystem::file_size(file, unknown);
  if (unknown || info.nHeaderLength + claimed * info.nRecordLength <= size) return;
  hooks.Refuse(Format(L"its header claims {} records of {} bytes, more than it holds.", claimed, info.nRecordLength));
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
  CheckRecordCount(file, *handle_, hooks);
  code_page_ = CodePage::Of(*handle_);
  utf8_ = NamesUtf8(*handle_);
  for (int column = 0; column < DBFGetFieldCount(handle_.get()); ++column)
    fields_.push_back(FieldOf(handle_.get(), column, code_page_.get(), utf8_));
}

DbaseFile::~DbaseFile() = default;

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
      // A text that fills its column may have lost the end of its last letter to the width.
      const bool filled = text.size() == static_cast<size_t>(fields_[column].length);
      Variant value = Decoded(utf8_ && filled ? WithoutCutLetter(text) : text, code_page_.get());
      return Succeeded(value.TryChangeType(fields_[column].ValueType())) ? value : Variant();
    }
  }
}

}  // namespace kovu::folder
