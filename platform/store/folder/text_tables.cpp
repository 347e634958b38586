#include "platform/store/folder/text_tables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include "platform/framework/files.h"
#include "platform/framework/json.h"
#include "platform/geometry/geometry_json.h"
#include "platform/store/folder/table_files.h"
#include "platform/store/iso_date.h"

namespace kovu::folder {
namespace {

namespace fs = std::filesystem;

constexpr std::wstring_view kCsv = L".csv";
constexpr std::wstring_view kTextExtensions[] = {kCsv, L".geojson", L".json"};
constexpr std::wstring_view kOptionNames[] = {L"X_POSSIBLE_NAMES", L"Y_POSSIBLE_NAMES", L"A_SRS"};

/// Where the options begin: at the first "?" after the extension of a text file, since the file's own name may hold
/// one, as "why?.csv" does.
size_t OptionsMark(std::wstring_view name) {
  for (size_t mark = name.find(L'?'); mark != name.npos; mark = name.find(L'?', mark + 1)) {
    const std::wstring_view file = name.substr(0, mark);
    if (std::ranges::any_of(kTextExtensions,
                            [&](std::wstring_view extension) { return EndsWithNoCase(file, extension); }))
      return mark;
  }
  return name.npos;
}

/// What follows the file's name.
struct CsvOptions {
  std::vector<std::wstring> x_names;
  std::vector<std::wstring> y_names;
  std::wstring spatial_reference;
};

[[noreturn]] void Refuse(std::wstring_view name, std::wstring_view reason) {
  throw HrException(E_INVALIDARG, Format(L"\"{}\" cannot be read: {}", WithoutOptions(name), reason));
}

CsvOptions ReadOptions(std::wstring_view name) {
  CsvOptions options;
  const size_t mark = OptionsMark(name);
  if (mark == name.npos) return options;
  std::vector<std::pair<std::wstring, std::wstring>> given;
  for (const std::wstring& option : Split(name.substr(mark + 1), L'&')) {
    const size_t equals = option.find(L'=');
    const std::wstring key = ToUpper(option.substr(0, equals));
    const std::wstring value = equals == option.npos ? L"" : option.substr(equals + 1);
    // Of two values, the one that the user meant is not known; the same value again loses nothing.
    const auto earlier = std::ranges::find(given, key, &std::pair<std::wstring, std::wstring>::first);
    if (earlier != given.end() && earlier->second != value) {
      Refuse(name, Format(L"the option {} is given twice.", option.substr(0, equals)));
    }
    given.emplace_back(key, value);
    if (key == L"X_POSSIBLE_NAMES") {
      options.x_names = Split(value, L',');
    } else if (key == L"Y_POSSIBLE_NAMES") {
      options.y_names = Split(value, L',');
    } else if (key == L"A_SRS") {
      options.spatial_reference = value;
    } else {
      Refuse(name, Format(L"there is no option \"{}\". The options are X_POSSIBLE_NAMES, Y_POSSIBLE_NAMES and A_SRS.",
                          option.substr(0, equals)));
    }
  }
  if (options.x_names.empty() != options.y_names.empty()) {
    Refuse(name, L"name both X_POSSIBLE_NAMES and Y_POSSIBLE_NAMES, or neither.");
  }
  if (!options.x_names.empty() && options.spatial_reference.empty()) {
    Refuse(name, L"name the coordinate system of its points with A_SRS, such as A_SRS=EPSG:4326.");
  }
  return options;
}

/// One record of a CSV file, and the line that it starts on, counted from 1.
struct CsvRecord {
  std::vector<std::wstring> fields;
  size_t line = 0;
};

class CsvRecordReading {
 public:
  /// Takes the character at `i` of the text; a doubled quote within quotes takes the next one too.
  void Take(std::wstring_view text, size_t& i) {
    const wchar_t c = text[i];
    if (quoted_) {
      TakeQuoted(text, i);
    } else if (c == L'"' && !field_begun_) {
      quoted_ = pending_ = field_begun_ = true;
      quote_line_ = line_;
    } else if (c == L',') {
      record_.fields.push_back(std::exchange(field_, {}));
      pending_ = true;
      field_begun_ = false;
    } else if (c == L'\n') {
      EndRecord();
      ++line_;
    } else if (c != L'\r') {
      field_ += c;
      pending_ = true;
      field_begun_ |= c != L' ' && c != L'\t';
    }
  }

  void EndRecord() {
    if (pending_ || !record_.fields.empty()) {
      record_.fields.push_back(std::move(field_));
      records_.push_back(std::move(record_));
    }
    record_ = {.line = line_ + 1};
    field_.clear();
    pending_ = field_begun_ = false;
  }

  /// The line of the quote that opened a text not closed yet, or none.
  std::optional<size_t> OpenQuoteLine() const { return quoted_ ? std::optional(quote_line_) : std::nullopt; }
  std::vector<CsvRecord> Records() && { return std::move(records_); }

 private:
  void TakeQuoted(std::wstring_view text, size_t& i) {
    const wchar_t c = text[i];
    if (c == L'\n') ++line_;
    if (c != L'"') {
      field_ += c;
    } else if (i + 1 < text.size() && text[i + 1] == L'"') {
      field_ += c;
      ++i;
    } else {
      quoted_ = false;
    }
  }

  std::vector<CsvRecord> records_;
  CsvRecord record_{.line = 1};
  size_t line_ = 1;
  size_t quote_line_ = 0;
  std::wstring field_;
  bool quoted_ = false;
  bool pending_ = false;
  /// Whether the field has more than blanks, or a quote.
  bool field_begun_ = false;
};

/// The records of RFC 4180: fields between commas, in double quotes if they hold commas, quotes or line breaks. A
/// quote opens a quoted text only at the start of its field, after blanks at most, as in `A, "B, C"`: within a text
/// without quotes, as in 12" pipe, it is a character of the text, so that it does not take the rest of the file into
/// one field.
std::vector<CsvRecord> CsvRecords(std::wstring_view name, std::wstring_view text) {
  CsvRecordReading reading;
  for (size_t i = 0; i < text.size(); ++i) reading.Take(text, i);
  if (const std::optional<size_t> quote_line = reading.OpenQuoteLine()) {
    Refuse(name, Format(L"the double quote that opens a field on line {} is not closed, so the rest of the file would "
                        L"be one text. Close it, and double each quote within the text.",
                        *quote_line));
  }
  reading.EndRecord();
  return std::move(reading).Records();
}

std::optional<double> NumberIn(std::wstring_view text) {
  const std::string digits = ToUtf8(Trim(text));
  double number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // "nan" and "inf" are no coordinates, and a column of them holds texts.
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

/// Whole numbers beyond it lose digits in a double. It is compared with the whole number as written, since the double
/// that one just beyond it reads as is this one.
constexpr int64_t kLargestWholeDouble = int64_t{1} << 53;

bool HoldsWhole(int64_t whole) { return whole >= -kLargestWholeDouble && whole <= kLargestWholeDouble; }

/// Whether a cell that reads as a number is one: a code with leading zeros, as "007" or "01234", and a whole number of
/// more digits than a double holds, as an ID of 18 digits, are texts, since their number would lose what they say.
bool IsNumberText(std::wstring_view text) {
  text = Trim(text);
  if (text.starts_with(L'-')) text.remove_prefix(1);
  if (text.size() > 1 && text[0] == L'0' && text[1] >= L'0' && text[1] <= L'9') return false;
  if (text.find_first_not_of(L"0123456789") != text.npos) return true;
  const std::string digits = ToUtf8(text);
  int64_t whole = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), whole);
  return error == std::errc() && HoldsWhole(whole);
}

/// A date in ISO 8601, as "2026-06-01", "2026-06-01T08:00:05", "2026-06-01 08:00:05.250Z" or with an offset such as
/// "+02:00": what exports write and GPS loggers give. Other forms that a date may take, such as "6/1/2026" or "8:00",
/// stay texts, since a column of names or codes may hold them; so do a day of one digit and an offset after a day
/// without its time, as in the code "2026-06-01-05".
std::optional<IsoDate> IsoDateIn(std::wstring_view text) {
  text = Trim(text);
  constexpr size_t kDayLength = 10;
  const auto dash_at = [&](size_t at) { return at < text.size() && text[at] == L'-'; };
  const auto digit_at = [&](size_t at) { return at < text.size() && text[at] >= L'0' && text[at] <= L'9'; };
  if (!dash_at(4) || !dash_at(7) || !digit_at(8) || !digit_at(9)) return std::nullopt;
  if (text.size() > kDayLength && text[kDayLength] != L'T' && text[kDayLength] != L' ') return std::nullopt;
  const std::optional<IsoDate> date = IsoDate::Parse(ToUtf8(text));
  return date && OleDate{date->local}.IsValid() ? date : std::nullopt;
}

/// What a column's values, each given as a number or a text, are: numbers where every value of the column is one,
/// whole numbers where each of them is, dates where each is a date in ISO 8601, and texts otherwise. Dates of which
/// one names its offset from UTC are time stamps that keep it, as the loads of locations read such a text: into their
/// local time, or into UTC where the time fields are in UTC.
class ColumnTyping {
 public:
  void AddNumber(bool whole) {
    any_ = true;
    whole_ &= whole;
    dates_ = false;
  }
  void AddText(std::wstring_view text) {
    any_ = true;
    numbers_ = false;
    const std::optional<IsoDate> date = IsoDateIn(text);
    dates_ &= date.has_value();
    zoned_ |= date && date->offset_minutes != 0;
  }
  bool IsText() const { return !numbers_ && !dates_; }
  FieldType Type() const {
    if (!any_ || IsText()) return FieldType::kString;
    if (dates_) return zoned_ ? FieldType::kTimestampOffset : FieldType::kDate;
    return whole_ ? FieldType::kInteger : FieldType::kDouble;
  }

 private:
  bool any_ = false;
  bool whole_ = true;
  bool numbers_ = true;
  bool dates_ = true;
  bool zoned_ = false;
};

FieldType ColumnType(const std::vector<CsvRecord>& records, size_t column) {
  ColumnTyping typing;
  for (size_t row = 1; row < records.size() && !typing.IsText(); ++row) {
    const std::vector<std::wstring>& values = records[row].fields;
    if (column >= values.size() || Trim(values[column]).empty()) continue;
    const std::optional<double> number = NumberIn(values[column]);
    if (!number || !IsNumberText(values[column])) {
      typing.AddText(values[column]);
      continue;
    }
    // A whole number beyond 32 bits makes the column one of doubles.
    typing.AddNumber(*number == std::trunc(*number) && *number >= std::numeric_limits<int32_t>::min() &&
                     *number <= std::numeric_limits<int32_t>::max());
  }
  return typing.Type();
}

/// A cell of a column of numbers, dates or time stamps; one that is empty is null.
Variant CellValue(std::wstring_view text, FieldType type) {
  if (type == FieldType::kDate || type == FieldType::kTimestampOffset) {
    const std::optional<IsoDate> date = IsoDateIn(text);
    if (!date) return Variant::Null();
    if (type == FieldType::kDate) return OleDate{date->local};
    return Make<TimestampOffset>(OleDate{date->local}, date->offset_minutes);
  }
  const std::optional<double> number = NumberIn(text);
  return number ? Variant(*number) : Variant::Null();
}

int ColumnNamed(std::wstring_view name, const std::vector<std::wstring>& header,
                const std::vector<std::wstring>& candidates) {
  for (const std::wstring& candidate : candidates) {
    const auto found = std::ranges::find_if(header, [&](const std::wstring& h) { return EqualsNoCase(h, candidate); });
    if (found != header.end()) return static_cast<int>(found - header.begin());
  }
  std::wstring reason =
      Format(L"it has no column {}. Its columns are {}.", Join(candidates, L" or "), Join(header, L", "));
  // A file saved with semicolons or tabs between its fields reads as one column.
  if (header.size() == 1 && header.front().find_first_of(L";\t") != std::wstring::npos) {
    reason += L" Its fields are read between commas, and its header has none: save it with commas between them.";
  }
  Refuse(name, reason);
}

/// The coordinate in the record's column, none for an empty cell. One that is not a number is refused, since the point
/// would be lost without a word.
std::optional<double> CoordinateIn(std::wstring_view name, const std::vector<std::wstring>& header,
                                   const CsvRecord& record, int column) {
  const std::wstring_view text =
      static_cast<size_t>(column) < record.fields.size() ? std::wstring_view(record.fields[column]) : L"";
  if (Trim(text).empty()) return std::nullopt;
  const std::optional<double> number = NumberIn(text);
  if (!number) {
    Refuse(name, Format(L"line {} has \"{}\" in {}, which is not a number.", record.line, text, header[column]));
  }
  return number;
}

/// Counted from 1.
int FirstLineNotUtf8(std::string_view bytes) {
  int line = 1;
  for (size_t start = 0; start < bytes.size(); ++line) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    const std::string_view text = bytes.substr(start, end - start);
    if (ToUtf8(FromUtf8(text)) != text) break;
    start = end + 1;
  }
  return line;
}

/// The text of a file in UTF-8, without its byte order mark. A file in another encoding is refused, since its letters
/// beyond ASCII would be lost.
std::wstring TextOfFile(const fs::path& file, std::wstring_view name) {
  // A pipe would hold the read until something wrote to it, and a device such as /dev/zero would never end it.
  if (std::error_code unseen; fs::exists(file, unseen) && !fs::is_regular_file(file, unseen)) {
    Refuse(name, L"it is no file.");
  }
  const std::string bytes = ReadFile(file);
  std::wstring text = FromUtf8(bytes);
  if (ToUtf8(text) != bytes)
    Refuse(name, Format(L"line {} is not UTF-8. Save the file as UTF-8.", FirstLineNotUtf8(bytes)));
  if (text.starts_with(L'\uFEFF')) text.erase(0, 1);
  return text;
}

/// A value beyond the header's fields has no field to go into, as after a comma in a text without quotes.
void RefuseValuesBeyondHeader(std::wstring_view name, size_t header_size, const CsvRecord& record) {
  const std::vector<std::wstring>& values = record.fields;
  const auto beyond = std::ranges::find_if(values.begin() + std::min(values.size(), header_size), values.end(),
                                           [](const std::wstring& value) { return !Trim(value).empty(); });
  if (beyond != values.end()) {
    Refuse(name, Format(L"line {} has \"{}\" beyond its {} fields, which would be lost. Put a text that holds a "
                        L"comma in double quotes.",
                        record.line, *beyond, header_size));
  }
}

/// The record's values in the fields from `first` on, as the fields' types read them.
void SetCsvValues(Row& row, int first, size_t header_size, const std::vector<std::wstring>& values) {
  for (size_t column = 0; column < header_size; ++column) {
    const int field = first + static_cast<int>(column);
    const std::wstring value = column < values.size() ? values[column] : L"";
    const FieldType type = row.GetFields()[field].type;
    row.Set(field, type == FieldType::kString ? Variant(value) : CellValue(value, type));
  }
}

void ReadCsv(const fs::path& file, std::wstring_view name, InMemoryClassBase& table) {
  const CsvOptions options = ReadOptions(name);
  const std::wstring text = TextOfFile(file, name);
  const std::vector<CsvRecord> records = CsvRecords(name, text);
  if (records.empty()) Refuse(name, L"it has no header of field names.");
  const std::vector<std::wstring>& header = records.front().fields;

  std::vector<Field> fields = {MakeIdField(L"OID")};
  const bool has_points = !options.x_names.empty();
  int x = -1;
  int y = -1;
  if (has_points) {
    x = ColumnNamed(name, header, options.x_names);
    y = ColumnNamed(name, header, options.y_names);
    fields.push_back(MakeShapeField({GeometryType::kPoint, SpatialReference::FromText(options.spatial_reference)}));
  }
  const int first = static_cast<int>(fields.size());
  RenamedFields renamed(std::move(fields));
  for (size_t column = 0; column < header.size(); ++column) {
    renamed.Append(
        {header[column].empty() ? Format(L"Field{}", column + 1) : header[column], ColumnType(records, column)});
  }
  table.Create(MakeTableSchema({std::wstring(WithoutOptions(name)), std::move(renamed).Take()}));

  const Ref<Row> row = table.CreateRowBuffer();
  const Ref<SpatialReference> reference = has_points ? table.GetSpatialReference() : nullptr;
  for (size_t record = 1; record < records.size(); ++record) {
    const std::vector<std::wstring>& values = records[record].fields;
    RefuseValuesBeyondHeader(name, header.size(), records[record]);
    SetCsvValues(*row, first, header.size(), values);
    if (has_points) {
      const std::optional<double> px = CoordinateIn(name, header, records[record], x);
      const std::optional<double> py = CoordinateIn(name, header, records[record], y);
      row->SetShape(px && py ? MakePoint({*px, *py}, reference).get() : nullptr);
    }
    // So that a row that is refused later can be found in the file.
    row->SetId(static_cast<int64_t>(records[record].line));
    table.InsertKeepingId(*row);
  }
}

/// The platform's JSON form of a GeoJSON geometry, which GeometryFromJson reads.
Json PlatformShape(const Json& geometry, std::wstring_view name) {
  const std::wstring type = geometry.Get<std::wstring>(L"type");
  const Json& coordinates = geometry[L"coordinates"];
  Json shape = Json::Object();
  if (type == L"Point") {
    if (coordinates.size() < 2) Refuse(name, L"a point has fewer than two coordinates.");
    return shape.Set(L"x", coordinates[0]).Set(L"y", coordinates[1]);
  }
  if (type == L"MultiPoint") return shape.Set(L"points", coordinates);
  if (type == L"LineString") {
    Json paths = Json::Array();
    paths.Add(coordinates);
    return shape.Set(L"paths", std::move(paths));
  }
  if (type == L"MultiLineString") return shape.Set(L"paths", coordinates);
  if (type == L"Polygon") return shape.Set(L"rings", coordinates);
  if (type == L"MultiPolygon") {
    Json rings = Json::Array();
    for (const Json& polygon : coordinates.items()) {
      for (const Json& ring : polygon.items()) rings.Add(ring);
    }
    return shape.Set(L"rings", std::move(rings));
  }
  Refuse(name, Format(L"it has a geometry of the type \"{}\", which is not read.", type));
}

GeometryType TypeOf(const Json& geometry) {
  const std::wstring type = geometry.Get<std::wstring>(L"type");
  if (type == L"Point") return GeometryType::kPoint;
  if (type == L"MultiPoint") return GeometryType::kMultipoint;
  if (type.ends_with(L"LineString")) return GeometryType::kPolyline;
  return GeometryType::kPolygon;
}

FieldType JsonFieldType(const std::vector<const Json*>& values) {
  ColumnTyping typing;
  for (const Json* value : values) {
    if (!value || value->IsNull()) continue;
    // A boolean, as ogr2ogr writes GDAL's, is the whole number 1 or 0.
    if (value->IsBool()) {
      typing.AddNumber(true);
      continue;
    }
    // A whole number of more digits than a double holds, as an ID, is read as its text.
    const bool long_whole = value->IsInteger() && !HoldsWhole(value->AsInt64());
    if (value->IsNumber() && !long_whole) {
      typing.AddNumber(value->IsInteger() && value->AsInt64() == static_cast<int32_t>(value->AsInt64()));
    } else {
      typing.AddText(value->IsString() ? value->AsString() : L"");
    }
    if (typing.IsText()) break;
  }
  return typing.Type();
}

Variant JsonValue(const Json* value, FieldType type) {
  if (!value || value->IsNull()) return Variant::Null();
  if (type == FieldType::kString) return value->IsString() ? value->AsString() : value->ToString();
  if (type == FieldType::kDate || type == FieldType::kTimestampOffset) return CellValue(value->AsString(), type);
  if (value->IsBool())
    return type == FieldType::kInteger ? Variant(int32_t{value->AsBool()}) : Variant(1.0 * value->AsBool());
  return type == FieldType::kInteger ? Variant(static_cast<int32_t>(value->AsInt64())) : Variant(value->AsDouble());
}

/// The system that a file's "crs" member names, WGS 84 without one. Besides "EPSG:32632" it takes the OGC names that
/// GDAL writes: "urn:ogc:def:crs:OGC:1.3:CRS84", which is WGS 84 in longitude and latitude, and
/// "urn:ogc:def:crs:EPSG::32632".
Ref<SpatialReference> GeoJsonReference(const Json* crs) {
  if (!crs || !crs->IsObject() || !(*crs)[L"properties"].IsObject()) return SpatialReference::Wgs84();
  const std::wstring name = (*crs)[L"properties"].Get<std::wstring>(L"name");
  constexpr std::wstring_view kOgcName = L"urn:ogc:def:crs:";
  if (!StartsWithNoCase(name, kOgcName)) return SpatialReference::FromText(name);
  // The authority, its version, which may be empty, and the code.
  const std::vector<std::wstring> parts = Split(std::wstring_view(name).substr(kOgcName.size()), L':');
  if (parts.size() == 3 && EqualsNoCase(parts[0], L"OGC") && EqualsNoCase(parts[2], L"CRS84")) {
    return SpatialReference::Wgs84();
  }
  if (parts.size() == 3 && EqualsNoCase(parts[0], L"EPSG")) return SpatialReference::FromText(L"EPSG:" + parts[2]);
  return SpatialReference::FromText(name);
}

/// Each property's column, named as its first feature spells it, and the values of the features that have it; and the
/// type of the first shape.
struct GeoJsonColumns {
  NoCaseMap<size_t> columns;
  std::vector<std::wstring> names;
  std::vector<std::vector<const Json*>> values;
  GeometryType shape_type = GeometryType::kNull;
};

/// A feature's members are each looked up once; where a feature spells one name twice, its first is read.
GeoJsonColumns SurveyFeatures(const Json& features, std::wstring_view name) {
  GeoJsonColumns survey;
  std::vector<size_t> last_read_in;
  for (size_t feature = 0; feature < features.items().size(); ++feature) {
    const Json& geometry = features.items()[feature][L"geometry"];
    // A shape written another way, as a text of well-known text, would otherwise be read as none.
    if (!geometry.IsObject() && !geometry.IsNull()) {
      Refuse(name, Format(L"the geometry of its feature {} is neither an object nor null.", feature + 1));
    }
    if (survey.shape_type == GeometryType::kNull && geometry.IsObject()) survey.shape_type = TypeOf(geometry);
    const Json& properties = features.items()[feature][L"properties"];
    if (!properties.IsObject()) continue;
    for (const auto& [property, value] : properties.members()) {
      const auto [found, added] = survey.columns.try_emplace(property, survey.names.size());
      if (added) {
        survey.names.push_back(property);
        survey.values.emplace_back();
        last_read_in.push_back(features.items().size());
      }
      const size_t column = found->second;
      if (last_read_in[column] == feature) continue;
      last_read_in[column] = feature;
      survey.values[column].push_back(&value);
    }
  }
  return survey;
}

void CreateGeoJsonTable(const GeoJsonColumns& survey, const Ref<SpatialReference>& reference, std::wstring_view name,
                        InMemoryClassBase& table) {
  RenamedFields fields(
      {MakeIdField(L"OID"),
       MakeShapeField(
           {survey.shape_type == GeometryType::kNull ? GeometryType::kPoint : survey.shape_type, reference})});
  for (size_t column = 0; column < survey.names.size(); ++column) {
    fields.Append({survey.names[column], JsonFieldType(survey.values[column])});
  }
  table.Create(MakeTableSchema({std::wstring(name), std::move(fields).Take()}));
}

/// The IDs of the features: those of their "id" members where each has a whole number there that fits an object ID
/// and they rise through the file, as in an export of a table or of some of its rows, so that a table whose IDs have
/// gaps comes back with them; otherwise the place of each feature, from 0. Either way the rows keep the file's order.
std::vector<int64_t> FeatureIds(const Json& features) {
  std::vector<int64_t> ids;
  for (const Json& feature : features.items()) {
    const Json& id = feature[L"id"];
    if (!id.IsInteger() || id.AsInt64() < 0 || id.AsInt64() > std::numeric_limits<int32_t>::max() ||
        (!ids.empty() && id.AsInt64() <= ids.back())) {
      ids.resize(features.size());
      std::iota(ids.begin(), ids.end(), 0);
      return ids;
    }
    ids.push_back(id.AsInt64());
  }
  return ids;
}

void InsertFeatures(const Json& features, const GeoJsonColumns& survey, const Ref<SpatialReference>& reference,
                    std::wstring_view name, InMemoryClassBase& table) {
  const Ref<Row> row = table.CreateRowBuffer();
  std::vector<const Json*> feature_values(survey.names.size());
  const std::vector<int64_t> ids = FeatureIds(features);
  auto id = ids.begin();
  for (const Json& feature : features.items()) {
    const Json& geometry = feature[L"geometry"];
    if (geometry.IsObject() && TypeOf(geometry) != survey.shape_type) {
      Refuse(name, L"its features have shapes of more than one type.");
    }
    row->SetShape(geometry.IsObject() ? GeometryFromJson(PlatformShape(geometry, name), reference).get() : nullptr);
    std::ranges::fill(feature_values, nullptr);
    const Json& properties = feature[L"properties"];
    if (properties.IsObject()) {
      for (const auto& [property, value] : properties.members()) {
        const Json*& column = feature_values[survey.columns.find(property)->second];
        if (!column) column = &value;
      }
    }
    for (size_t column = 0; column < survey.names.size(); ++column) {
      const int field = static_cast<int>(column) + 2;
      row->Set(field, JsonValue(feature_values[column], row->GetFields()[field].type));
    }
    row->SetId(*id++);
    table.InsertKeepingId(*row);
  }
}

/// The file's JSON; text that is not JSON, such as an escape of half a surrogate pair alone, is refused with the
/// parser's reason and place, but none of the file's text.
Json ParseGeoJson(const fs::path& file, std::wstring_view name) {
  const std::wstring text = TextOfFile(file, name);
  try {
    return Json::Parse(text);
  } catch (const HrException& error) {
    Refuse(name, Json::RefusalWithoutText(error.GetErrorDescription()));
  }
}

/// Whether the file tells the type of its shapes.
bool ReadGeoJson(const fs::path& file, std::wstring_view name, InMemoryClassBase& table) {
  if (OptionsMark(name) != name.npos) Refuse(name, L"a GeoJSON file takes no options.");
  const Json document = ParseGeoJson(file, name);
  if (!document.IsObject() || document.Get<std::wstring>(L"type") != L"FeatureCollection") {
    Refuse(name, L"it is not a GeoJSON feature collection.");
  }
  const Json& features = document[L"features"];
  if (!features.IsArray()) Refuse(name, L"it has no array of features.");
  const Ref<SpatialReference> reference = GeoJsonReference(document.Find(L"crs"));
  const GeoJsonColumns survey = SurveyFeatures(features, name);
  CreateGeoJsonTable(survey, reference, name, table);
  InsertFeatures(features, survey, reference, name, table);
  return survey.shape_type != GeometryType::kNull;
}

}  // namespace

std::wstring_view WithoutOptions(std::wstring_view name) { return name.substr(0, OptionsMark(name)); }

std::wstring_view TextFileBeforeOptions(std::wstring_view path) {
  for (size_t from = 0;;) {
    const size_t found = OptionsMark(path.substr(from));
    if (found == path.npos) return path;
    const size_t mark = from + found;
    const std::wstring_view options = path.substr(mark + 1);
    const bool begins_with_option = std::ranges::any_of(kOptionNames, [&](std::wstring_view option) {
      return StartsWithNoCase(options, option) && options.substr(option.size()).starts_with(L'=');
    });
    // A folder that is there by the name up to the next step wins over options that its name only looks like.
    const size_t step = path.find_first_of(L"/\\", mark);
    std::error_code unseen;
    if (begins_with_option && (step == path.npos || !fs::is_directory(ToPath(path.substr(0, step)), unseen))) {
      return path.substr(0, mark);
    }
    from = mark + 1;
  }
}

bool IsTextTableName(std::wstring_view name) {
  return std::ranges::any_of(
      kTextExtensions, [&](std::wstring_view extension) { return EndsWithNoCase(WithoutOptions(name), extension); });
}

DatasetType TextTableType(std::wstring_view name) {
  const bool is_csv = EndsWithNoCase(WithoutOptions(name), kCsv);
  return !is_csv || ReadOptions(name).x_names.size() > 0 ? DatasetType::kFeatureClass : DatasetType::kTable;
}

bool ReadTextTable(const fs::path& folder, std::wstring_view name, InMemoryClassBase& table) {
  const fs::path file = folder / ToPath(WithoutOptions(name));
  if (!EndsWithNoCase(WithoutOptions(name), kCsv)) return ReadGeoJson(file, name, table);
  ReadCsv(file, name, table);
  return true;
}

}  // namespace kovu::folder
