/*
 * Reads the indexed travel modes from a binary file: a header with version, record count and build
 * time, then one variable-length record per mode. OpenRouteIndex checks the version before it
 * reads any record, then drives a RecordReader whose position moves past each field it returns.
 * Fields must be read in their stored order, since a record's later fields are found only by
 * reading the lengths before them. A failure throws and can leave the result partly filled.
 */
#include "travexor/routeindex/travel_mode_file.h"

#include <string>

#include "platform/com/error.h"
#include "platform/com/utf8.h"
#include "platform/framework/json.h"
#include "travexor/routeindex/memory_mapped_file.h"

namespace kovu::RouteIndex {

namespace {

constexpr uint64_t kHeaderSize = 24;

/// Walks the records of the file, one short mapping for each field, as the file is small.
class RecordReader {
 public:
  explicit RecordReader(const std::filesystem::path& path) : path_(path) {}

  uint64_t Number() {
    const Memory_mapped_file field(path_, position_, sizeof(uint64_t));
    position_ += sizeof(uint64_t);
    return ReadUnaligned<uint64_t>(field.data());
  }
  std::string Text(uint64_t length) {
    if (length == 0) return {};
    const Memory_mapped_file field(path_, position_, length);
    position_ += length;
    return {reinterpret_cast<const char*>(field.data()), length};
  }
  // A count of 2^61 + 1 shows the wrap: times 8 it would come out as 8 bytes.
  std::vector<uint64_t> Numbers(uint64_t count) {
    if (count == 0) return {};
    // Checked before the multiplication, which could otherwise wrap round to a range that maps.
    Require(count <= UINT64_MAX / sizeof(uint64_t), "Memory_mapped_file::open(): cannot map view of file");
    const Memory_mapped_file field(path_, position_, count * sizeof(uint64_t));
    position_ += count * sizeof(uint64_t);
    std::vector<uint64_t> values(count);
    for (uint64_t i = 0; i < count; ++i) values[i] = ReadUnaligned<uint64_t>(field.data() + i * sizeof(uint64_t));
    return values;
  }
  void Seek(uint64_t position) { position_ = position; }

 private:
  // A reference, so the caller's path must outlive the reader.
  const std::filesystem::path& path_;
  uint64_t position_ = 0;
};

// An HrException from parsing leaves as an IndexError; other exceptions pass through unchanged.
TravelModeSettings LoadTravelMode(const std::string& utf8) {
  try {
    return TravelModeSettings::FromJson(Json::ParseUtf8(utf8));
  } catch (const HrException& error) {
    throw IndexError("The route index holds a travel mode that cannot be read: " + ToUtf8(error.GetErrorDescription()));
  }
}

}  // namespace

void OpenRouteIndex(IndexedTravelModes& result, const std::filesystem::path& path) {
  uint64_t count = 0;
  {
    const Memory_mapped_file header(path, 0, kHeaderSize);
    const uint64_t version = ReadUnaligned<uint64_t>(header.data());
    count = ReadUnaligned<uint64_t>(header.data() + 8);
    result.build_time = static_cast<uint32_t>(ReadUnaligned<uint64_t>(header.data() + 16));
    Require((version & kTravelModeFileVersionMask) == kTravelModeFileVersion,
            "The index version of the network is no longer supported. Please re-index your network.");
  }
  // A refused version leaves the earlier modes in place, though build_time is already overwritten.
  result.modes.clear();
  RecordReader records(path);
  records.Seek(kHeaderSize);
  for (uint64_t i = 0; i < count; ++i) {
    IndexedTravelMode mode;
    // The low 32 bits count as a signed length, so 0xFFFFFFFF becomes -1 and is refused.
    const auto length = static_cast<int32_t>(records.Number());
    Require(length >= 0, "Memory_mapped_file::open(): cannot map view of file");
    mode.travel_mode = LoadTravelMode(records.Text(static_cast<uint64_t>(length)));
    // One count serves both lists. Nothing is padded: a first text of 10 bytes fills 32 to 41, so
    // this count lies unaligned at 42 and the weight ids start at 50.
    const uint64_t weights = records.Number();
    mode.weightIds = records.Numbers(weights);
    mode.attributeIds = records.Numbers(weights);
    result.modes.push_back(std::move(mode));
  }
}

}  // namespace kovu::RouteIndex
