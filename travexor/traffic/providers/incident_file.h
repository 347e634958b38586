#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/com/ole_date.h"
#include "platform/store/field.h"

// The incident files of a traffic download: one row of values per incident, in the fields of every vendor, before
// they become features. Little-endian: f64 data time (0 when unknown); u32 the number of fields, and for each its
// name (u32 length, UTF-16) and u32 type; then the rows, each value a tag byte (0 none, 1 text, 2 date, 3 point, 4 end
// of the file) and its content: a text as u32 length and UTF-16, a date as f64, a point as f64 x, f64 y.
namespace kovu {

/// The fields of the incident rows of every vendor, in this order.
std::vector<Field> CreateIncidentFields();

/// A point in WGS 1984 longitude and latitude.
struct IncidentPoint {
  double x = 0;
  double y = 0;
  bool operator==(const IncidentPoint&) const = default;
};

/// One value of an incident row: none, a text, a date (UTC or local) or the point.
using IncidentValue = std::variant<std::monostate, std::wstring, OleDate, IncidentPoint>;

/// Writes one incident file: its fields, then row by row. The data time may be learnt at any point.
class IncidentFileWriter {
 public:
  explicit IncidentFileWriter(const std::filesystem::path& folder);
  IncidentFileWriter(const IncidentFileWriter&) = delete;
  IncidentFileWriter& operator=(const IncidentFileWriter&) = delete;
  ~IncidentFileWriter();

  void BeginIncidentFile(const std::vector<Field>& fields);
  /// The position of a field; throws 0x80040653 when the file has none of that name.
  size_t FieldIndex(std::wstring_view name) const;
  /// Into the pending row; throws E_INVALIDARG for a position outside the fields.
  void Put(size_t field, IncidentValue value);
  /// Writes the pending row, when anything was put, and empties it.
  void FlushIncidentRow();
  void SetDataTime(OleDate time) { data_time_ = time; }
  /// Ends the file and writes its data time into the header.
  void Commit();

  const std::filesystem::path& path() const { return path_; }

 private:
  void Write(std::string_view bytes);

  std::filesystem::path path_;
  FILE* file_ = nullptr;
  std::vector<Field> fields_;
  std::vector<IncidentValue> row_;
  bool row_changed_ = false;
  OleDate data_time_;
};

/// Reads an incident file back. A damaged file throws E_FAIL; one cut after its fields holds no rows.
class IncidentFileReader {
 public:
  explicit IncidentFileReader(const std::filesystem::path& path);
  IncidentFileReader(const IncidentFileReader&) = delete;
  IncidentFileReader& operator=(const IncidentFileReader&) = delete;
  ~IncidentFileReader();

  OleDate DataTime() const { return data_time_; }
  const std::vector<Field>& Fields() const { return fields_; }
  /// The next row, one value per field; false after the last.
  bool Next(std::vector<IncidentValue>& row);

 private:
  std::optional<IncidentValue> ReadValue();
  [[noreturn]] void Damaged() const;

  std::filesystem::path path_;
  FILE* file_ = nullptr;
  OleDate data_time_;
  std::vector<Field> fields_;
  bool ended_ = false;
};

}  // namespace kovu
