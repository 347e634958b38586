#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ole_date.h"

namespace kovu {

/// The key of a TMC location code such as "105+04567": country (a hex digit), location table (two digits), direction
/// ('+', '-', 'P' or 'N') and location (five digits, at most 65535), packed into 28 bits, so that no two codes share a
/// key and every key gives its code back. Nothing for a text of another form.
std::optional<uint32_t> TrafficKeyOf(std::wstring_view tmc);
std::wstring TmcOfTrafficKey(uint32_t key);

enum class SpeedUnit : int32_t { kMilesPerHour = 30, kKilometersPerHour = 31 };
enum class TrafficCompression { kNone, kGzip };

/// What one table of traffic speeds says about itself. Times are OLE dates in UTC; a table covers the time from the
/// start of its first slice to the end of its last.
struct TrafficTableHeader {
  OleDate time_stamp;  ///< When the data was taken; of two tables that cover a time, the later one counts.
  uint32_t row_count = 0;
  uint32_t slice_count = 0;
  OleDate first_slice_start;
  int32_t slice_minutes = 0;
  SpeedUnit unit = SpeedUnit::kKilometersPerHour;
  int32_t update_interval_minutes = 0;  ///< How often the provider is expected to send new data.
  uint32_t version = 1;

  OleDate CoverageEnd() const;
  bool Covers(OleDate utc) const { return utc >= first_slice_start && utc < CoverageEnd(); }
};

/// Speeds read back from a traffic table file. A missing speed is -1.
class TrafficTable {
 public:
  /// Throws an error that names the file when it is not a whole traffic table.
  static TrafficTable Read(const std::filesystem::path& path);
  /// The same from a file's bytes; `path` only names it in errors.
  static TrafficTable FromBytes(std::string_view bytes, const std::filesystem::path& path);
  /// Only the header, without reading the rows.
  static TrafficTableHeader ReadHeader(const std::filesystem::path& path);

  const TrafficTableHeader& header() const { return header_; }
  /// Sorted ascending.
  std::span<const uint32_t> keys() const { return keys_; }
  /// The speeds of a key, one for each slice, or an empty span when the table has no row for it.
  std::span<const float> Speeds(uint32_t key) const;
  /// The slice that holds a time, or nothing outside the table's coverage.
  std::optional<uint32_t> SliceAt(OleDate utc) const;

 private:
  TrafficTableHeader header_;
  std::vector<uint32_t> keys_;
  std::vector<float> speeds_;  // slice_count for each key, in the order of keys_
};

/// Writes one traffic table at a time into a folder, where the live evaluation of a network finds it. Calls go Begin,
/// AddRow for each key, Save; a writer can then begin the next table.
class TrafficTableWriter {
 public:
  void Begin(const TrafficTableHeader& header);
  /// One speed for each slice; -1 or any negative value for none. A key may be written once per table.
  void AddRow(uint32_t key, std::span<const double> speeds);
  /// Writes the table as a new file, creating the folder when needed; an existing folder is written into. The file
  /// appears whole or not at all, and never replaces another table, even one of the same time stamp. Returns its path.
  std::filesystem::path Save(const std::filesystem::path& folder, TrafficCompression compression);

  /// Removes the tables of the folder whose coverage ended before the cut-off (UTC); other files are left alone.
  static void Purge(const std::filesystem::path& folder, OleDate cutoff);

 private:
  std::optional<TrafficTableHeader> header_;
  std::vector<std::pair<uint32_t, std::vector<float>>> rows_;
};

/// The folder, inside a provider's output folder, that holds its traffic tables: "v" and the table version.
inline constexpr std::wstring_view kTrafficTableFolder = L"v1";

/// The file name extension of traffic tables.
inline constexpr std::wstring_view kTrafficTableExtension = L".trf";

/// Recomputes the checksum of a table's bytes, for tests that change them on purpose.
void SealTrafficTable(std::string& bytes);

/// The tables of a folder, as file paths, newest time stamp first and, within one time stamp, the one written last
/// first; files that are not tables are left out.
std::vector<std::filesystem::path> TrafficTablesIn(const std::filesystem::path& folder);

}  // namespace kovu
