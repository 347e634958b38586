/*
 * Stores incident rows in a compact binary file and reads them back. The writer goes through a
 * fixed order: the constructor creates the file, BeginIncidentFile writes the header and sizes the
 * pending row, Put and FlushIncidentRow then build and write one row after another, and Commit
 * ends the file. The reader takes the header in its constructor and then hands out rows until it
 * meets the end tag or the end of the data. Both sides must agree on field order, tag values and
 * number widths, because the file carries no version.
 */
#include "travexor/traffic/providers/incident_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/geometry/spatial_reference.h"
#include "travexor/traffic/providers/temporary_folders.h"

namespace kovu {
namespace {

constexpr HRESULT kFieldNotFound = MakeHResult(0x80040653);
constexpr uint32_t kDescriptionLength = 8000;

// The numbers are the bytes stored in the file, so changing one makes files already written
// unreadable.
enum class Tag : uint8_t { kNone = 0, kText = 1, kDate = 2, kPoint = 3, kEnd = 4 };

// Copies the value's memory as it stands, so T must be trivially copyable and the byte order is
// the machine's: a uint32_t of 3 becomes 03 00 00 00 on a little-endian one.
template <class T>
void Append(std::string& bytes, T value) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.append(raw, sizeof(T));
}

void PutText(std::string& bytes, std::wstring_view text) {
  // The length counts UTF-16 units, not bytes: "inc" is stored as 3 and then six bytes, ten in
  // all.
  Append(bytes, static_cast<uint32_t>(text.size()));
  for (const wchar_t c : text) Append(bytes, static_cast<char16_t>(c));
}

/// With the system's reason, which `error` holds as the failed call left it.
[[noreturn]] void WriteFailed(const std::filesystem::path& path, int error) {
  throw HrException(E_FAIL, L"Cannot write the incident file " + PathText(path) + L": " +
                                FromUtf8(std::generic_category().message(error)) + L".");
}

}  // namespace

std::vector<Field> CreateIncidentFields() {
  const auto text = [](std::wstring name, int32_t length = 0) {
    return Field{.name = std::move(name), .type = FieldType::kString, .length = length};
  };
  const auto date = [](std::wstring name) { return Field{.name = std::move(name), .type = FieldType::kDate}; };
  Field shape{.name = L"SHAPE", .type = FieldType::kGeometry};
  shape.geometry = {.type = GeometryType::kPoint, .spatial_reference = SpatialReference::Wgs84()};
  return {
      Field{.name = L"ObjectID", .type = FieldType::kOid, .nullable = false},
      text(L"Severity"),
      text(L"IncidentType"),
      date(L"Start_LocalTime"),
      date(L"End_LocalTime"),
      date(L"LastUpdated_LocalTime"),
      date(L"Start_UTCTime"),
      date(L"End_UTCTime"),
      date(L"LastUpdated_UTCTime"),
      text(L"Description", kDescriptionLength),
      shape,
      text(L"Location"),
      text(L"FullDescription", kDescriptionLength),
  };
}

IncidentFileWriter::IncidentFileWriter(const std::filesystem::path& folder)
    : path_(CreateUniqueFile(folder, L"inc", L".dat")) {
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) WriteFailed(path_, errno);
}

IncidentFileWriter::~IncidentFileWriter() {
  // Reached with an open file only when Commit did not close it; such a file has no end tag, and
  // its data time is still 0.
  if (file_ != nullptr) std::fclose(file_);
}

void IncidentFileWriter::Write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) WriteFailed(path_, errno);
}

void IncidentFileWriter::BeginIncidentFile(const std::vector<Field>& fields) {
  fields_ = fields;
  row_.assign(fields.size(), std::monostate{});
  row_changed_ = false;
  std::string header;
  // Holds the first eight bytes for the data time, which Commit overwrites once it is known.
  Append(header, 0.0);
  Append(header, static_cast<uint32_t>(fields.size()));
  for (const Field& field : fields) {
    PutText(header, field.name);
    Append(header, static_cast<uint32_t>(field.type));
  }
  Write(header);
}

size_t IncidentFileWriter::FieldIndex(std::wstring_view name) const {
  // The match is exact, case included, and the index found is the position that Put expects.
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].name == name) return i;
  }
  throw HrException(kFieldNotFound, L"The incident rows have no field " + std::wstring(name) + L".");
}

void IncidentFileWriter::Put(size_t field, IncidentValue value) {
  // Before BeginIncidentFile the row is empty, so every position is refused.
  if (field >= row_.size()) throw HrException(E_INVALIDARG, L"An incident row has no such field.");
  row_[field] = std::move(value);
  row_changed_ = true;
}

void IncidentFileWriter::FlushIncidentRow() {
  // A second flush in a row writes nothing, so no blank incident appears.
  if (!row_changed_) return;
  std::string bytes;
  for (IncidentValue& value : row_) {
    if (const auto* text = std::get_if<std::wstring>(&value)) {
      Append(bytes, Tag::kText);
      PutText(bytes, *text);
    } else if (const auto* date = std::get_if<OleDate>(&value)) {
      Append(bytes, Tag::kDate);
      Append(bytes, date->days);
    } else if (const auto* point = std::get_if<IncidentPoint>(&value)) {
      Append(bytes, Tag::kPoint);
      Append(bytes, point->x);
      Append(bytes, point->y);
    } else {
      // An unset field still takes its tag byte, since the reader finds row ends by counting
      // values. With 13 fields and one text of three units, a row takes 12 + 1 + 4 + 6 = 23 bytes.
      Append(bytes, Tag::kNone);
    }
    value = std::monostate{};
  }
  Write(bytes);
  row_changed_ = false;
}

// Does not flush the pending row; FlushIncidentRow must come first for the last incident to be
// kept.
void IncidentFileWriter::Commit() {
  std::string end;
  Append(end, Tag::kEnd);
  Write(end);
  std::string time;
  Append(time, data_time_.days);
  // The end tag has to be written before this, as the position now moves back to the header.
  if (std::fseek(file_, 0, SEEK_SET) != 0) WriteFailed(path_, errno);
  Write(time);
  // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
  // close. The pointer is cleared either way, which keeps the destructor from closing twice.
  const bool closed = std::fclose(file_) == 0;
  const int error = errno;
  file_ = nullptr;
  if (!closed) WriteFailed(path_, error);
}

IncidentFileReader::IncidentFileReader(const std::filesystem::path& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) throw HrException(E_FAIL, L"Cannot open the incident file " + PathText(path) + L".");
  const auto read = [&](auto& value) {
    if (std::fread(&value, sizeof value, 1, file_) != 1) Damaged();
  };
  read(data_time_.days);
  uint32_t count = 0;
  read(count);
  // Bounds the count before anything is built from it: 1000 fields pass, 1001 do not.
  if (count > 1000) Damaged();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    read(length);
    if (length > 1000) Damaged();
    Field field;
    for (uint32_t c = 0; c < length; ++c) {
      char16_t unit;
      read(unit);
      field.name.push_back(static_cast<wchar_t>(unit));
    }
    uint32_t type = 0;
    read(type);
    field.type = static_cast<FieldType>(type);
    fields_.push_back(std::move(field));
  }
}

IncidentFileReader::~IncidentFileReader() {
  if (file_ != nullptr) std::fclose(file_);
}

void IncidentFileReader::Damaged() const {
  throw HrException(E_FAIL, L"The incident file " + PathText(path_) + L" is damaged.");
}

std::optional<IncidentValue> IncidentFileReader::ReadValue() {
  uint8_t tag;
  // Running out of data at a tag ends the rows quietly, whereas running out inside a value's
  // content throws.
  if (std::fread(&tag, 1, 1, file_) != 1) return std::nullopt;  // cut: no further rows
  const auto read = [&](auto& value) {
    if (std::fread(&value, sizeof value, 1, file_) != 1) Damaged();
  };
  switch (static_cast<Tag>(tag)) {
    case Tag::kNone:
      return IncidentValue{};
    case Tag::kText: {
      uint32_t length = 0;
      read(length);
      if (length > (1u << 24)) Damaged();
      std::wstring text;
      for (uint32_t c = 0; c < length; ++c) {
        char16_t unit;
        read(unit);
        text.push_back(static_cast<wchar_t>(unit));
      }
      return text;
    }
    case Tag::kDate: {
      OleDate date;
      read(date.days);
      return date;
    }
    case Tag::kPoint: {
      IncidentPoint point;
      read(point.x);
      read(point.y);
      return point;
    }
    case Tag::kEnd:
      return std::nullopt;
  }
  // Reached by a tag byte above 4, which matches no case.
  Damaged();
}

bool IncidentFileReader::Next(std::vector<IncidentValue>& row) {
  if (ended_) return false;
  row.assign(fields_.size(), std::monostate{});
  for (IncidentValue& value : row) {
    std::optional<IncidentValue> read = ReadValue();
    // Data may stop in mid-row, leaving `row` partly filled, so its content counts only when true
    // is returned.
    if (!read) {
      ended_ = true;
      return false;
    }
    value = std::move(*read);
  }
  return true;
}

}  // namespace kovu
