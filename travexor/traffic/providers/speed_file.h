#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "travexor/traffic/speed_collector.h"

// The speed files of a traffic download: what a vendor converter makes of one feed, before the speeds of all regions
// are gathered. They live in the download's temporary folder and never leave it. Little-endian:
//
//   f64 base time, u32 kind
//   u64 block length (16 + 16 n), u64 n, n slices of f64 start and f64 end
//   for each record: u64 block length, u32 0, n f32 speeds (-1 for none), UTF-16 location code with its terminating 0
namespace kovu {

/// What a speed file holds.
enum class SpeedFileKind : uint32_t {
  kFlowSlices = 0,  ///< Slices of a flow file with its own time axis.
  kCurrent = 1,     ///< One slice of current speeds.
  kPredicted = 2,   ///< Current and predicted slices.
};

/// The header of a speed file.
struct SpeedFileHeader {
  OleDate base_time;
  SpeedFileKind kind = SpeedFileKind::kFlowSlices;
  std::vector<SpeedSlice> slices;
};

/// Writes the speed files of one converter into a folder. Begin a file, give it all its slices, then its records; the
/// file is created by its first record, so a file without records leaves nothing behind.
class SpeedFileWriter {
 public:
  explicit SpeedFileWriter(std::filesystem::path folder) : folder_(std::move(folder)) {}
  SpeedFileWriter(const SpeedFileWriter&) = delete;
  SpeedFileWriter& operator=(const SpeedFileWriter&) = delete;
  ~SpeedFileWriter();

  /// Closes the current file and starts the next one.
  void BeginSpeedFile(OleDate base_time, SpeedFileKind kind);
  /// A slice after the first record of a file would make the file unreadable, so it throws E_UNEXPECTED.
  void AddTimeSlice(SpeedSlice slice);
  size_t SliceCount() const { return header_.slices.size(); }
  /// Writes as many of the speeds as there are slices, and -1 for the slices beyond them.
  void WriteSpeedRecord(std::wstring_view location, std::span<const float> speeds);

  /// Replaces the header of the current file, which must keep its number of slices. Also for a file not yet
  /// created: then it only changes what the file will begin with.
  void RewriteHeader(const SpeedFileHeader& header);
  const SpeedFileHeader& header() const { return header_; }

  /// Every file created, in order.
  const std::vector<std::filesystem::path>& files() const { return files_; }
  /// Finishes the current file. The last records reach the disk only now, so a file that cannot be finished is
  /// removed and throws E_FAIL rather than pass for whole.
  void Close();

 private:
  void CreateSpeedFile();
  void Write(std::string_view bytes);
  [[noreturn]] void DropCurrentFile();

  std::filesystem::path folder_;
  SpeedFileHeader header_;
  std::vector<std::filesystem::path> files_;
  FILE* file_ = nullptr;
  std::string block_;
};

/// The header of a speed file as bytes.
std::string SpeedFileHeaderBytes(const SpeedFileHeader& header);

/// Reads a speed file record by record. A damaged or cut file throws E_FAIL that names it.
class SpeedFileReader {
 public:
  explicit SpeedFileReader(const std::filesystem::path& path);
  SpeedFileReader(const SpeedFileReader&) = delete;
  SpeedFileReader& operator=(const SpeedFileReader&) = delete;
  ~SpeedFileReader();

  const SpeedFileHeader& header() const { return header_; }
  /// The next record; false after the last. A speed of -1 is none.
  bool ReadSpeedRecord(std::wstring& location, std::vector<float>& speeds);

  /// Rewrites the header of a finished file in place; the number of slices must stay.
  static void RewriteHeader(const std::filesystem::path& path, const SpeedFileHeader& header);
  static SpeedFileHeader ReadHeader(const std::filesystem::path& path);

 private:
  /// One block's payload, and the length of the block after it, in one read.
  bool ReadBlock();
  [[noreturn]] void Damaged() const;

  std::filesystem::path path_;
  FILE* file_ = nullptr;
  SpeedFileHeader header_;
  std::string block_;
  std::string payload_;
  std::optional<uint64_t> next_length_;
};

/// The speeds of one speed file for the collector. Slices whose start and end are both 0 were emptied by the
/// alignment of a download, and are left out.
class SpeedFileSource final : public SpeedSource {
 public:
  explicit SpeedFileSource(const std::filesystem::path& path);

  OleDate TimeStamp() override { return reader_.header().base_time; }
  std::vector<SpeedSlice> Slices() override;
  bool Next(std::wstring& location, std::vector<std::optional<float>>& speeds) override;

 private:
  SpeedFileReader reader_;
  std::vector<size_t> offered_;
  std::vector<float> values_;
};

}  // namespace kovu
