#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/framework/files.h"
#include "platform/framework/gp_messages.h"
#include "platform/network/traffic_table.h"

namespace kovu {

/// The common grid of one speed table: `slice_count` slices of `slice_minutes`, the first beginning at
/// `first_slice_start`.
struct SpeedTableGrid {
  OleDate time_stamp;
  uint32_t row_count = 0;
  uint32_t slice_count = 0;
  OleDate first_slice_start;
  int32_t slice_minutes = 0;
  SpeedUnit unit = SpeedUnit::kMilesPerHour;
};

/// Takes one speed table row by row: Begin, WriteRow once for each key, Finish. A speed of -1 is none. Failures throw.
class SpeedTableEditor {
 public:
  virtual ~SpeedTableEditor() = default;
  virtual void Begin(const SpeedTableGrid& grid) = 0;
  virtual void WriteRow(std::wstring_view location, uint32_t key, std::span<const float> speeds) = 0;
  virtual void Finish() = 0;
};

/// How a provider's tables are kept.
struct TrafficFolderSettings {
  int32_t update_interval_minutes = 0;
  /// Tables whose data ended this long before the first slice of a new one are purged; none without it.
  std::optional<int32_t> age_limit_minutes;
  TrafficCompression compression = TrafficCompression::kNone;
};

/// Writes the tables into the folder "v1" of an output folder, where the live traffic of a network reads them.
class TrafficFolderEditor final : public SpeedTableEditor {
 public:
  TrafficFolderEditor(const std::filesystem::path& output_folder, TrafficFolderSettings settings);

  const std::filesystem::path& folder() const { return folder_; }

  void Begin(const SpeedTableGrid& grid) override;
  void WriteRow(std::wstring_view location, uint32_t key, std::span<const float> speeds) override;
  /// Writes into the folder whether or not it exists already.
  void Finish() override;

 private:
  std::filesystem::path folder_;
  TrafficFolderSettings settings_;
  TrafficTableWriter writer_;
  std::vector<double> row_;
  OleDate first_slice_start_;  ///< of the table under way, from which the age of older ones is counted
};

/// A copy of each table as CSV, for inspection: "<time stamp>.csv" in the output folder. A file that cannot be
/// opened or written is passed over with a warning to `messages`, if given, since the traffic tables are what counts.
/// The copy takes its name at `Finish`, which a chain calls once its table is saved: a table that fails leaves no copy,
/// and an earlier copy of the name as it was.
class CsvSpeedTableEditor final : public SpeedTableEditor {
 public:
  explicit CsvSpeedTableEditor(std::filesystem::path output_folder, Messages* messages = nullptr)
      : folder_(std::move(output_folder)), messages_(messages) {}

  void Begin(const SpeedTableGrid& grid) override;
  void WriteRow(std::wstring_view location, uint32_t key, std::span<const float> speeds) override;
  void Finish() override;

 private:
  /// Drops the copy under way, with a warning that gives `reason`.
  void PassOver(std::wstring_view reason);

  std::filesystem::path folder_;
  Messages* messages_;
  std::filesystem::path path_;
  std::unique_ptr<FileReplacement> copy_;
};

/// Hands each call to its editors in order; the first that fails stops it.
class ChainedSpeedTableEditor final : public SpeedTableEditor {
 public:
  void Add(std::unique_ptr<SpeedTableEditor> editor) { editors_.push_back(std::move(editor)); }

  void Begin(const SpeedTableGrid& grid) override;
  void WriteRow(std::wstring_view location, uint32_t key, std::span<const float> speeds) override;
  void Finish() override;

 private:
  std::vector<std::unique_ptr<SpeedTableEditor>> editors_;
};

/// Whether the environment asks for the CSV copy: LUMARQ_UPDATE_TRAFFIC_DATA_CSV_OUTPUT is exactly "1".
bool WantsCsvSpeedTables();

/// The editors of a speed update: the traffic tables, and the CSV copy when the environment asks for it, which warns
/// to `messages`.
std::unique_ptr<SpeedTableEditor> MakeSpeedUpdateEditor(const std::filesystem::path& output_folder,
                                                        TrafficFolderSettings settings, Messages* messages = nullptr);

/// The key of a TMC code, for the traffic tables. Throws E_INVALIDARG for a text that is no TMC code.
uint32_t TrafficKeyOfLocation(std::wstring_view tmc);

}  // namespace kovu
