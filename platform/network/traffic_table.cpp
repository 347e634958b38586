#include "platform/network/traffic_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>
#include <tuple>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/gzip.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

// The file: a fixed header, then the body (gzip-compressed when the flag says so). The body holds the keys in
// ascending order, then the speeds as 32-bit floats, slice_count for each key in the order of the keys. All numbers
// are little-endian. The checksum is FNV-1a over the body as stored.
constexpr std::array<char, 8> kMagic{'T', 'V', 'X', 'T', 'R', 'A', 'F', 'F'};
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kCompressedBody = 1;

struct FileHeader {
  std::array<char, 8> magic = kMagic;
  uint32_t format_version = kFormatVersion;
  uint32_t flags = 0;
  double time_stamp = 0;
  double first_slice_start = 0;
  int32_t slice_minutes = 0;
  uint32_t slice_count = 0;
  uint32_t row_count = 0;
  int32_t unit = 0;
  int32_t update_interval_minutes = 0;
  uint32_t table_version = 0;
  uint32_t body_checksum = 0;
  uint32_t reserved = 0;
};
static_assert(sizeof(FileHeader) == 64);

constexpr uint32_t kMaxLocation = 0xFFFF;
constexpr int kMaxTable = 63;
constexpr std::wstring_view kDirections = L"+-PN";

uint32_t Checksum(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (const char byte : bytes) hash = (hash ^ static_cast<uint8_t>(byte)) * 16777619u;
  return hash;
}

[[noreturn]] void Damaged(const std::filesystem::path& path, std::wstring_view what) {
  throw HrException(E_FAIL, Format(L"\"{}\" is not a usable traffic table: {}.", PathText(path), what));
}

std::optional<int> DigitValue(wchar_t c, int base) {
  if (c >= L'0' && c <= L'9' && c - L'0' < base) return c - L'0';
  if (base == 16 && c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (base == 16 && c >= L'a' && c <= L'f') return c - L'a' + 10;
  return std::nullopt;
}

std::optional<int> NumberOf(std::wstring_view digits) {
  int value = 0;
  for (const wchar_t c : digits) {
    const std::optional<int> digit = DigitValue(c, 10);
    if (!digit) return std::nullopt;
    value = value * 10 + *digit;
  }
  return value;
}

SpeedUnit CheckedUnit(int32_t code) {
  if (code != static_cast<int32_t>(SpeedUnit::kMilesPerHour) &&
      code != static_cast<int32_t>(SpeedUnit::kKilometersPerHour)) {
    throw HrException(E_INVALIDARG, Format(L"The speed unit {} is neither 30 (mph) nor 31 (km/h).", code));
  }
  return static_cast<SpeedUnit>(code);
}

FileHeader ParseHeader(const std::filesystem::path& path, std::string_view bytes) {
  FileHeader header;
  if (bytes.size() < sizeof header) Damaged(path, L"it is cut short");
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.magic != kMagic) Damaged(path, L"it is no traffic table");
  if (header.format_version != kFormatVersion) Damaged(path, L"its format is of another version");
  if (header.slice_minutes <= 0 && header.slice_count > 0) Damaged(path, L"its slices have no length");
  return header;
}

TrafficTableHeader PublicHeader(const std::filesystem::path& path, const FileHeader& file) {
  TrafficTableHeader header;
  header.time_stamp = {file.time_stamp};
  header.row_count = file.row_count;
  header.slice_count = file.slice_count;
  header.first_slice_start = {file.first_slice_start};
  header.slice_minutes = file.slice_minutes;
  try {
    header.unit = CheckedUnit(file.unit);
  } catch (const HrException&) {
    Damaged(path, L"its speed unit is unknown");
  }
  header.update_interval_minutes = file.update_interval_minutes;
  header.version = file.table_version;
  return header;
}

/// "traffic-20240501-120000-250.trf": the time stamp to the millisecond, so that names sort by time.
std::wstring FileNameOf(OleDate time_stamp) {
  const CivilTime t = time_stamp.ToCivil();
  return Format(L"traffic-{:04}{:02}{:02}-{:02}{:02}{:02}-{:03}{}", t.year, t.month, t.day, t.hour, t.minute, t.second,
                t.millisecond, kTrafficTableExtension);
}

/// The copy number of a table of one time stamp in its name: 1 for "traffic-…-250.trf", 2 for "traffic-…-250-2.trf",
/// and so on; 0 for a name of another stamp or form.
int CopyNumberOf(std::wstring_view name, std::wstring_view stem) {
  if (!name.starts_with(stem) || !name.ends_with(kTrafficTableExtension)) return 0;
  const std::wstring_view rest = name.substr(stem.size(), name.size() - stem.size() - kTrafficTableExtension.size());
  if (rest.empty()) return 1;
  if (rest.size() < 2 || rest.size() > 10 || rest[0] != L'-' || rest[1] == L'0') return 0;
  int number = 0;
  for (const wchar_t c : rest.substr(1)) {
    if (c < L'0' || c > L'9') return 0;
    number = number * 10 + (c - L'0');
  }
  return number;
}

/// How many names a table tries where other updates of the folder take each first.
constexpr int kNameTries = 1000;

/// The path in `folder` for a new table of this time stamp. A table never replaces another: one of a time stamp that a
/// table already holds, such as that of a second update within the same second, is "traffic-…-250-2.trf", and so on.
/// It takes the number after the highest in use, not a gap that a purge left, so that of tables of one stamp the one
/// written last still has the highest number and is read first. Anything else at the name, such as a folder, is no
/// table and is left for the save to fail on.
std::filesystem::path NewTablePath(const std::filesystem::path& folder, OleDate time_stamp) {
  const std::wstring name = FileNameOf(time_stamp);
  const std::wstring stem = name.substr(0, name.size() - kTrafficTableExtension.size());
  int highest = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error))
      highest = std::max(highest, CopyNumberOf(PathText(entry.path().filename()), stem));
  }
  if (highest == 0) return folder / name;
  return folder / Format(L"{}-{}{}", stem, highest + 1, kTrafficTableExtension);
}

bool IsTrafficTableName(const std::filesystem::path& path) {
  const std::wstring name = PathText(path.filename());
  return name.starts_with(L"traffic-") && name.ends_with(kTrafficTableExtension);
}

}  // namespace

std::optional<uint32_t> TrafficKeyOf(std::wstring_view tmc) {
  if (tmc.size() != 9) return std::nullopt;
  const std::optional<int> country = DigitValue(tmc[0], 16);
  const std::optional<int> table = NumberOf(tmc.substr(1, 2));
  const size_t direction = kDirections.find(static_cast<wchar_t>(std::towupper(tmc[3])));
  const std::optional<int> location = NumberOf(tmc.substr(4));
  if (!country || !table || *table > kMaxTable || direction == std::wstring_view::npos || !location ||
      static_cast<uint32_t>(*location) > kMaxLocation) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(*country) << 24 | static_cast<uint32_t>(*table) << 18 |
         static_cast<uint32_t>(direction) << 16 | static_cast<uint32_t>(*location);
}

std::wstring TmcOfTrafficKey(uint32_t key) {
  return Format(L"{:X}{:02}{}{:05}", key >> 24 & 0xF, key >> 18 & 0x3F, kDirections[key >> 16 & 3], key & 0xFFFF);
}

OleDate TrafficTableHeader::CoverageEnd() const {
  return {first_slice_start.days + static_cast<double>(slice_count) * slice_minutes / kMinutesPerDay};
}

TrafficTableHeader TrafficTable::ReadHeader(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(sizeof(FileHeader), '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return PublicHeader(path, ParseHeader(path, bytes));
}

TrafficTable TrafficTable::Read(const std::filesystem::path& path) { return FromBytes(ReadFile(path), path); }

void SealTrafficTable(std::string& bytes) {
  if (bytes.size() < sizeof(FileHeader)) return;
  const uint32_t checksum = Checksum(std::string_view(bytes).substr(sizeof(FileHeader)));
  std::memcpy(bytes.data() + offsetof(FileHeader, body_checksum), &checksum, sizeof checksum);
}

TrafficTable TrafficTable::FromBytes(std::string_view bytes, const std::filesystem::path& path) {
  const FileHeader file = ParseHeader(path, bytes);
  const std::string_view stored = bytes.substr(sizeof file);
  if (Checksum(stored) != file.body_checksum) Damaged(path, L"its contents fail their checksum");
  // A key and its speeds for each row. Counts that multiply past the largest size are none that a file can hold.
  const size_t row_size = (size_t{file.slice_count} + 1) * sizeof(float);
  static_assert(sizeof(uint32_t) == sizeof(float));
  if (file.row_count > std::numeric_limits<size_t>::max() / row_size) Damaged(path, L"its size is wrong");
  const size_t values = size_t{file.row_count} * file.slice_count;
  const size_t body_size = file.row_count * row_size;
  std::string inflated;
  if (file.flags & kCompressedBody) {
    try {
      inflated = Gunzip(stored, body_size);
    } catch (const HrException&) {
      Damaged(path, L"its compressed contents are damaged");
    }
  }
  const std::string_view body = file.flags & kCompressedBody ? std::string_view(inflated) : stored;
  if (body.size() != body_size) Damaged(path, L"its size is wrong");

  TrafficTable table;
  table.header_ = PublicHeader(path, file);
  table.keys_.resize(file.row_count);
  table.speeds_.resize(values);
  // A table may have no rows, or rows without slices, whose vectors then have no storage to copy into.
  if (!table.keys_.empty()) std::memcpy(table.keys_.data(), body.data(), table.keys_.size() * sizeof(uint32_t));
  if (!table.speeds_.empty()) {
    std::memcpy(table.speeds_.data(), body.data() + table.keys_.size() * sizeof(uint32_t), values * sizeof(float));
  }
  if (std::ranges::adjacent_find(table.keys_, std::greater_equal()) != table.keys_.end())
    Damaged(path, L"its keys are out of order");
  return table;
}

std::span<const float> TrafficTable::Speeds(uint32_t key) const {
  const auto found = std::ranges::lower_bound(keys_, key);
  if (found == keys_.end() || *found != key) return {};
  const size_t row = static_cast<size_t>(found - keys_.begin());
  return std::span(speeds_).subspan(row * header_.slice_count, header_.slice_count);
}

std::optional<uint32_t> TrafficTable::SliceAt(OleDate utc) const {
  if (!header_.Covers(utc)) return std::nullopt;
  const double minutes = (utc.days - header_.first_slice_start.days) * kMinutesPerDay;
  return std::min(static_cast<uint32_t>(minutes / header_.slice_minutes), header_.slice_count - 1);
}

void TrafficTableWriter::Begin(const TrafficTableHeader& header) {
  CheckedUnit(static_cast<int32_t>(header.unit));
  if (header.slice_count > 0 && header.slice_minutes <= 0)
    throw HrException(E_INVALIDARG, L"The time slices of a traffic table must be at least a minute long.");
  if (!header.time_stamp.IsValid() || !header.first_slice_start.IsValid())
    throw HrException(E_INVALIDARG, L"The times of a traffic table are out of range.");
  header_ = header;
  rows_.clear();
  rows_.reserve(header.row_count);
}

void TrafficTableWriter::AddRow(uint32_t key, std::span<const double> speeds) {
  if (!header_) throw HrException(E_UNEXPECTED, L"A traffic table row was written before the table began.");
  if (speeds.size() != header_->slice_count) {
    throw HrException(E_INVALIDARG, Format(L"A traffic table row has {} speeds for {} time slices.", speeds.size(),
                                           header_->slice_count));
  }
  std::vector<float> row;
  row.reserve(speeds.size());
  for (const double speed : speeds) row.push_back(speed >= 0 && std::isfinite(speed) ? static_cast<float>(speed) : -1);
  rows_.emplace_back(key, std::move(row));
}

std::filesystem::path TrafficTableWriter::Save(const std::filesystem::path& folder, TrafficCompression compression) {
  if (!header_) throw HrException(E_UNEXPECTED, L"A traffic table was saved before it began.");
  std::ranges::sort(rows_, {}, &std::pair<uint32_t, std::vector<float>>::first);
  if (std::ranges::adjacent_find(rows_, {}, &std::pair<uint32_t, std::vector<float>>::first) != rows_.end())
    throw HrException(E_INVALIDARG, L"A traffic table has two rows for one location.");

  std::string body;
  body.reserve(rows_.size() * (sizeof(uint32_t) + header_->slice_count * sizeof(float)));
  for (const auto& [key, speeds] : rows_) body.append(reinterpret_cast<const char*>(&key), sizeof key);
  for (const auto& [key, speeds] : rows_)
    body.append(reinterpret_cast<const char*>(speeds.data()), speeds.size() * sizeof(float));
  if (compression == TrafficCompression::kGzip) body = Gzip(body);

  FileHeader file;
  file.flags = compression == TrafficCompression::kGzip ? kCompressedBody : 0;
  file.time_stamp = header_->time_stamp.days;
  file.first_slice_start = header_->first_slice_start.days;
  file.slice_minutes = header_->slice_minutes;
  file.slice_count = header_->slice_count;
  file.row_count = static_cast<uint32_t>(rows_.size());
  file.unit = static_cast<int32_t>(header_->unit);
  file.update_interval_minutes = header_->update_interval_minutes;
  file.table_version = header_->version;
  file.body_checksum = Checksum(body);

  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder)) {
    throw HrException(E_FAIL, Format(L"The traffic folder \"{}\" cannot be created: {}.", PathText(folder),
                                     error ? FromUtf8(error.message()) : L"it is no folder"));
  }
  std::string contents(reinterpret_cast<const char*>(&file), sizeof file);
  contents += body;
  // Another update of the folder may take the name at the same moment; the table then takes the next one, or the same
  // where a purge took that update's table away meanwhile. Anything but a file at the name is not a table's.
  std::filesystem::path path = NewTablePath(folder, header_->time_stamp);
  for (int tries = 1; !WriteNewFile(path, contents); ++tries) {
    std::error_code unseen;
    const std::filesystem::file_type there = std::filesystem::symlink_status(path, unseen).type();
    if (there != std::filesystem::file_type::regular && there != std::filesystem::file_type::not_found) {
      throw HrException(E_FAIL,
                        Format(L"Cannot write \"{}\": something other than a traffic table is there.", PathText(path)));
    }
    if (tries == kNameTries) {
      throw HrException(E_FAIL, Format(L"Cannot write \"{}\": another file had each of the {} names that it tried.",
                                       PathText(path), kNameTries));
    }
    path = NewTablePath(folder, header_->time_stamp);
  }
  header_.reset();
  rows_.clear();
  return path;
}

void TrafficTableWriter::Purge(const std::filesystem::path& folder, OleDate cutoff) {
  for (const std::filesystem::path& path : TrafficTablesIn(folder)) {
    std::error_code error;
    try {
      if (TrafficTable::ReadHeader(path).CoverageEnd() < cutoff) std::filesystem::remove(path, error);
    } catch (const HrException&) {
      // Another update's purge took the table away since it was listed.
    }
  }
}

std::vector<std::filesystem::path> TrafficTablesIn(const std::filesystem::path& folder) {
  std::vector<std::pair<double, std::filesystem::path>> tables;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error) || !IsTrafficTableName(entry.path())) continue;
    try {
      tables.emplace_back(TrafficTable::ReadHeader(entry.path()).time_stamp.days, entry.path());
    } catch (const HrException&) {
      // A file that is not a table is no traffic data; it is not ours to remove.
    }
  }
  // Of tables of one time stamp the one written later comes first: its name is the longer ("-2" and on) or, as long,
  // the greater.
  std::ranges::sort(tables, std::greater(), [](const std::pair<double, std::filesystem::path>& table) {
    return std::tuple(table.first, table.second.native().size(), table.second.native());
  });
  std::vector<std::filesystem::path> paths;
  for (auto& [time, path] : tables) paths.push_back(std::move(path));
  return paths;
}

}  // namespace kovu
