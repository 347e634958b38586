#include "hosts/cli/row_export.h"

#include <charconv>

#include "platform/framework/base64.h"
#include "platform/framework/files.h"
#include "platform/geometry/geometry_json.h"
#include "platform/geometry/topology.h"
#include "platform/network/output_table.h"
#include "platform/store/iso_date.h"
#include "platform/store/row_loader.h"
#include "platform/store/table.h"

namespace kovu::cli {
namespace {

std::vector<int> AttributeFields(const Fields& fields) {
  std::vector<int> indexes;
  for (int i = 0; i < fields.Count(); ++i) {
    if (fields[i].type != FieldType::kGeometry) indexes.push_back(i);
  }
  return indexes;
}

std::wstring ValueText(const Variant& value, FieldType type) {
  switch (type) {
    case FieldType::kDate:
      return FromUtf8(IsoDayText(value.ToDate()) + 'T' + IsoTimeText(value.ToDate()));
    case FieldType::kDateOnly:
      return FromUtf8(IsoDayText(value.ToDate()));
    case FieldType::kTimeOnly:
      return FromUtf8(IsoTimeText(value.ToDate()));
    case FieldType::kTimestampOffset:
      return Require<TimestampOffset>(value.GetObject())->ToString();
    case FieldType::kBlob:
      return value.GetBytes() ? ToBase64(*value.GetBytes()) : std::wstring();
    default:
      return value.ToString();
  }
}

template <class Number>
void AppendNumber(Number number, std::string& line) {
  char digits[32];
  line.append(digits, std::to_chars(std::begin(digits), std::end(digits), number).ptr);
}

void AppendText(std::wstring_view text, std::string& line) {
  const bool needs_quotes = text.find_first_of(L",\"\r\n") != text.npos;
  line += needs_quotes ? '"' + ToUtf8(ReplaceAll(text, L"\"", L"\"\"")) + '"' : ToUtf8(text);
}

void AppendCell(const Variant& value, FieldType type, std::string& line) {
  if (value.IsInteger()) {
    AppendNumber(value.ToInt64(), line);
  } else if (value.Type() == VT_R8) {
    AppendNumber(value.ToDouble(), line);
  } else if (value.HasValue()) {
    AppendText(ValueText(value, type), line);
  }
}

Json ValueJson(const Variant& value, FieldType type) {
  if (!value.HasValue()) return nullptr;
  if (value.IsInteger()) return value.ToInt64();
  return value.IsNumber() ? Json(value.ToDouble()) : Json(ValueText(value, type));
}

Json FeatureJson(const Row& row, const std::vector<int>& attributes) {
  Json properties = Json::Object();
  for (const int i : attributes) {
    properties.Set(row.GetFields()[i].name, ValueJson(row.Value(i), row.GetFields()[i].type));
  }
  const Ref<Geometry> shape = row.IsFeature() ? row.Shape() : nullptr;
  Json feature;
  feature.Set(L"type", L"Feature").Set(L"id", row.Id()).Set(L"geometry", shape ? ToGeoJson(*shape) : Json());
  feature.Set(L"properties", std::move(properties));
  return feature;
}

/// The fields as another program needs them: no domains, and the shape in the output's system.
std::vector<Field> ExportedFields(const Fields& fields, const Ref<SpatialReference>& output) {
  std::vector<Field> exported;
  for (int i = 0; i < fields.Count(); ++i) {
    Field field = fields[i];
    field.domain = nullptr;
    if (field.type == FieldType::kGeometry && output) field.geometry.spatial_reference = output;
    exported.push_back(std::move(field));
  }
  return exported;
}

}  // namespace

void WriteCsv(Cursor& rows, std::ostream& out, TrackCancel* track_cancel) {
  const Fields& fields = rows.GetFields();
  const std::vector<int> attributes = AttributeFields(fields);
  std::string line;
  const auto write_line = [&](auto append) {
    line.clear();
    for (const int i : attributes) {
      if (i != attributes.front()) line += ',';
      append(i);
    }
    out << line << '\n';
  };
  write_line([&](int i) { AppendText(fields[i].name, line); });
  for (const Row& row : rows) {
    ThrowIfCancelled(track_cancel);
    write_line([&](int i) { AppendCell(row.Value(i), fields[i].type, line); });
    if (!out) break;
  }
}

void WriteGeoJson(Cursor& rows, std::ostream& out, TrackCancel* track_cancel) {
  const std::vector<int> attributes = AttributeFields(rows.GetFields());
  out << R"({"type":"FeatureCollection","features":[)";
  const char* before = "\n";
  for (const Row& row : rows) {
    ThrowIfCancelled(track_cancel);
    out << std::exchange(before, ",\n") << FeatureJson(row, attributes).ToUtf8();
    if (!out) break;
  }
  out << "\n]}\n";
}

void WriteGeoPackage(Cursor& rows, const std::filesystem::path& file, std::wstring_view name,
                     const Ref<SpatialReference>& output, TrackCancel* track_cancel) {
  const Fields& fields = rows.GetFields();
  WriteOutputTable(PathText(file / ToPath(name)), {std::wstring(name), ExportedFields(fields, output)},
                   [&](Table& table) {
                     RowLoader loader(table);
                     Row& buffer = loader.buffer();
                     // Each field of the rows and its place in the table's.
                     std::vector<std::pair<int, int>> places;
                     for (int i = 0; i < fields.Count(); ++i) {
                       if (i != fields.ShapeIndex() && fields[i].type != FieldType::kOid)
                         places.emplace_back(i, buffer.GetFields().IndexOf(fields[i].name));
                     }
                     const int shape_field = fields.ShapeIndex();
                     for (const Row& row : rows) {
                       ThrowIfCancelled(track_cancel);
                       for (const auto& [from, to] : places) buffer.Set(to, row.Value(from));
                       if (shape_field >= 0) {
                         Ref<Geometry> shape = row.Shape() ? row.ShapeCopy() : nullptr;
                         if (shape && output) {
                           shape->Project(output);
                           // A ring that passes a hair beside one of its own vertices may cross it in another system.
                           if (shape->IsArea()) shape = Simplified(*shape);
                         }
                         buffer.SetShape(shape.get());
                       }
                       loader.Insert();
                     }
                     loader.Flush();
                   });
}

}  // namespace kovu::cli
